#include "tandro/SidebarViews/FileListRowDelegate.h"

#include "TandroKit/Files/FileNameDisplay.h"
#include "TandroKit/Foundation/Strings.h"
#include "TandroKit/Loading/FileType.h"
#include "tandro/Desktop/DesktopServices.h"
#include "tandro/SidebarViews/SidebarSymbols.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QTime>
#include <QToolTip>

namespace tandro {

namespace {

QColor secondary(const QPalette &palette, bool selected)
{
    QColor color = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    color.setAlphaF(0.6);
    return color;
}

QColor tertiary(const QPalette &palette, bool selected)
{
    QColor color = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    color.setAlphaF(0.35);
    return color;
}

bool isDark(const QPalette &palette)
{
    return palette.color(QPalette::Base).lightness() < 128;
}

QColor tone(const char *light, const char *dark, bool darkBackground)
{
    return QColor(QLatin1String(darkBackground ? dark : light));
}

} // namespace

std::optional<GitBadgeAppearance> GitBadgeAppearance::forFile(const GitFileStatus &status, bool dark)
{
    using Change = GitFileStatus::Change;
    const std::optional<Change> local = status.worktreeChange ? status.worktreeChange : status.indexChange;
    if (local) {
        switch (*local) {
        case Change::added:
            return GitBadgeAppearance{QStringLiteral("A"), tone("#1a7f37", "#3fb950", dark)};
        case Change::deleted:
            return GitBadgeAppearance{QStringLiteral("D"), tone("#cf222e", "#f85149", dark)};
        case Change::renamed:
        case Change::copied:
            return GitBadgeAppearance{QString(GitFileStatus::rawValue(*local)), tone("#0969da", "#58a6ff", dark)};
        case Change::unmerged:
            return GitBadgeAppearance{QStringLiteral("U"), tone("#cf222e", "#f85149", dark)};
        case Change::modified:
        case Change::typeChanged:
            return GitBadgeAppearance{QString(GitFileStatus::rawValue(*local)), tone("#9a6700", "#d29922", dark)};
        }
    }
    if (status.isUntracked)
        return GitBadgeAppearance{QStringLiteral("?"), tone("#1a7f37", "#3fb950", dark)};
    if (status.branchChange)
        return GitBadgeAppearance{QString(GitFileStatus::rawValue(*status.branchChange)),
                                  tone("#8250df", "#a371f7", dark)};
    return std::nullopt;
}

std::optional<GitBadgeAppearance> GitBadgeAppearance::forFolder(const GitFolderStatus &status, bool dark)
{
    if (status.hasUnstaged || status.hasStaged)
        return GitBadgeAppearance{{}, tone("#9a6700", "#d29922", dark)};
    if (status.hasUntracked)
        return GitBadgeAppearance{{}, tone("#1a7f37", "#3fb950", dark)};
    if (status.hasBranchModified)
        return GitBadgeAppearance{{}, tone("#8250df", "#a371f7", dark)};
    return std::nullopt;
}

FileListRowDelegate::FileListRowDelegate(Source source, QObject *parent)
    : QStyledItemDelegate(parent), m_source(std::move(source))
{}

QString FileListRowDelegate::toolTip(const FileListEntry &entry, int x)
{
    const int start = disclosureStart(entry.depth);
    if (entry.disclosure && entry.disclosure->kind() == SidebarDisclosureState::Case::expandedFailed && x >= start &&
        x < start + disclosureWidth)
        return localized("folder.enumerationFailed");
    return entry.name();
}

bool FileListRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    const FileListEntry *entry = m_source.entry ? m_source.entry(index.row()) : nullptr;
    if (!event || !view || !entry || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QToolTip::showText(event->globalPos(), toolTip(*entry, event->pos().x() - option.rect.left()), view, option.rect);
    return true;
}

QSize FileListRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const int text = option.fontMetrics.height();
    return QSize(200, std::max(text, iconSize) + 2 * rowVerticalMargin + 6);
}

void FileListRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    opt.icon = QIcon();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    if (const FileListEntry *entry = m_source.entry ? m_source.entry(index.row()) : nullptr)
        paintNameCell(painter, option, *entry, option.rect);
}

