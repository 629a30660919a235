#pragma once

#include "tandro/Windows/ViewerWindowControllerDelegate.h"

#include <QPointer>

namespace tandro {

class WindowFrameStore;

// The windows' delegate as far as the windows themselves need it: the
// manager's registry (a window moves to its new file's key after a switch or
// a rename, and leaves it when it closes), the windows menu, and the frame
// the user last gave a window of each kind, and the tab group of a window's
// repository when the window comes to the front or closes. The session's own
// bookkeeping (open files, recent documents) joins it later.
class ViewerWindowSessionSync final : public ViewerWindowControllerDelegate {
    Q_OBJECT

public:
    explicit ViewerWindowSessionSync(ViewerWindowManager *manager, WindowFrameStore *frames = nullptr);

    ViewerWindowManager *windowManager() const override { return m_manager; }
    void noteOpened(const QString &, ManagedViewerWindow *) override {}
    void viewerWindowWillClose(ManagedViewerWindow *controller) override;
    void viewerWindowDidAdjustFrame(ManagedViewerWindow *controller, const QRect &frame) override;
    void viewerWindowDidBecomeKey(ManagedViewerWindow *controller) override;
    void viewerWindowDidRename(ManagedViewerWindow *controller, const QString &from, const QString &to) override;
    void viewerWindowDidSwitchFile(ManagedViewerWindow *controller, const QString &from, const QString &to) override;

private:
    void recordTabGroup(ManagedViewerWindow *controller);

    QPointer<ViewerWindowManager> m_manager;
    WindowFrameStore *m_frames;
};

} // namespace tandro
