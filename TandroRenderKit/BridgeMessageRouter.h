#pragma once

#include "TandroRenderKit/ReferenceResolutionQueue.h"
#include "TandroRenderKit/RenderSurface.h"
#include "TandroRenderKit/ViewerNavigationCoordinator.h"

namespace tandro {

class ViewerRenderer;

// Validates each page message and turns it into a call on the renderer's
// delegate, a preference or the renderer. A body of the wrong shape, or a
// required key that is missing or of another kind, drops the message.
class BridgeMessageRouter final : public SurfaceBridgeMessageObserver {
public:
    explicit BridgeMessageRouter(ViewerRenderer &renderer) : m_renderer(renderer) {}
    void surfaceDidReceiveBridgeMessage(const QString &name, const QVariant &body) override;

private:
    ViewerRenderer &m_renderer;
};

} // namespace tandro
