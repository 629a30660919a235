/*
 * Keeps the session, recent documents, window frames and recent repositories in step with what the
 * windows open, close, rename and switch to. The window events tell the manager about a change
 * first and the stores afterwards, because whether a file counts as closed depends on the
 * manager's answer. Layout saves are gathered into one per event loop pass. During a restore,
 * those saves and the recent documents wait until noteRestoreFinished. endSession writes the final
 * state and freezes the session. The manager and each store may be null, which skips their part.
 */
#include "tandro/Windows/ViewerWindowSessionSync.h"

#include "TandroKit/Bookmarks/BookmarkStore.h"
#include "TandroKit/Files/PathKey.h"
#include "tandro/Git/RecentRepositoryRecorder.h"
#include "tandro/Session/RecentDocumentsStore.h"
#include "tandro/Session/SessionStore.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerTabGrouping.h"
#include "tandro/Windows/ViewerWindowManager.h"
#include "tandro/Windows/WindowFrameStore.h"

#include <QTimer>

#include <utility>

namespace tandro {

namespace {

// Null fails the check too, so code behind it can use the controller without another test.
bool isViewer(const ManagedViewerWindow *controller)
{
    return controller && controller->windowRole() == ViewerWindowControlling::Role::viewer;
}

} // namespace

ViewerWindowSessionSync::ViewerWindowSessionSync(ViewerWindowManager *manager, Stores stores)
    : m_manager(manager), m_stores(stores)
{}

// Adds the repository recording that noteShown leaves out; renames and file switches call
// noteShown directly. The recording is not limited to viewers: a recordedWindow is enough.
void ViewerWindowSessionSync::noteOpened(const QString &path, ManagedViewerWindow *controller)
{
    noteShown(path, controller);
    RecentRepositoryRecorder *recorder = m_manager ? m_manager->recentRepositories() : nullptr;
    RecordedWindow *window = controller ? controller->recordedWindow() : nullptr;
    if (recorder && window)
        recorder->recordIfNeeded(path, *window);
}

void ViewerWindowSessionSync::noteShown(const QString &path, ManagedViewerWindow *controller)
{
    if (!isViewer(controller))
        return;
    if (m_stores.session)
        m_stores.session->noteOpened(path);
    if (!m_stores.recentDocuments)
        return;
    // Restored files are collected here and handed over in one call by noteRestoredAsRecent,
    // instead of one by one as the tabs are built.
    if (m_manager && m_manager->isRestoringSession()) {
        m_restoredFiles.append(path);
        return;
    }
    m_stores.recentDocuments->noteOpened(path);
}

// The exchange empties the list as it is passed on, so a second call cannot report the same files
// again.
void ViewerWindowSessionSync::noteRestoredAsRecent()
{
    if (m_stores.recentDocuments)
        m_stores.recentDocuments->noteOpened(std::exchange(m_restoredFiles, {}));
}

// Several windows can show one file, so it is closed only when the manager has no reusable window
// left for it. Callers must update the manager first, or the window that is leaving may still be
// counted. Without a manager the file is noted as closed.
void ViewerWindowSessionSync::noteClosedUnlessShown(const QString &path)
{
    if (m_stores.session && !(m_manager && m_manager->hasReusableWindow(path)))
        m_stores.session->noteClosed(path);
}

void ViewerWindowSessionSync::viewerWindowDidAdjustFrame(ManagedViewerWindow *controller, const QRect &frame)
{
    if (!m_stores.frames || !controller)
        return;
    // Roles other than slide, blank tabs included, are stored under the viewer kind.
    const ViewerWindowKind kind = controller->windowRole() == ViewerWindowControlling::Role::slide
                                      ? ViewerWindowKind::slide
                                      : ViewerWindowKind::viewer;
    m_stores.frames->setLastUserAdjustedFrame(kind, frame);
}

void ViewerWindowSessionSync::recordTabGroup(ManagedViewerWindow *controller)
{
    // Without force: a group that only lost windows of the one remembered
    // for its repository does not replace it.
    RecentRepositoryRecorder *recorder = m_manager ? m_manager->recentRepositories() : nullptr;
    RecordedWindow *window = controller ? controller->recordedWindow() : nullptr;
    if (recorder && window)
        recorder->recordTabGroup(*window, false);
}

void ViewerWindowSessionSync::viewerWindowDidBecomeKey(ManagedViewerWindow *controller)
{
    if (isViewer(controller) && m_stores.session) {
        if (const std::optional<QString> path = controller->currentFilePath())
            m_stores.session->noteActive(*path);
    }
    recordTabGroup(controller);
    if (m_manager)
        m_manager->syncWindowsMenuMembership();
}

// The tab group is recorded before the window is detached, and the detach comes before
// noteClosedUnlessShown so that the closing window does not keep its own file open. A window
// without a file needs neither of the last two steps.
void ViewerWindowSessionSync::viewerWindowWillClose(ManagedViewerWindow *controller)
{
    recordTabGroup(controller);
    const std::optional<QString> path = controller ? controller->currentFilePath() : std::nullopt;
    if (!path)
        return;
    if (m_manager)
        m_manager->detach(controller, pathKey(*path));
    noteClosedUnlessShown(*path);
}

void ViewerWindowSessionSync::viewerWindowDidRename(ManagedViewerWindow *controller, const QString &from,
                                                    const QString &to)
{
    if (!controller)
        return;
    if (m_manager)
        m_manager->noteFileSwitched(controller, from, to);
    if (isViewer(controller) && m_stores.session)
        m_stores.session->noteRenamed(from, to);
    if (m_stores.recentDocuments)
        m_stores.recentDocuments->noteRenamed(from, to);
    // A bookmarked file stays bookmarked under its new name; every window's
    // bookmark button follows.
    if (BookmarkStore *bookmarks = m_manager ? m_manager->bookmarks() : nullptr;
        bookmarks && bookmarks->noteRenamed(from, to))
        m_manager->display().refreshAllWindows();
    noteClosedUnlessShown(from);
    noteShown(to, controller);
}

// If one window switches from a.md to b.md while another viewer still shows a.md, the manager
// moves the first window to b.md, a.md is not noted as closed, and b.md is noted as shown.
void ViewerWindowSessionSync::viewerWindowDidSwitchFile(ManagedViewerWindow *controller, const QString &from,
                                                        const QString &to)
{
    if (!controller)
        return;
    if (m_manager)
        m_manager->noteFileSwitched(controller, from, to);
    noteClosedUnlessShown(from);
    noteShown(to, controller);
    noteWindowsChanged();
}

void ViewerWindowSessionSync::noteWindowsChanged()
{
    if (!m_stores.session || m_layoutSaveScheduled)
        return;
    // The flag merges bursts: of three calls in one event handler, the first starts the timer and
    // the other two return, so one save sees the final arrangement. The zero timer fires once
    // control is back in the event loop.
    m_layoutSaveScheduled = true;
    QTimer::singleShot(0, this, &ViewerWindowSessionSync::saveLayoutIfLive);
}

void ViewerWindowSessionSync::saveLayoutIfLive()
{
    // Cleared before the early return below; left set, it would block every later layout save.
    m_layoutSaveScheduled = false;
    // A restore saves once it is through; a frozen session keeps the
    // layout of the quit.
    if (!m_stores.session || m_stores.session->isFrozen() || (m_manager && m_manager->isRestoringSession()))
        return;
    noteShownFiles();
    m_stores.session->saveLayout(ViewerTabGrouping::sessionLayout());
}

void ViewerWindowSessionSync::noteShownFiles()
{
    if (!m_stores.session || !m_manager)
        return;
    // A document a folder listing covers is not shown: the layout brings its
    // window back as that folder tab only.
    QStringList shown;
    for (ViewerWindowControlling *controller : m_manager->allControllers()) {
        if (controller->windowRole() != ViewerWindowControlling::Role::viewer || controller->presentedFolder())
            continue;
        if (const std::optional<QString> path = controller->currentFilePath())
            shown.append(*path);
    }
    m_stores.session->noteShownFiles(shown);
}

// The setter is called only when the value changes, so repeated reports of the same state cost
// nothing.
void ViewerWindowSessionSync::noteRestoreUnderway(bool underway)
{
    if (m_stores.session && m_stores.session->isRestoreUnderway() != underway)
        m_stores.session->setRestoreUnderway(underway);
}

// Schedules the layout save that was skipped during the restore. The manager must have stopped
// reporting a restore by the time the timer fires, or saveLayoutIfLive skips it again.
void ViewerWindowSessionSync::noteRestoreFinished()
{
    if (!m_restoredFiles.isEmpty())
        QTimer::singleShot(0, this, &ViewerWindowSessionSync::noteRestoredAsRecent);
    noteWindowsChanged();
}

// Writes at once instead of through the timer, so the result does not depend on another pass of
// the event loop.
void ViewerWindowSessionSync::saveSession()
{
    if (m_stores.session) {
        ViewerDocumentWindow *front = ViewerTabGrouping::frontWindow();
        ViewerWindowControlling *controller = front ? front->controller() : nullptr;
        if (controller && controller->windowRole() == ViewerWindowControlling::Role::viewer) {
            if (const std::optional<QString> path = controller->currentFilePath())
                m_stores.session->noteActive(*path);
        }
    }
    if (RecentRepositoryRecorder *recorder = m_manager ? m_manager->recentRepositories() : nullptr) {
        for (ViewerWindowControlling *controller : m_manager->allControllers()) {
            auto *managed = dynamic_cast<ManagedViewerWindow *>(controller);
            RecordedWindow *window = managed ? managed->recordedWindow() : nullptr;
            // Passes force, unlike the recordTabGroup method above, so the groups open now replace
            // the remembered ones even if they have lost windows. Windows without a repository
            // root or document window are passed over.
            if (window && window->repositoryRoot() && controller->documentWindow())
                recorder->recordTabGroup(*window, true);
        }
    }
    // A quit while a restore still builds its tabs keeps the layout being
    // restored: the tabs not built yet stay in the session.
    if (m_stores.session && !(m_manager && m_manager->isRestoringSession())) {
        noteShownFiles();
        m_stores.session->saveLayout(ViewerTabGrouping::sessionLayout());
    }
}

// The freeze has to come last. Once frozen, saveLayoutIfLive returns early, so windows closing
// during the quit cannot overwrite the layout just saved.
void ViewerWindowSessionSync::endSession()
{
    saveSession();
    if (m_stores.session) {
        // A quit is a restore seen through, whatever the window in front did.
        noteRestoreUnderway(false);
        m_stores.session->freeze();
    }
}

// Does not ask the manager, unlike noteClosedUnlessShown: the path is noted as closed even if a
// window is still registered for it.
void ViewerWindowSessionSync::forgetMissingFile(const QString &path)
{
    if (m_stores.session)
        m_stores.session->noteClosed(path);
}

} // namespace tandro
