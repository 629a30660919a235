#include "tandro/Windows/ViewerWindowSessionSync.h"

#include "TandroKit/Bookmarks/BookmarkStore.h"
#include "TandroKit/Files/PathKey.h"
#include "tandro/Git/RecentRepositoryRecorder.h"
#include "tandro/Windows/ViewerWindowManager.h"
#include "tandro/Windows/WindowFrameStore.h"

namespace tandro {

ViewerWindowSessionSync::ViewerWindowSessionSync(ViewerWindowManager *manager, WindowFrameStore *frames)
    : m_manager(manager), m_frames(frames)
{}

void ViewerWindowSessionSync::viewerWindowDidAdjustFrame(ManagedViewerWindow *controller, const QRect &frame)
{
    if (!m_frames || !controller)
        return;
    const ViewerWindowKind kind = controller->windowRole() == ViewerWindowControlling::Role::slide
                                      ? ViewerWindowKind::slide
                                      : ViewerWindowKind::viewer;
    m_frames->setLastUserAdjustedFrame(kind, frame);
}

void ViewerWindowSessionSync::recordTabGroup(ManagedViewerWindow *controller)
{
    // Without force: a group that only lost windows of the one remembered
    // for its repository does not replace it.
    RecentRepositoryRecorder *recorder = m_manager ? m_manager->recentRepositories() : nullptr;
    RecentRepositoryHost *host = controller ? controller->recentRepositoryHost() : nullptr;
    if (recorder && host)
        recorder->recordTabGroup(*host, false);
}

void ViewerWindowSessionSync::viewerWindowDidBecomeKey(ManagedViewerWindow *controller)
{
    recordTabGroup(controller);
    if (m_manager)
        m_manager->syncWindowsMenuMembership();
}

void ViewerWindowSessionSync::viewerWindowWillClose(ManagedViewerWindow *controller)
{
    recordTabGroup(controller);
    const std::optional<QString> path = controller ? controller->currentFilePath() : std::nullopt;
    if (m_manager && path)
        m_manager->detach(controller, pathKey(*path));
}

void ViewerWindowSessionSync::viewerWindowDidRename(ManagedViewerWindow *controller, const QString &from,
                                                    const QString &to)
{
    if (!m_manager || !controller)
        return;
    m_manager->noteFileSwitched(controller, from, to);
    // A bookmarked file stays bookmarked under its new name; every window's
    // bookmark button follows.
    if (BookmarkStore *bookmarks = m_manager->bookmarks(); bookmarks && bookmarks->noteRenamed(from, to))
        m_manager->display().refreshAllWindows();
}

void ViewerWindowSessionSync::viewerWindowDidSwitchFile(ManagedViewerWindow *controller, const QString &from,
                                                        const QString &to)
{
    if (m_manager && controller)
        m_manager->noteFileSwitched(controller, from, to);
}

} // namespace tandro
