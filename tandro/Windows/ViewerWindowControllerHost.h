#pragma once

#include <QObject>
#include <QRect>
#include <QString>

namespace tandro {

class ManagedViewerWindow;
class ViewerWindowManager;

// Where a viewer window reports its life: the session's bookkeeping (open
// files, recent documents, window frames, tab groups) and the manager's
// registry. Controllers hold it weakly. Main thread only.
class ViewerWindowControllerHost : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The manager the window belongs to; none once it is gone.
    virtual ViewerWindowManager *windowManager() const = 0;

    // The manager opened a new window for `path`.
    virtual void noteOpened(const QString &path, ManagedViewerWindow *controller) = 0;
    virtual void viewerWindowWillClose(ManagedViewerWindow *controller) = 0;
    // The user finished moving or resizing the window, outside full screen.
    virtual void viewerWindowDidAdjustFrame(ManagedViewerWindow *controller, const QRect &frame) = 0;
    virtual void viewerWindowDidBecomeKey(ManagedViewerWindow *controller) = 0;
    virtual void viewerWindowDidRename(ManagedViewerWindow *controller, const QString &from, const QString &to) = 0;
    virtual void viewerWindowDidSwitchFile(ManagedViewerWindow *controller, const QString &from, const QString &to) = 0;
};

} // namespace tandro
