#include "tandro/ViewerViews/FileMenuTitleLayout.h"

#include "TandroKit/Files/FileNameDisplay.h"
#include "TandroKit/Foundation/Strings.h"
#include "tandro/Desktop/ShownName.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

#include <algorithm>

namespace tandro {

namespace {

const char *const folderColumnProperty = "tandroFolderColumn";
const char *const tabLocationProperty = "tandroFolderTab";
const char *const pathFontProperty = "tandroFolderFont";

constexpr qreal columnGap = 24;
// The space menus keep at an item's end (for a submenu's arrow).
constexpr int rightBorder = 15;

QFont menuFont()
{
    return QApplication::font("QMenu");
}

// The menu font a step smaller, as a menu's secondary text.
QFont smallMenuFont()
{
    QFont font = menuFont();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(std::max<qreal>(7, font.pointSizeF() * 11 / 13));
    else if (font.pixelSize() > 0)
        font.setPixelSize(std::max(9, font.pixelSize() * 11 / 13));
    return font;
}

QString abbreviatedWithTilde(const QString &path)
{
    const QString home = QDir::homePath();
    if (home.isEmpty() || home == QLatin1String("/"))
        return path;
    if (path == home)
        return QStringLiteral("~");
    if (path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

// Draws file items as the base style does, then the folder right-aligned at
// the item's tab stop in the small font and the dimmed text colour.
class FolderColumnStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type != CT_MenuItem)
            return result;
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (!item || item->text.isEmpty())
            return result;
        // The menu asks with the item's text; only file items carry a tab stop.
        if (const auto *menu = qobject_cast<const QMenu *>(widget)) {
            for (const QAction *action : menu->actions()) {
                if (action->text() == item->text && action->property(tabLocationProperty).isValid()) {
                    const qreal tab = action->property(tabLocationProperty).toReal();
                    const int textWidth = QFontMetrics(item->font).horizontalAdvance(item->text);
                    result.rwidth() += std::max(0, qCeil(tab) - textWidth);
                    break;
                }
            }
        }
        return result;
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        QProxyStyle::drawControl(element, option, painter, widget);
        if (element != CE_MenuItem)
            return;
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        const auto *menu = qobject_cast<const QMenu *>(widget);
        if (!item || !menu)
            return;
        const QAction *action = menu->actionAt(item->rect.center());
        if (!action || !action->property(folderColumnProperty).isValid())
            return;
        const QString folder = action->property(folderColumnProperty).toString();
        const QFont font = action->property(pathFontProperty).value<QFont>();
        // Right-aligned where the menu's text area ends, so every folder of
        // the menu ends at one place; the menu was widened to the tab stop.
        const int right = item->rect.right() - rightBorder;
        const int left = std::max(item->rect.left(), right - qCeil(action->property(tabLocationProperty).toReal()));
        QColor color = item->palette.color(item->state & State_Selected ? QPalette::HighlightedText : QPalette::Text);
        color.setAlphaF(item->state & State_Enabled ? 0.6 : 0.35);
        painter->save();
        painter->setFont(font);
        painter->setPen(color);
        const QRect column(left, item->rect.top(), right - left, item->rect.height());
        painter->drawText(column, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, folder);
        painter->restore();
    }
};

} // namespace

FileMenuTitleLayout::FileMenuTitleLayout(const QStringList &names, const QStringList &paths)
    : m_nameFont(menuFont()), m_pathFont(smallMenuFont())
{
    for (const QString &name : names)
        m_names.append(ShownName::elided(name, m_nameFont, ShownName::menuWidth));
    const QFontMetricsF nameMetrics(m_nameFont);
    const QFontMetricsF pathMetrics(m_pathFont);
    qreal widest = 0;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        m_paths.append(displayPath(paths[i], m_pathFont));
        const QString name = m_names.value(i);
        widest = std::max(widest, nameMetrics.horizontalAdvance(name) + pathMetrics.horizontalAdvance(m_paths.last()));
    }
    m_tabLocation = widest + columnGap;
}

QString FileMenuTitleLayout::displayPath(const QString &path, const QFont &font, qreal maxWidth)
{
    const QFontMetricsF metrics(font);
    QString folder = QFileInfo(path).path();
    if (folder.isEmpty())
        folder = QStringLiteral("/");
    folder = displayedFileName(abbreviatedWithTilde(folder));
    if (metrics.horizontalAdvance(folder) <= maxWidth)
        return folder;
    const QString ellipsis = QString(QChar(0x2026)) + QLatin1Char('/');
    QStringList components = folder.split(QLatin1Char('/'));
    while (components.size() > 1) {
        components.removeFirst();
        const QString shortened = ellipsis + components.join(QLatin1Char('/'));
        if (metrics.horizontalAdvance(shortened) <= maxWidth)
            return shortened;
    }
    // One folder name wider than the column on its own: its middle goes.
    return metrics.elidedText(ellipsis + components.value(0), Qt::ElideMiddle, maxWidth);
}

FileMenuTitleLayout::Form FileMenuTitleLayout::formFor(const QMenu *menu)
{
    // Only a menu the desktop shows has a platform menu on this desktop.
    return menu && const_cast<QMenu *>(menu)->platformMenu() ? Form::plainText : Form::columns;
}

void FileMenuTitleLayout::apply(QAction *item, qsizetype i, Form form) const
{
    if (!item || i < 0 || i >= m_names.size())
        return;
    if (form == Form::plainText) {
        item->setText(localized("menu.file.nameInFolder %1 %2")
                          .arg(m_names[i], m_paths.value(i))
                          .replace(QLatin1Char('&'), QLatin1String("&&")));
        item->setToolTip(ShownName::toolTip(m_paths.value(i)));
        return;
    }
    // A menu reads "&" as a mnemonic mark.
    item->setText(QString(m_names[i]).replace(QLatin1Char('&'), QLatin1String("&&")));
    item->setFont(m_nameFont);
    item->setToolTip(ShownName::toolTip(m_paths.value(i)));
    item->setProperty(folderColumnProperty, m_paths.value(i));
    item->setProperty(tabLocationProperty, m_tabLocation);
    item->setProperty(pathFontProperty, m_pathFont);
}

QString FileMenuTitleLayout::folderColumn(const QAction *item)
{
    return item ? item->property(folderColumnProperty).toString() : QString();
}

void FileMenuTitleLayout::install(QMenu *menu)
{
    if (!menu || dynamic_cast<FolderColumnStyle *>(menu->style()))
        return;
    // A style of the same kind as the application's: a proxy over it (as
    // the dark palette's) has no name of its own, so the name is its base's.
    const QStyle *application = QApplication::style();
    while (application->name().isEmpty()) {
        const auto *proxy = qobject_cast<const QProxyStyle *>(application);
        if (!proxy || !proxy->baseStyle())
            break;
        application = proxy->baseStyle();
    }
    QStyle *base = QStyleFactory::create(application->name());
    auto *style = new FolderColumnStyle(base); // takes the base style
    style->setParent(menu);
    menu->setStyle(style);
}

} // namespace tandro
