/*
 * Finds bookmarks whose files no longer exist and removes them once the user agrees. A run copies
 * the bookmarked paths on the main thread, checks them in a background task and comes back to the
 * main thread for the alerts and the removal. The alerts sit behind an interface, so the run
 * itself does not depend on message boxes. m_isPruning spans all of these steps.
 */
#include "tandro/Bookmarks/MissingBookmarksPruner.h"

#include "TandroKit/Bookmarks/BookmarkStore.h"
#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/Foundation/Strings.h"
#include "TandroKit/Loading/FileReading.h"
#include "tandro/Desktop/Alert.h"
#include "tandro/Desktop/ShownName.h"

#include <QApplication>
#include <QMessageBox>

namespace tandro {

namespace {
constexpr qsizetype listedAtMost = 10;
// A listed path is cut past this width, so that the alert fits the screen.
constexpr int lineWidth = 560;
// Used both to build the button and to recognise it as the chosen one, so the two cannot drift
// apart.
const char *const removeKey = "alert.missingBookmarks.remove";
} // namespace

// Thirteen paths give ten lines and an eleventh that counts the remaining 3; exactly ten give no
// counting line.
QString MissingBookmarksAlerts::informativeText(const QStringList &paths)
{
    QStringList lines;
    for (qsizetype i = 0; i < std::min(paths.size(), listedAtMost); ++i)
        lines.append(ShownName::elided(pathKey(paths[i]), QApplication::font("QMessageBox"), lineWidth));
    if (paths.size() > listedAtMost)
        lines.append(localized("alert.missingBookmarks.confirm.more %lld").arg(paths.size() - listedAtMost));
    return lines.join(QLatin1Char('\n'));
}

QWidget *MissingBookmarksAlerts::makeConfirmation(const QStringList &paths, QWidget *parent)
{
    return Alert::make({.icon = QMessageBox::Warning,
                        .textKey = "alert.missingBookmarks.confirm.message",
                        .detail = informativeText(paths),
                        .detailMinimumWidth = 420,
                        .buttons = {{removeKey, QMessageBox::AcceptRole}, {"alert.cancel", QMessageBox::RejectRole}},
                        .defaultButton = 0,
                        .escapeButton = 1},
                       parent);
}

QWidget *MissingBookmarksAlerts::makeNoneMissing(QWidget *parent)
{
    return Alert::make({.icon = QMessageBox::Information, .textKey = "alert.missingBookmarks.none.message"}, parent);
}

bool MissingBookmarksAlerts::confirmRemoval(const QStringList &paths)
{
    // The cast relies on makeConfirmation() creating a QMessageBox. The box has no parent here, so
    // the unique_ptr is its owner.
    std::unique_ptr<QMessageBox> alert(static_cast<QMessageBox *>(makeConfirmation(paths)));
    alert->exec();
    // Only the remove button is consent; Escape or closing the box is not.
    return Alert::chose(*alert, removeKey);
}

void MissingBookmarksAlerts::reportNoneMissing()
{
    std::unique_ptr<QWidget> alert(makeNoneMissing());
    static_cast<QMessageBox *>(alert.get())->exec();
}

MissingBookmarksPruner::MissingBookmarksPruner(BookmarkStore &store, std::shared_ptr<const FileReading> fileReader,
                                               std::unique_ptr<MissingBookmarksAlerting> alerts, QObject *parent)
    : QObject(parent), m_store(store), m_fileReader(std::move(fileReader)), m_alerts(std::move(alerts))
{
    if (!m_fileReader)
        m_fileReader = std::make_shared<DefaultFileReader>();
    if (!m_alerts)
        m_alerts = std::make_unique<MissingBookmarksAlerts>();
}

MissingBookmarksPruner::~MissingBookmarksPruner() = default;

// Runs on the background thread during a pruning run, so it is static and works only on its
// arguments.
QStringList MissingBookmarksPruner::missingURLs(const QStringList &paths, const FileReading &fileReader)
{
    QStringList missing;
    for (const QString &path : paths) {
        if (!fileReader.fileExists(path))
            missing.append(path);
    }
    return missing;
}

QFuture<void> MissingBookmarksPruner::pruneMissingBookmarks()
{
    if (m_isPruning)
        return QtFuture::makeReadyFuture();
    m_isPruning = true;
    // Paths and reader are copied into the task, which therefore touches neither this object nor
    // the store.
    const QStringList bookmarked = m_store.bookmarkedURLs();
    std::shared_ptr<const FileReading> reader = m_fileReader;
    auto checked =
        withBlockingWork(WorkPriority::utility, [bookmarked, reader] { return missingURLs(bookmarked, *reader); });
    return continueOnMainThread(checked, this, [this](const QStringList &missing) {
        if (missing.isEmpty()) {
            m_alerts->reportNoneMissing();
        } else if (m_alerts->confirmRemoval(missing)) {
            // Only paths from the copied list can be in `missing`, so a bookmark added during the
            // check is not affected.
            m_store.removeAll(missing);
        }
        // Cleared only after the alert has closed. A modal box runs its own event loop, which can
        // deliver another request in the meantime.
        m_isPruning = false;
    });
}

} // namespace tandro
