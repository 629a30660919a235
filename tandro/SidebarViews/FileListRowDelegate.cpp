/*
 * Paints one sidebar row and answers its tooltips, reading entries, git statuses and the open
 * menu's row from a FileListRowDelegateHost. The style's background comes first, then
 * paintNameCell lays out from both ends: disclosure column and icon advance from the left, chevron
 * and badge take space from the right, and the name gets what remains. Painting and tooltips share
 * badgeRect and disclosureStart, so a tooltip matches what is drawn under the cursor.
 */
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

// Fades the text colour by alpha rather than using a fixed grey, so the result follows the palette
// and the selection.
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

} // namespace

FileListRowDelegate::FileListRowDelegate(const FileListRowDelegateHost *host, QObject *parent)
    : QStyledItemDelegate(parent), m_host(host)
{}

QString FileListRowDelegate::toolTip(const FileListEntry &entry, int x)
{
    // At depth 2 the column starts at 16 * 2 + 8 = 40, so x from 40 to 51 is over the warning.
    const int start = disclosureStart(entry.depth);
    if (entry.disclosure && entry.disclosure->kind() == SidebarDisclosureState::Case::expandedFailed && x >= start &&
        x < start + disclosureWidth)
        return localized("folder.enumerationFailed");
    return entry.name();
}

std::optional<GitStatusBadge::Appearance> FileListRowDelegate::badge(const FileListEntry &entry) const
{
    if (!m_host)
        return std::nullopt;
    if (entry.isFolder()) {
        if (const std::optional<GitFolderStatus> status = m_host->folderStatus(entry))
            return GitStatusBadge::appearanceForFolder(*status);
    } else if (const std::optional<GitFileStatus> status = m_host->fileStatus(entry)) {
        return GitStatusBadge::appearance(*status);
    }
    return std::nullopt;
}

QRect FileListRowDelegate::badgeRect(const FileListEntry &entry, const QRect &cell,
                                     const GitStatusBadge::Appearance &badge)
{
    // QRect::right() is left + width - 1, hence the + 1. For a cell at 0 that is 200 wide the edge
    // is 200 - 8 = 192, or 178 for a folder with a trailing chevron; a badge 12 wide would then
    // start at 180 or 166.
    int right = cell.right() + 1 - rowMargin;
    if (entry.isFolder() && !entry.disclosure)
        right -= drillChevronWidth;
    const QSize size = GitStatusBadge::size(badge);
    return QRect(right - size.width(), cell.center().y() - size.height() / 2, size.width(), size.height());
}

QString FileListRowDelegate::toolTipAt(const FileListEntry &entry, const QRect &cell, const QPoint &pos) const
{
    if (const std::optional<GitStatusBadge::Appearance> shown = badge(entry)) {
        // A few points around the small mark still count as over it.
        if (badgeRect(entry, cell, *shown).adjusted(-3, -3, 3, 3).contains(pos))
            return localized(shown->descriptionKey);
    }
    // The tooltip lookup counts x from the row's own left edge, while cell and pos share the
    // view's coordinates.
    return toolTip(entry, pos.x() - cell.left());
}

bool FileListRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    // Requests other than tooltips, and rows without an entry, go to the base class.
    const FileListEntry *entry = entryAt(index.row());
    if (!event || !view || !entry || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // Passing the row's rectangle lets Qt hide the tooltip once the cursor leaves the row.
    QToolTip::showText(event->globalPos(), toolTipAt(*entry, option.rect, event->pos()), view, option.rect);
    return true;
}

QSize FileListRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const int text = option.fontMetrics.height();
    // The taller of text and icon sets the height: a font 17 high gives 17 + 4 + 6 = 27, one 14
    // high gives 16 + 4 + 6 = 26. The index is not looked at, and the list's uniform item sizes
    // depend on that.
    return QSize(200, std::max(text, iconSize) + 2 * rowVerticalMargin + 6);
}

void FileListRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The model's name was just filled in by initStyleOption. It is cleared so the style has only
    // the background to draw; the name follows in paintNameCell.
    opt.text.clear();
    opt.icon = QIcon();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    if (const FileListEntry *entry = entryAt(index.row()))
        paintNameCell(painter, option, *entry, option.rect);
    // Drawn last so the outline lies over the row's content. The pen is 2 wide and straddles its
    // path, so the inset keeps it inside the row.
    if (m_host && m_host->isMenuTarget(index.row())) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(option.palette.color(QPalette::Active, QPalette::Highlight), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(option.rect).adjusted(2, 1, -2, -1), 4, 4);
        painter->restore();
    }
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
            // The angle comes from the clock, so no state is kept between repaints: one turn takes
            // 360 * 4 = 1440 ms, and 80 ms between repaints turns the arc by 20 degrees. Qt counts
            // arcs in sixteenths of a degree, counterclockwise, so the minus makes it turn
            // clockwise.
            const int angle = (QTime::currentTime().msecsSinceStartOfDay() / 4) % 360;
            painter->drawArc(column.adjusted(1.5, 1.5, -1.5, -1.5), -angle * 16, 270 * 16);
            break;
        }
        }
        // At depth 1 the icon starts at 24 + 12 + 2 = 38, and the branch below gives files in the
        // tree the same offset.
        x += disclosureWidth + 2;
    } else if (!entry.isFolder() && m_host && m_host->reservesDisclosure()) {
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

    // This must match the arithmetic in badgeRect, or badge and chevron could overlap. With an
    // edge at 192 the chevron starts at 182 and the badge ends before 178.
    int right = cell.right() + 1 - rowMargin;
    if (entry.isFolder() && !entry.disclosure) {
        const QRectF chevron(right - 10, centerY - 5, 10, 10);
        SidebarSymbols::paint(*painter, QStringLiteral("chevron.right"), chevron, tertiary(palette, selected));
        right -= drillChevronWidth;
    }
    if (const std::optional<GitStatusBadge::Appearance> shown = badge(entry)) {
        const QRect mark = badgeRect(entry, cell, *shown);
        // The tints do not read on the selection colour: there the badge
        // takes the selected text's colour, its shape still saying which.
        GitStatusBadge::paint(*painter, *shown, mark, palette,
                              selected ? std::optional<QColor>(primary) : std::nullopt);
        right = mark.left() - 6;
    }

    painter->setFont(option.font);
    const bool dimmed = !entry.isFolder() && !FileType::isSupported(entry.url);
    // Dimmed only when not selected: a faded name on the selection colour is hard to read.
    painter->setPen(dimmed && !selected ? secondary(palette, selected) : primary);
    // In a narrow sidebar or at great depth x can pass right; the width is then 0 rather than
    // negative.
    const QRect textRect(x, cell.top(), std::max(0, right - x), cell.height());
    const QString name =
        option.fontMetrics.elidedText(displayedFileName(entry.name()), Qt::ElideMiddle, textRect.width());
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, name);
    painter->restore();
}

} // namespace tandro
