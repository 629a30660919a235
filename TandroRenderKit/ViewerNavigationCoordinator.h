#pragma once

#include "TandroRenderKit/RenderSurface.h"

#include <QPointer>

namespace tandro {

class ViewerRenderer;

// Opens the renderer's readiness gate when a page has loaded, falls back to
// the viewer page when a direct HTML load fails, and decides navigations:
// reloads go to the host and are cancelled, everything else is the direct
// HTML controller's decision.
class ViewerNavigationCoordinator final : public SurfaceNavigationObserver {
public:
    explicit ViewerNavigationCoordinator(ViewerRenderer *renderer) : m_renderer(renderer) {}
    void surfaceDidFinishLoad() override;
    void surfaceDidFailLoad() override;
    SurfaceNavigationDecision surfaceShouldNavigate(const SurfaceNavigationRequest &request) override;

private:
    QPointer<ViewerRenderer> m_renderer;
};

} // namespace tandro
