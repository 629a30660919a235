#pragma once

#include "TandroRenderKit/Renderer/RenderSurface.h"

#include <QPointer>

namespace tandro {

class NavigationHost;

// Opens the renderer's readiness gate when a page has loaded, falls back to
// the viewer page when a direct HTML load fails, and decides navigations:
// reloads go to the host and are cancelled, everything else is the direct
// HTML controller's decision.
class ViewerNavigationCoordinator final : public SurfaceNavigationObserver {
public:
    // `lifetime` is the host's object; once it is gone every call does nothing.
    ViewerNavigationCoordinator(NavigationHost &host, QObject *lifetime) : m_host(host), m_lifetime(lifetime) {}
    void surfaceDidFinishLoad() override;
    void surfaceDidFailLoad() override;
    SurfaceNavigationDecision surfaceShouldNavigate(const SurfaceNavigationRequest &request) override;

private:
    NavigationHost &m_host;
    QPointer<QObject> m_lifetime;
};

} // namespace tandro
