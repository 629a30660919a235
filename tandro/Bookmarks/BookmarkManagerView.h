#pragma once

#include "TandroKit/Bookmarks/BookmarkLibrary.h"
#include "tandro/Bookmarks/BookmarkManagerPrompt.h"
#include "tandro/Bookmarks/BookmarkRow.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QMenu;
class QMimeData;
class QPushButton;
class QStackedWidget;

namespace tandro {

class BookmarkManagerModel;
class BookmarkTreeWidget;
class DropHighlight;
class ElidingLabel;

// The bookmark manager: the library as a tree (folders first at every
// level, then the bookmarks), a bottom bar with "New Folder" and the last
// drop's feedback, and the whole panel a drop target for files and for the
// bookmark rows it drags itself. It keeps no bookmark data of its own: every
// change goes to the shared store, then the snapshot is reloaded, also
// whenever a window of the application is activated. Main thread only.
class BookmarkManagerView : public QWidget {
    Q_OBJECT
public:
    explicit BookmarkManagerView(BookmarkManagerModel &model, QWidget *parent = nullptr);
    ~BookmarkManagerView() override;

    // The drag type of a bookmark row. It is offered only inside this
    // process: other applications are never told of it.
    static const QString bookmarkEntryMimeType;

    BookmarkManagerModel &model() const { return m_model; }

    // View state, kept as long as the view.
    const std::optional<BookmarkRow> &selection() const { return m_selection; }
    void setSelection(const std::optional<BookmarkRow> &row);
    const std::optional<BookmarkManagerPrompt> &prompt() const { return m_prompt; }
    const QString &draft() const { return m_draft; }
    void setDraft(const QString &draft);
    bool showsDuplicateFolderName() const { return m_showsDuplicateFolderName; }
    bool isDropTargeted() const { return m_isDropTargeted; }
    void setDropTargeted(bool targeted);

    // The row menus and the move submenu, made afresh each time.
    QMenu *folderActions(const BookmarkFolder &folder, QWidget *parent);
    QMenu *bookmarkActions(const BookmarkEntry &entry, QWidget *parent);
    QMenu *moveMenu(const BookmarkEntry &entry, QWidget *parent);

    // Where "New Folder" creates a folder: the selected folder, the folder
    // of the selected bookmark, else the top level.
    BookmarkFolderPath selectedFolderPath() const;

    // Shows a prompt with `draft` in its field.
    void openPrompt(const BookmarkManagerPrompt &prompt, const QString &draft);
    QString promptTitle() const;
    // False dismisses the prompt; true changes nothing.
    void setPrompting(bool prompting);
    // Commits a prompt with the current draft.
    void apply(const BookmarkManagerPrompt &prompt);

    void deleteFolder(const BookmarkFolderPath &path);
    void remove(const BookmarkEntry &entry);
    // The Delete key: removes the selected bookmark or deletes the selected
    // folder.
    void deleteSelection();

    // Drops. `fromOwnProcess` is whether the drag started in this process;
    // only such a drag may carry a bookmark row.
    bool handleDrop(const QMimeData *data, bool fromOwnProcess, const BookmarkFolderPath &folder);
    bool handleReorder(const QMimeData *data, bool fromOwnProcess, const BookmarkFolderPath &folder,
                       const std::optional<QString> &before);
    // The file of the entry at `position`, none past the end.
    static std::optional<QString> sibling(qsizetype position, const QList<BookmarkEntry> &entries);
    // What a dragged bookmark row carries.
    static QMimeData *dragData(const BookmarkEntry &entry);
    // The local files a drop carries, in order.
    static QStringList fileURLs(const QMimeData *data);
    static std::optional<QString> draggedPath(const QMimeData *data, bool fromOwnProcess);
    // Whether a drag carries anything the panel takes.
    static bool isDroppable(const QMimeData *data, bool fromOwnProcess);

    // For tests and pictures.
    BookmarkTreeWidget *list() const { return m_tree; }
    QDialog *promptDialog() const { return m_promptDialog; }
    QMessageBox *duplicateFolderAlert() const { return m_duplicateAlert; }
    QString feedbackText() const;

signals:
    void selectionChanged();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void reload();
    void libraryDidChange();
    void lastDropDidChange();
    void setShowsDuplicateFolderName(bool shows);
    void showPromptDialog();

    BookmarkManagerModel &m_model;
    std::optional<BookmarkRow> m_selection;
    std::optional<BookmarkManagerPrompt> m_prompt;
    QString m_draft;
    bool m_showsDuplicateFolderName = false;
    bool m_isDropTargeted = false;

    QStackedWidget *m_content;
    BookmarkTreeWidget *m_tree;
    QLabel *m_emptyLabel;
    QPushButton *m_newFolderButton;
    ElidingLabel *m_feedback;
    DropHighlight *m_highlight;
    QPointer<QDialog> m_promptDialog;
    QPointer<QMessageBox> m_duplicateAlert;
};

} // namespace tandro
