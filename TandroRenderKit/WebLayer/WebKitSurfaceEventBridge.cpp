/*
 * Passes web page events on to the renderer's observers. Each call locks its weak observer just
 * for that call, so the observer cannot be destroyed while it handles the event. Load events are
 * logged before the lock and so leave a diagnostic line even when nobody is left to hear them.
 * Both kinds of load failure reach the observer as the same call, and the log alone tells them
 * apart.
 */
#include "TandroRenderKit/WebLayer/WebKitSurfaceEventBridge.h"

#include "TandroKit/Foundation/Logging.h"

namespace tandro {

WebKitSurfaceEventBridge::WebKitSurfaceEventBridge(std::weak_ptr<SurfaceNavigationObserver> navigation,
                                                   std::weak_ptr<SurfaceBridgeMessageObserver> bridge, QObject *parent)
    : QObject(parent), m_navigation(std::move(navigation)), m_bridge(std::move(bridge))
{}

void WebKitSurfaceEventBridge::didFinish(quint32 surfaceNumber)
{
    renderDiagnostic(QStringLiteral("surface %1: didFinish").arg(surfaceNumber));
    if (auto navigation = m_navigation.lock())
        navigation->surfaceDidFinishLoad();
}

void WebKitSurfaceEventBridge::didFailProvisional(quint32 surfaceNumber, const QString &error)
{
    // The error goes in last, so a %1 or %2 inside its text is not taken for a placeholder.
    renderDiagnostic(QStringLiteral("surface %1: didFailProvisional (%2)").arg(surfaceNumber).arg(error));
    if (auto navigation = m_navigation.lock())
        navigation->surfaceDidFailLoad();
}

void WebKitSurfaceEventBridge::didFail(quint32 surfaceNumber, const QString &error)
{
    renderDiagnostic(QStringLiteral("surface %1: didFail (%2)").arg(surfaceNumber).arg(error));
    if (auto navigation = m_navigation.lock())
        navigation->surfaceDidFailLoad();
}

// Goes to the diagnostic log alone; neither observer is told.
void WebKitSurfaceEventBridge::didTerminate(quint32 surfaceNumber)
{
    renderDiagnostic(QStringLiteral("surface %1: webContentProcessDidTerminate").arg(surfaceNumber));
}

SurfaceNavigationDecision WebKitSurfaceEventBridge::decidePolicy(const SurfaceNavigationRequest &request)
{
    auto navigation = m_navigation.lock();
    if (!navigation) {
        renderDiagnostic(QStringLiteral("surface: navigation cancelled (its observer is gone)"));
        return SurfaceNavigationDecision::cancel;
    }
    return navigation->surfaceShouldNavigate(request);
}

void WebKitSurfaceEventBridge::didReceiveMessage(const QString &name, const QVariant &body)
{
    if (auto bridge = m_bridge.lock())
        bridge->surfaceDidReceiveBridgeMessage(name, body);
}

} // namespace tandro
