#pragma once

#include "TandroKit/Bookmarks/BookmarkLibrary.h"
#include "tandro/Bookmarks/BookmarkRow.h"

#include <QTreeWidget>

#include <optional>

namespace tandro {

class BookmarkManagerView;

// The bookmark manager's list: one item per folder and bookmark, drawn by
// its own delegate (icon, name, folder line, actions button), dragging
// bookmark rows and taking drops between entries and on folders. Part of
// BookmarkManagerView, which it calls for every change.
class BookmarkTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    enum Role { kindRole = Qt::UserRole + 1, folderPathRole, entryPathRole, detailRole };

    explicit BookmarkTreeWidget(BookmarkManagerView &view);

    // Replaces the items with the library's, selecting `selection` when it
    // names a row that exists.
    void rebuild(const BookmarkLibrary &library, const std::optional<BookmarkRow> &selection);
    void select(const std::optional<BookmarkRow> &row);
    bool isRebuilding() const { return m_rebuilding; }

    QTreeWidgetItem *itemFor(const BookmarkRow &row) const;
    static std::optional<BookmarkRow> rowOf(const QTreeWidgetItem *item);
    // The actions button of an item's row, in viewport coordinates.
    QRect actionsButtonRect(const QTreeWidgetItem *item) const;
    // Pops up the row's actions menu under its button.
    void showActions(QTreeWidgetItem *item, const QPoint &globalPos);

    // Where a drop at `pos` (viewport) would go.
    struct DropTarget {
        BookmarkFolderPath folder;
        bool onFolderRow = false;      // into the folder whose row is under the pointer
        bool isInsertion = false;      // between the entries of `folder`
        std::optional<QString> before; // the entry to insert in front of
        int lineY = -1;                // where the insertion line is drawn
    };
    DropTarget dropTargetAt(const QPoint &pos, bool bookmarkDrag) const;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void addLevel(const BookmarkLibrary &library, const BookmarkFolderPath &folder, QTreeWidgetItem *parent);

    BookmarkManagerView &m_view;
    BookmarkLibrary m_library;
    bool m_rebuilding = false;
    std::optional<DropTarget> m_dropTarget;
};

} // namespace tandro
