/*
 * Shows a copy of the bookmark library as a tree and turns mouse, keyboard and drag input into
 * calls on the manager view. rebuild() stores the copy and creates the items with each row's
 * identity in its data roles. rowOf() and itemFor() translate between items and BookmarkRow
 * values, and menus, drags and insertion points are then looked up in the stored copy. The
 * delegate paints the content and shares its button geometry with the hit tests. During a drag,
 * dragMoveEvent() stores the target that paintEvent() marks. Edits go to the view, and the tree
 * keeps its rows until the next rebuild().
 */
#include "tandro/Bookmarks/BookmarkTreeWidget.h"

#include "TandroKit/Files/FileNameDisplay.h"
#include "TandroKit/Foundation/Strings.h"
#include "tandro/Bookmarks/BookmarkManagerView.h"
#include "tandro/Desktop/DesktopServices.h"
#include "tandro/Desktop/ShownName.h"
#include "tandro/SidebarViews/SidebarSymbols.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace tandro {

namespace {

constexpr int rowIconSize = 16;
constexpr int buttonSize = 16;
constexpr int buttonMargin = 8;
constexpr int folderRowHeight = 28;
constexpr int bookmarkRowHeight = 38;
// A row's path in its tool tip is cut past this.
constexpr int toolTipWidth = 900;

// A font sized in pixels reports a point size of -1 and is returned unscaled. Otherwise a 10 pt
// base gives 8.5 pt, while an 8 pt base gives the floor of 7 instead of 6.8.
QFont captionFont(const QFont &base)
{
    QFont font = base;
    if (font.pointSizeF() > 0)
        font.setPointSizeF(std::max<qreal>(7, font.pointSizeF() * 0.85));
    return font;
}

// Fades the row's own text colour by alpha instead of picking another, so the result follows the
// palette. On a selected row it stays more opaque, at 0.8 against 0.6.
QColor secondaryColor(const QStyleOptionViewItem &option)
{
    const bool selected = option.state & QStyle::State_Selected;
    QColor color = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    color.setAlphaF(selected ? 0.8 : 0.6);
    return color;
}

bool isFolderItem(const QModelIndex &index)
{
    return index.data(BookmarkTreeWidget::kindRole).toInt() == int(BookmarkRow::Kind::folder);
}

// Icon, name and (for bookmarks) the folder line under it, and the actions
// button at the row's end.
class BookmarkRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Used for painting and, through actionsButtonRect(), for hit tests, so both must keep going
    // through here. QRect::right() is the last pixel inside, hence the + 1: in a row 200 wide from
    // x 0, right() is 199 and the button covers 176 to 191, which leaves the margin of 8.
    static QRect buttonRect(const QRect &row)
    {
        return QRect(row.right() - buttonMargin - buttonSize + 1, row.center().y() - buttonSize / 2 + 1, buttonSize,
                     buttonSize);
    }

    // Only the height is replaced; the width stays the base class's. The two heights are why the
    // tree must not use uniform row heights.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(isFolderItem(index) ? folderRowHeight : bookmarkRowHeight);
        return size;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        // Fills in text and icon from the model, so both have to be cleared after this call, not
        // before it. Otherwise the style would draw them under the content painted below.
        initStyleOption(&opt, index);
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : nullptr;
        // The selection and hover background only: the content is ours.
        opt.text.clear();
        opt.icon = QIcon();
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        const bool selected = option.state & QStyle::State_Selected;
        const QColor textColor = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        const QRect row = option.rect;
        const QRect button = buttonRect(row);
        const int left = row.left() + 4;
        const QRect iconRect(left, row.center().y() - rowIconSize / 2 + 1, rowIconSize, rowIconSize);
        const int textLeft = iconRect.right() + 1 + 8;
        // The text ends 8 pixels before the button. In a narrow or deeply indented row this can
        // fall left of textLeft, so the widths below are held at 0 or more.
        const int textRight = button.left() - 8;
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        icon.paint(painter, iconRect, Qt::AlignCenter, selected ? QIcon::Selected : QIcon::Normal);

