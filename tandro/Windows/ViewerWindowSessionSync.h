#pragma once

#include "tandro/Windows/ViewerWindowControllerDelegate.h"

#include <QPointer>

namespace tandro {

class RecentDocumentsStore;
class SessionStore;
class WindowFrameStore;

// What the window sync writes; a store left out is not kept.
struct SessionSyncStores {
    WindowFrameStore *frames = nullptr;
    SessionStore *session = nullptr;
    RecentDocumentsStore *recentDocuments = nullptr;
};

// Every viewer window's delegate: keeps the manager's registry (a window
// moves to its new file's key after a switch or a rename, and leaves it when
// it closes), the windows menu, the session's open and active files, the
// recent documents, the frame the user last gave a window of each kind, the
// tab group of a window's repository, and bookmarks through renames. Slide
// windows take no part in the session and the recent documents. Main thread
// only.
class ViewerWindowSessionSync final : public ViewerWindowControllerDelegate {
    Q_OBJECT

public:
    using Stores = SessionSyncStores;

    explicit ViewerWindowSessionSync(ViewerWindowManager *manager, Stores stores = {});

    ViewerWindowManager *windowManager() const override { return m_manager; }
    void noteOpened(const QString &path, ManagedViewerWindow *controller) override;
    void viewerWindowWillClose(ManagedViewerWindow *controller) override;
    void viewerWindowDidAdjustFrame(ManagedViewerWindow *controller, const QRect &frame) override;
    void viewerWindowDidBecomeKey(ManagedViewerWindow *controller) override;
    void viewerWindowDidRename(ManagedViewerWindow *controller, const QString &from, const QString &to) override;
    void viewerWindowDidSwitchFile(ManagedViewerWindow *controller, const QString &from, const QString &to) override;

private:
    void recordTabGroup(ManagedViewerWindow *controller);
    // The session forgets the file unless a viewer window still shows it.
    void noteClosedUnlessShown(const QString &path);
    void noteRestoredAsRecent();

    QPointer<ViewerWindowManager> m_manager;
    Stores m_stores;
    // Files of a session being restored, noted as recent in one go once it
    // is back rather than one write each.
    QStringList m_restoredFiles;
};

} // namespace tandro
