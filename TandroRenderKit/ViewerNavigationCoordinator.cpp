/*
 * Reacts to page load results and navigation requests for one renderer, held through a QPointer,
 * so events that arrive after it is gone are ignored and navigations then are cancelled. A
 * finished load applies zoom and then marks readiness; a failed one drops the zoom meant for it.
 */
#include "TandroRenderKit/ViewerNavigationCoordinator.h"

#include "TandroKit/Foundation/Logging.h"
#include "TandroRenderKit/DirectHTMLModeController.h"
#include "TandroRenderKit/ViewerRenderer.h"

namespace tandro {

void ViewerNavigationCoordinator::surfaceDidFinishLoad()
{
    ViewerRenderer *r = m_renderer;
    if (!r)
        return;
    DirectHTMLModeController &direct = r->directHTML();
    if (r->surface() && direct.isActive() && direct.pendingPageZoom()) {
        r->surface()->setZoom(*direct.pendingPageZoom());
        // Cleared once used, so a later load does not apply the same zoom again.
        direct.setPendingPageZoom(std::nullopt);
    }
    r->pageZoom().applyIfReady(true);
    r->readiness().markReady();
}

void ViewerNavigationCoordinator::surfaceDidFailLoad()
{
    ViewerRenderer *r = m_renderer;
    if (!r)
        return;
    DirectHTMLModeController &direct = r->directHTML();
    direct.setPendingPageZoom(std::nullopt);
    if (direct.isActive() && r->surface()) {
        // Returns without marking readiness here, because direct mode is being left instead.
        direct.exit(r->surface(), [] {});
        return;
    }
    r->readiness().markReady();
}

SurfaceNavigationDecision ViewerNavigationCoordinator::surfaceShouldNavigate(const SurfaceNavigationRequest &request)
{
    ViewerRenderer *r = m_renderer;
    if (!r) {
        renderDiagnostic(QStringLiteral("shouldNavigate を cancel (renderer が解放済み)"));
        return SurfaceNavigationDecision::cancel;
    }
    if (!r->surface()) {
        renderDiagnostic(QStringLiteral("shouldNavigate を cancel (surface が未設定)"));
        return SurfaceNavigationDecision::cancel;
    }
    if (request.kind == SurfaceNavigationRequest::Kind::reload) {
        // Without a delegate the reload is still cancelled, just not reported.
        if (ViewerRendererDelegate *d = r->delegate())
            d->rendererDidRequestReload(*r);
        return SurfaceNavigationDecision::cancel;
    }
    return r->directHTML().decidePolicy(r->surface(), request);
}

} // namespace tandro