        // The view paints its rows with one painter, so the font and pen set here must not leak
        // into the next row.
        painter->save();
        const QString name = index.data(Qt::DisplayRole).toString();
        const QFontMetrics nameMetrics(option.font);
        painter->setFont(option.font);
        painter->setPen(textColor);
        if (isFolderItem(index)) {
            const QRect nameRect(textLeft, row.top(), std::max(0, textRight - textLeft), row.height());
            painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                              nameMetrics.elidedText(name, Qt::ElideRight, nameRect.width()));
        } else {
            const QFont caption = captionFont(option.font);
            const QFontMetrics captionMetrics(caption);
            const int block = nameMetrics.height() + 1 + captionMetrics.height();
            const int top = row.top() + (row.height() - block) / 2;
            const QRect nameRect(textLeft, top, std::max(0, textRight - textLeft), nameMetrics.height());
            painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                              nameMetrics.elidedText(name, Qt::ElideRight, nameRect.width()));
            // The start of a long folder line goes: its end names the place.
            const QRect detailRect(textLeft, nameRect.bottom() + 2, nameRect.width(), captionMetrics.height());
            painter->setFont(caption);
            painter->setPen(secondaryColor(option));
            painter->drawText(detailRect, Qt::AlignLeft | Qt::AlignVCenter,
                              captionMetrics.elidedText(index.data(BookmarkTreeWidget::detailRole).toString(),
                                                        Qt::ElideLeft, detailRect.width()));
        }
        painter->restore();
        SidebarSymbols::paint(*painter, QStringLiteral("ellipsis.circle"), button, secondaryColor(option));
    }
};

} // namespace

BookmarkTreeWidget::BookmarkTreeWidget(BookmarkManagerView &view) : QTreeWidget(&view), m_view(view)
{
    setObjectName(QStringLiteral("bookmarkList"));
    setHeaderHidden(true);
    setColumnCount(1);
    header()->setStretchLastSection(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // A view does not take ownership of its delegate; the parent given here frees it.
    setItemDelegate(new BookmarkRowDelegate(this));
    setUniformRowHeights(false);
    setExpandsOnDoubleClick(true);
    setAnimated(false);
    setIndentation(16);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false); // ours is drawn in paintEvent
    setContextMenuPolicy(Qt::CustomContextMenu);
    setMouseTracking(true);
    // The position arrives in viewport coordinates, which itemAt() and visualItemRect() use too.
    // It is therefore mapped to the screen through the viewport and not through the widget.
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // From the keyboard's menu key the point need not be on a row: the
        // current row's menu then.
        QTreeWidgetItem *item = itemAt(pos);
        QPoint at = pos;
        if (!item && currentItem()) {
            item = currentItem();
            at = visualItemRect(item).bottomLeft();
        }
        if (item)
            showActions(item, viewport()->mapToGlobal(at));
    });
}

void BookmarkTreeWidget::rebuild(const BookmarkLibrary &library, const std::optional<BookmarkRow> &selection)
{
    // Emptying and refilling the tree changes the current item without the user having done
    // anything. While the flag is set, isRebuilding() lets a listener tell such changes from real
    // ones.
    m_rebuilding = true;
    // Read before clear() empties the tree and put back after select(), because making an item
    // current can scroll the view.
    const int scroll = verticalScrollBar()->value();
    m_library = library;
    clear();
    addLevel(library, {}, invisibleRootItem());
    select(selection);
    verticalScrollBar()->setValue(scroll);
    m_rebuilding = false;
}