void FileListRowDelegate::paintNameCell(QPainter *painter, const QStyleOptionViewItem &option,
                                        const FileListEntry &entry, const QRect &cell) const
{
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QPalette &palette = option.palette;
    const QColor primary = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    painter->save();
    int x = cell.left() + disclosureStart(entry.depth);
    const int centerY = cell.center().y();
    if (entry.disclosure) {
        const QRectF column(x, centerY - disclosureWidth / 2.0, disclosureWidth, disclosureWidth);
        switch (entry.disclosure->kind()) {
        case SidebarDisclosureState::Case::collapsed:
            SidebarSymbols::paint(*painter, QStringLiteral("chevron.right"), column.adjusted(1, 1, -1, -1),
                                  secondary(palette, selected));
            break;
        case SidebarDisclosureState::Case::expanded:
            SidebarSymbols::paint(*painter, QStringLiteral("chevron.down"), column.adjusted(1, 1, -1, -1),
                                  secondary(palette, selected));
            break;
        case SidebarDisclosureState::Case::expandedEmpty:
            SidebarSymbols::paint(*painter, QStringLiteral("chevron.down"), column.adjusted(1, 1, -1, -1),
                                  tertiary(palette, selected));
            break;
        case SidebarDisclosureState::Case::expandedFailed:
            SidebarSymbols::paint(*painter, QStringLiteral("exclamationmark.triangle"), column,
                                  secondary(palette, selected));
            break;
        case SidebarDisclosureState::Case::loadingChildren: {
            // A small spinning arc; the list repaints while rows load.
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(secondary(palette, selected), 1.5, Qt::SolidLine, Qt::RoundCap));
            const int angle = (QTime::currentTime().msecsSinceStartOfDay() / 4) % 360;
            painter->drawArc(column.adjusted(1.5, 1.5, -1.5, -1.5), -angle * 16, 270 * 16);
            break;
        }
        }
        x += disclosureWidth + 2;
    } else if (!entry.isFolder() && m_source.reservesDisclosure && m_source.reservesDisclosure()) {
        x += disclosureWidth + 2;
    }
    const QRect iconRect(x, centerY - iconSize / 2, iconSize, iconSize);
    const QIcon typeIcon =
        entry.isFolder() ? Desktop::fileTypeIcon(entry.url, true) : Desktop::ownFileTypeIcon(entry.url);
    if (!typeIcon.isNull())
        typeIcon.paint(painter, iconRect);
    else // a generic page drawn filled white glares on a dark list
        SidebarSymbols::paint(*painter, QStringLiteral("doc"), QRectF(iconRect).adjusted(0.5, 0.5, -0.5, -0.5),
                              secondary(palette, selected));
    x += iconSize + 6;

    int right = cell.right() - rowMargin;
    if (entry.isFolder() && !entry.disclosure) {
        const QRectF chevron(right - 9, centerY - 5, 10, 10);
        SidebarSymbols::paint(*painter, QStringLiteral("chevron.right"), chevron, tertiary(palette, selected));
        right -= 14;
    }
    std::optional<GitBadgeAppearance> badge;
    if (entry.isFolder()) {
        if (m_source.folderStatus)
            if (const auto status = m_source.folderStatus(entry))
                badge = GitBadgeAppearance::forFolder(*status, isDark(palette));
    } else if (m_source.fileStatus) {
        if (const auto status = m_source.fileStatus(entry))
            badge = GitBadgeAppearance::forFile(*status, isDark(palette));
    }
    if (badge) {
        painter->setRenderHint(QPainter::Antialiasing);
        if (badge->text.isEmpty()) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(badge->color);
            painter->drawEllipse(QPointF(right - 4, centerY + 0.5), 3.5, 3.5);
            right -= 14;
        } else {
            QFont font = option.font;
            font.setBold(true);
            font.setPointSizeF(font.pointSizeF() * 0.82);
            painter->setFont(font);
            const QFontMetrics metrics(font);
            const int width = std::max(metrics.horizontalAdvance(badge->text) + 8, 16);
            const QRectF pill(right - width, centerY - 7.5, width, 15);
            QColor fill = badge->color;
            fill.setAlphaF(selected ? 0.35 : 0.16);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawRoundedRect(pill, 4, 4);
            painter->setPen(selected ? primary : badge->color);
            painter->drawText(pill, Qt::AlignCenter, badge->text);
            right -= width + 6;
        }
    }

    painter->setFont(option.font);
    const bool dimmed = !entry.isFolder() && !FileType::isSupported(entry.url);
    // Dimmed only when not selected: a faded name on the selection colour is hard to read.
    painter->setPen(dimmed && !selected ? secondary(palette, selected) : primary);
    const QRect textRect(x, cell.top(), std::max(0, right - x), cell.height());
    const QString name =
        option.fontMetrics.elidedText(displayedFileName(entry.name()), Qt::ElideMiddle, textRect.width());
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, name);
    painter->restore();
}

} // namespace tandro
