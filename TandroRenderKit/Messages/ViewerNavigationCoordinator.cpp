/*
 * Reacts to the surface's load and navigation events, sharing the pending zoom and active flag
 * with the direct HTML controller. A finished load uses up the pending zoom, a failed one discards
 * it, and both lead on to the host or back to the viewer page.
 */
#include "TandroRenderKit/Messages/ViewerNavigationCoordinator.h"

#include "TandroKit/Foundation/Logging.h"
#include "TandroRenderKit/DirectHTML/DirectHTMLModeController.h"
#include "TandroRenderKit/Renderer/ViewerRendererHosts.h"

namespace tandro {

void ViewerNavigationCoordinator::surfaceDidFinishLoad()
{
    if (!m_lifetime)
        return;
    DirectHTMLModeController &direct = m_host.directHTML();
    if (m_host.surface() && direct.isActive() && direct.pendingPageZoom()) {
        m_host.surface()->setZoom(*direct.pendingPageZoom());
        // Cleared once used, so a later load does not set an old zoom again.
        direct.setPendingPageZoom(std::nullopt);
    }
    m_host.pageDidLoad();
}

void ViewerNavigationCoordinator::surfaceDidFailLoad()
{
    if (!m_lifetime)
        return;
    DirectHTMLModeController &direct = m_host.directHTML();
    direct.setPendingPageZoom(std::nullopt);
    if (direct.isActive() && m_host.surface()) {
        // The viewer page load started here reports its own end, so the gate is not opened yet.
        direct.exit(m_host.surface(), [] {});
        return;
    }
    // Opened despite the failure, so that waiting work is not held up.
    m_host.markPageReady();
}

SurfaceNavigationDecision ViewerNavigationCoordinator::surfaceShouldNavigate(const SurfaceNavigationRequest &request)
{
    if (!m_lifetime) {
        renderDiagnostic(QStringLiteral("navigation cancelled: the renderer is gone"));
        return SurfaceNavigationDecision::cancel;
    }
    if (!m_host.surface()) {
        renderDiagnostic(QStringLiteral("navigation cancelled: no surface yet"));
        return SurfaceNavigationDecision::cancel;
    }
    if (request.kind == SurfaceNavigationRequest::Kind::reload) {
        m_host.reportReloadRequest();
        return SurfaceNavigationDecision::cancel;
    }
    return m_host.directHTML().decidePolicy(m_host.surface(), request);
}

} // namespace tandro
