#pragma once

#include "TandroRenderKit/Renderer/RenderSurface.h"

#include <QObject>

#include <memory>

namespace tandro {

// Turns the web page's navigation and message callbacks into calls on the
// renderer's observers (wraps QWebEnginePage signals and overrides here).
// Holds both observers weakly: whatever has gone away is skipped, navigation
// questions are then cancelled and messages dropped.
class WebKitSurfaceEventBridge : public QObject {
    Q_OBJECT
public:
    WebKitSurfaceEventBridge(std::weak_ptr<SurfaceNavigationObserver> navigation,
                             std::weak_ptr<SurfaceBridgeMessageObserver> bridge, QObject *parent = nullptr);

    // `surfaceNumber` identifies the web view in diagnostic lines.
    void didFinish(quint32 surfaceNumber);
    void didFailProvisional(quint32 surfaceNumber, const QString &error);
    void didFail(quint32 surfaceNumber, const QString &error);
    void didTerminate(quint32 surfaceNumber);
    SurfaceNavigationDecision decidePolicy(const SurfaceNavigationRequest &request);
    void didReceiveMessage(const QString &name, const QVariant &body);

private:
    std::weak_ptr<SurfaceNavigationObserver> m_navigation;
    std::weak_ptr<SurfaceBridgeMessageObserver> m_bridge;
};

} // namespace tandro
