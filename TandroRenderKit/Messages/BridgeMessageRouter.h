#pragma once

#include "TandroRenderKit/Messages/ReferenceResolutionQueue.h"
#include "TandroRenderKit/Messages/ViewerNavigationCoordinator.h"
#include "TandroRenderKit/Renderer/RenderSurface.h"

namespace tandro {

class BridgeMessageHost;

// Validates each page message and turns it into a report to the renderer's
// owner, a preference or a call on the renderer (through BridgeMessageHost).
// A body of the wrong shape, or a required key that is missing or of another
// kind, drops the message.
class BridgeMessageRouter final : public SurfaceBridgeMessageObserver {
public:
    explicit BridgeMessageRouter(BridgeMessageHost &host) : m_host(host) {}
    void surfaceDidReceiveBridgeMessage(const QString &name, const QVariant &body) override;

private:
    BridgeMessageHost &m_host;
};

} // namespace tandro