// Adds one level below `parent`, folders first and then entries, and calls itself for each
// subfolder. The empty path stands for the top level, whose parent is the invisible root item. An
// item joins its parent's children on construction.
void BookmarkTreeWidget::addLevel(const BookmarkLibrary &library, const BookmarkFolderPath &folder,
                                  QTreeWidgetItem *parent)
{
    const BookmarkChildren children = library.children(folder);
    for (const BookmarkFolder &sub : children.folders) {
        auto *item = new QTreeWidgetItem(parent);
        item->setText(0, displayedFileName(sub.name()));
        item->setIcon(0, Desktop::folderIcon());
        item->setData(0, kindRole, int(BookmarkRow::Kind::folder));
        item->setData(0, folderPathRole, sub.path);
        // Folders take drops but are not dragged themselves.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled);
        // Shows the expander for an empty folder as well, which would otherwise have none.
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        addLevel(library, sub.path, item);
        // Expanding emits the same signal as a click on the expander; this runs inside rebuild(),
        // so isRebuilding() is true then.
        item->setExpanded(sub.isExpanded);
    }
    for (const BookmarkEntry &entry : children.entries) {
        auto *item = new QTreeWidgetItem(parent);
        item->setText(0, displayedFileName(entry.displayName()));
        item->setIcon(0, Desktop::mimeTypeIcon(entry.iconType()));
        item->setData(0, kindRole, int(BookmarkRow::Kind::bookmark));
        // The path goes in unaltered, because it identifies the row and is the key for
        // m_library.entry(). The shown texts have passed through displayedFileName() and cannot
        // serve for that.
        item->setData(0, entryPathRole, entry.path);
        item->setData(0, detailRole, displayedFileName(entry.detailPath()));
        item->setToolTip(0, ShownName::toolTip(ShownName::elided(entry.path, font(), toolTipWidth)));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    }
}

// Makes the row's item current. With no row, or one that has no item, the tree is left without
// selection and current item.
void BookmarkTreeWidget::select(const std::optional<BookmarkRow> &row)
{
    // The earlier value is restored, not false: rebuild() calls this with the flag set and needs
    // it to stay set until it has put the scroll position back.
    const bool wasRebuilding = m_rebuilding;
    m_rebuilding = true;
    QTreeWidgetItem *item = row ? itemFor(*row) : nullptr;
    if (item) {
        setCurrentItem(item);
    } else {
        clearSelection();
        setCurrentItem(nullptr);
    }
    m_rebuilding = wasRebuilding;
}

// Walks the whole tree, collapsed folders included, and compares identities, so the cost grows
// with the number of rows. The const_cast is there because the iterator accepts only a non-const
// tree.
QTreeWidgetItem *BookmarkTreeWidget::itemFor(const BookmarkRow &row) const
{
    for (QTreeWidgetItemIterator it(const_cast<BookmarkTreeWidget *>(this)); *it; ++it) {
        if (rowOf(*it) == row)
            return *it;
    }
    return nullptr;
}

// The inverse of what addLevel() stores. Only a null item gives no row, so callers can pass the
// result of itemAt() or currentItem() unchecked.
std::optional<BookmarkRow> BookmarkTreeWidget::rowOf(const QTreeWidgetItem *item)
{
    if (!item)
        return std::nullopt;
    if (item->data(0, kindRole).toInt() == int(BookmarkRow::Kind::folder))
        return BookmarkRow::folder(item->data(0, folderPathRole).toStringList());
    return BookmarkRow::bookmark(item->data(0, entryPathRole).toString());
}

QRect BookmarkTreeWidget::actionsButtonRect(const QTreeWidgetItem *item) const
{
    if (!item)
        return {};
    QRect row = visualItemRect(item);
    // The right edge comes from the viewport, so the buttons line up whatever the indentation of
    // the item.
    row.setRight(viewport()->width() - 1);
    return BookmarkRowDelegate::buttonRect(row);
}

