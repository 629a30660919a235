#pragma once

#include "tandro/Windows/ViewerWindowControllerHost.h"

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

// Every viewer window's host, and the one writer of the session: keeps
// the manager's registry (a window moves to its new file's key after a
// switch or a rename, and leaves it when it closes), the windows menu, the
// session's open and active files, the recent documents, the frame the user
// last gave a window of each kind, the repository of each new viewer window
// and its tab group, and bookmarks through renames. The application asks it
// to save the session and to end it; the restorer, to forget a file that is
// gone. Slide windows take no part in the session and the recent documents.
// Main thread only.
class ViewerWindowSessionSync : public ViewerWindowControllerHost {
    Q_OBJECT

public:
    using Stores = SessionSyncStores;

    explicit ViewerWindowSessionSync(ViewerWindowManager *manager, Stores stores = {});

    // Writes what the session keeps of the windows open now: the front
    // window's file as the active one (a slide window or a blank tab in front
    // leaves it as it was), every repository window's tab group, and the
    // layout of the tab windows.
    void saveSession();
    // Saves the session, then freezes it: windows closing afterwards change
    // nothing in it.
    void endSession();
    // A file of the saved session that is gone leaves it, unless frozen.
    void forgetMissingFile(const QString &path);
    // A window opened or closed: the layout is saved on the next turn (one
    // save for many), so that a crash restores what was open. Not while a
    // session is being restored, nor once frozen.
    void noteWindowsChanged();
    // The restorer's mark: set before a restore loads documents, cleared
    // once its window in front is drawn (`SessionStore::setRestoreUnderway`).
    void noteRestoreUnderway(bool underway);
    // The restorer put the windows back: their files are noted as recent in
    // one go, and their layout is saved.
    void noteRestoreFinished();

    ViewerWindowManager *windowManager() const override { return m_manager; }
    // Also notes the repository of a new viewer window's file.
    void noteOpened(const QString &path, ManagedViewerWindow *controller) override;
    void viewerWindowWillClose(ManagedViewerWindow *controller) override;
    void viewerWindowDidAdjustFrame(ManagedViewerWindow *controller, const QRect &frame) override;
    void viewerWindowDidBecomeKey(ManagedViewerWindow *controller) override;
    void viewerWindowDidRename(ManagedViewerWindow *controller, const QString &from, const QString &to) override;
    void viewerWindowDidSwitchFile(ManagedViewerWindow *controller, const QString &from, const QString &to) override;

private:
    // A viewer window shows `path`: the session and the recent documents.
    void noteShown(const QString &path, ManagedViewerWindow *controller);
    void recordTabGroup(ManagedViewerWindow *controller);
    // The session forgets the file unless a viewer window still shows it.
    void noteClosedUnlessShown(const QString &path);
    // The session's open files become those the viewer windows show.
    void noteShownFiles();
    void noteRestoredAsRecent();
    void saveLayoutIfLive();

    QPointer<ViewerWindowManager> m_manager;
    Stores m_stores;
    // Files of a session being restored, noted as recent in one go once it
    // is back rather than one write each.
    QStringList m_restoredFiles;
    bool m_layoutSaveScheduled = false;
};

} // namespace tandro
