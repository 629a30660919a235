/*
 * Builds and shows the alerts for paths that could not be opened. The two make functions only
 * build a box, while the functions that show one also settle how it runs and who deletes it.
 * presentNotOpened sorts by look-up result: a gone path goes to present, which can offer to remove
 * a bookmark, and other failures go to showNotOpened, which only informs. Given a window, present
 * returns at once and the answer arrives through a signal; without one it blocks until the box is
 * closed.
 */
#include "tandro/ViewerViews/FileNotFoundUI.h"

#include "TandroKit/Files/FileNameDisplay.h"
#include "TandroKit/Files/PathKey.h"
#include "tandro/Desktop/Alert.h"

namespace tandro {

namespace {
const char *const removeBookmarkKey = "alert.fileNotFound.removeBookmark";
}

QMessageBox *FileNotFoundUI::makeAlert(const QString &path, bool offersRemoveBookmark, QWidget *parent)
{
    AlertContent content{.icon = QMessageBox::Warning,
                         .textKey = "alert.fileNotFound.message",
                         .detail = displayedFileName(pathKey(path)),
                         .detailMinimumWidth = 360,
                         .selectableText = true};
    if (offersRemoveBookmark) {
        content.buttons.push_back({removeBookmarkKey, QMessageBox::DestructiveRole});
        // Neither button is a refusal: Escape chooses none.
        content.escapeButton = Alert::noButton;
    }
    return Alert::make(content, parent);
}

void FileNotFoundUI::present(const QString &path, QWidget *window, std::function<void()> onRemoveBookmark)
{
    // An empty std::function converts to false, so the remove button appears only when there is a
    // callback to run.
    QMessageBox *alert = makeAlert(path, bool(onRemoveBookmark), window);
    // Captured by copy, because with a window this runs after present() has returned.
    auto finish = [alert, onRemoveBookmark] {
        if (onRemoveBookmark && Alert::chose(*alert, removeBookmarkKey))
            onRemoveBookmark();
    };
    if (window) {
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->setWindowModality(Qt::WindowModal);
        // Deletion on close is deferred to the event loop, so the box still exists when finish
        // reads the choice from it.
        QObject::connect(alert, &QMessageBox::finished, alert, finish);
        alert->open();
        return;
    }
    // This box has no delete-on-close, so it outlives exec(); finish must read the choice before
    // the delete.
    alert->exec();
    finish();
    delete alert;
}

QMessageBox *FileNotFoundUI::makeNotOpenedAlert(const QStringList &paths, NotOpenedReason reason, QWidget *parent)
{
    // The paths as given: resolving them could hang on the very mount that
    // did not answer.
    QStringList shown;
    for (const QString &path : paths)
        shown.append(displayedFileName(path));
    return Alert::make(
        {.icon = QMessageBox::Warning,
         .textKey = reason == NotOpenedReason::notAnswering ? "alert.notAnswering.message" : "alert.notOpened.message",
         .detail = shown.join(QLatin1Char('\n')),
         .detailMinimumWidth = 360,
         .selectableText = true},
        parent);
}

void FileNotFoundUI::showNotOpened(const QStringList &paths, NotOpenedReason reason, QWidget *window)
{
    if (paths.isEmpty())
        return;
    QMessageBox *alert = makeNotOpenedAlert(paths, reason, window);
    alert->setObjectName(reason == NotOpenedReason::notAnswering ? QStringLiteral("NotAnsweringAlert")
                                                                 : QStringLiteral("NotOpenedAlert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // open() makes the box window modal by itself and returns without waiting.
    alert->open();
}

void FileNotFoundUI::presentNotOpened(const QString &path, PathKind kind, QWidget *window,
                                      std::function<void()> onRemoveBookmark)
{
    switch (kind) {
    case PathKind::gone:
        present(path, window, std::move(onRemoveBookmark));
        return;
    // The callback is dropped here and below: only a gone path may lose its bookmark.
    case PathKind::notOpenable:
        showNotOpened({path}, NotOpenedReason::notFileOrFolder, window);
        return;
    case PathKind::unanswered:
        showNotOpened({path}, NotOpenedReason::notAnswering, window);
        return;
    // The look-up found something, so there is nothing to tell.
    case PathKind::file:
    case PathKind::folder:
        return;
    }
}

} // namespace tandro