// Looks the row up in m_library and has the view build the menu for what it finds. When the lookup
// finds nothing, or the view returns no menu, nothing opens.
void BookmarkTreeWidget::showActions(QTreeWidgetItem *item, const QPoint &globalPos)
{
    const auto row = rowOf(item);
    if (!row)
        return;
    QMenu *menu = nullptr;
    if (row->kind == BookmarkRow::Kind::folder) {
        const auto folder = m_library.folder(row->folderPath);
        if (folder)
            menu = m_view.folderActions(*folder, this);
    } else {
        const auto entry = m_library.entry(row->path);
        if (entry)
            menu = m_view.bookmarkActions(*entry, this);
    }
    if (!menu)
        return;
    // popup() returns while the menu is still open, so the menu has to delete itself once it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

void BookmarkTreeWidget::mousePressEvent(QMouseEvent *event)
{
    QTreeWidgetItem *item = itemAt(event->position().toPoint());
    // A left press on the button ends here. Handed to the base class, it would also select the row
    // and could begin a drag.
    if (item && event->button() == Qt::LeftButton && actionsButtonRect(item).contains(event->position().toPoint())) {
        const QRect button = actionsButtonRect(item);
        showActions(item, viewport()->mapToGlobal(button.bottomLeft() + QPoint(0, 2)));
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void BookmarkTreeWidget::keyPressEvent(QKeyEvent *event)
{
    // Backspace is compared by key alone, so it counts with any modifiers held. Both keys are
    // consumed here whether or not anything is selected; what gets deleted is up to the view.
    if (event->matches(QKeySequence::Delete) || event->key() == Qt::Key_Backspace) {
        m_view.deleteSelection();
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

bool BookmarkTreeWidget::viewportEvent(QEvent *event)
{
    // The button is painted and is no widget, so its tool tip is shown by hand. Passing its
    // rectangle makes the tip vanish when the pointer leaves the button. Elsewhere the base class
    // shows the item's own tip.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        QTreeWidgetItem *item = itemAt(help->pos());
        if (item && actionsButtonRect(item).contains(help->pos())) {
            // The item is not null here, so rowOf() has a value to dereference.
            const bool folder = rowOf(item)->kind == BookmarkRow::Kind::folder;
            QToolTip::showText(
                help->globalPos(),
                localized(folder ? "bookmarks.manager.folderActions" : "bookmarks.manager.bookmarkActions"), viewport(),
                actionsButtonRect(item));
            return true;
        }
    }
    return QTreeWidget::viewportEvent(event);
}

// Replaces the base class's drag, which would take the moved rows out of the tree after a
// MoveAction. Here the outcome of exec() is not used, and rows change only through rebuild().
void BookmarkTreeWidget::startDrag(Qt::DropActions)
{
    const auto row = rowOf(currentItem());
    if (!row || row->kind != BookmarkRow::Kind::bookmark)
        return;
    const auto entry = m_library.entry(row->path);
    if (!entry)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(BookmarkManagerView::dragData(*entry));
    drag->setPixmap(Desktop::mimeTypeIcon(entry->iconType()).pixmap(rowIconSize * 2, devicePixelRatioF()));
    drag->exec(Qt::MoveAction);
}

// Sorts a position into three outcomes. A folder row gives that folder with onFolderRow set, and a
// bookmark row under a dragged bookmark gives an insertion into the level that holds the row.
// Everything else gives the default target, whose empty folder path means the top level.
BookmarkTreeWidget::DropTarget BookmarkTreeWidget::dropTargetAt(const QPoint &pos, bool bookmarkDrag) const
{
    DropTarget target;
    QTreeWidgetItem *item = itemAt(pos);
    const auto row = rowOf(item);
    if (!row)
        return target; // empty space: the panel, the top level
    if (row->kind == BookmarkRow::Kind::folder) {
        target.folder = row->folderPath;
        target.onFolderRow = true;
        return target;
    }
    if (!bookmarkDrag)
        return target; // files dropped on a bookmark row go to the panel
    // Between the entries of the level that holds this row.
    const QTreeWidgetItem *parentItem = item->parent();
    target.folder = parentItem ? parentItem->data(0, folderPathRole).toStringList() : BookmarkFolderPath();
    target.isInsertion = true;
    const QList<BookmarkEntry> entries = m_library.children(target.folder).entries;
    // Counts gaps, not entries: 0 lies before the first entry and entries.size() after the last.
    // With entries A, B, C and the pointer on the lower half of C, the loop stops at 2 and the
    // step below makes it 3.
    qsizetype position = 0;
    for (; position < entries.size(); ++position) {
        if (entries[position].path == row->path)
            break;
    }
    const QRect rect = visualItemRect(item);
    // For a row 38 high from y 100, center().y() is 118: 100 to 117 insert before the row, 118 to
    // 137 after it. lineY below must use the same test, or the line would show another gap than
    // the one used.
    if (pos.y() >= rect.center().y())
        ++position;
    target.before = BookmarkManagerView::sibling(position, entries);
    target.lineY = pos.y() >= rect.center().y() ? rect.bottom() : rect.top();
    return target;
}

void BookmarkTreeWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // source() is null for a drag from another application, so `own` covers drags from any widget
    // of this one.
    const bool own = event->source() != nullptr;
    if (!BookmarkManagerView::isDroppable(event->mimeData(), own)) {
        event->ignore();
        return;
    }
    m_view.setDropTargeted(true);
    // A foreign drag is answered with a copy, since a source told that its files were moved may
    // remove them.
    event->setDropAction(own ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
}

// The base class is not called, so the items' drop flags do not decide what is accepted here. The
// target is worked out anew for each position.
void BookmarkTreeWidget::dragMoveEvent(QDragMoveEvent *event)
{
    const bool own = event->source() != nullptr;
    if (!BookmarkManagerView::isDroppable(event->mimeData(), own)) {
        event->ignore();
        return;
    }
    const bool bookmarkDrag = BookmarkManagerView::draggedPath(event->mimeData(), own).has_value();
    m_dropTarget = dropTargetAt(event->position().toPoint(), bookmarkDrag);
    // Repaints the whole viewport, because the previous mark has to vanish as well as the new one
    // appear.
    viewport()->update();
    event->setDropAction(own ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
}

void BookmarkTreeWidget::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_dropTarget.reset();
    viewport()->update();
    m_view.setDropTargeted(false);
    event->accept();
}

void BookmarkTreeWidget::dropEvent(QDropEvent *event)
{
    // A drop is not followed by a leave event, so the drag's marks are cleared here just as in
    // dragLeaveEvent().
    m_dropTarget.reset();
    viewport()->update();
    m_view.setDropTargeted(false);
    const bool own = event->source() != nullptr;
    const bool bookmarkDrag = BookmarkManagerView::draggedPath(event->mimeData(), own).has_value();
    // Computed from the drop's own position, as the stored target has just been reset.
    const DropTarget target = dropTargetAt(event->position().toPoint(), bookmarkDrag);
    const bool taken = target.isInsertion ? m_view.handleReorder(event->mimeData(), own, target.folder, target.before)
                                          : m_view.handleDrop(event->mimeData(), own, target.folder);
    if (!taken) {
        event->ignore();
        return;
    }
    event->setDropAction(own ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
}

void BookmarkTreeWidget::paintEvent(QPaintEvent *event)
{
    // The rows are painted first so that the mark lies on top of them.
    QTreeWidget::paintEvent(event);
    // A target with neither flag set means the top level, for which no row or line is marked here.
    if (!m_dropTarget || (!m_dropTarget->onFolderRow && !m_dropTarget->isInsertion))
        return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Highlight);
    if (m_dropTarget->onFolderRow) {
        // The item is found again by its path at each paint. The target holds no item pointer, so
        // a rebuild during a drag leaves nothing dangling.
        if (QTreeWidgetItem *item = itemFor(BookmarkRow::folder(m_dropTarget->folder))) {
            QRectF rect = visualItemRect(item).adjusted(2, 1, -2, -1);
            rect.setRight(viewport()->width() - 3);
            painter.setPen(QPen(accent, 2));
            painter.drawRoundedRect(rect, 4, 4);
        }
        return;
    }
    painter.setPen(QPen(accent, 2));
    const int y = m_dropTarget->lineY;
    // The line starts one indentation in at every depth, so it shows the gap but not the level.
    painter.drawLine(QPoint(indentation(), y), QPoint(viewport()->width() - 4, y));
}

} // namespace tandro
