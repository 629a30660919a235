#pragma once

#include <QStringList>

class QWebEngineView;

namespace tandro {

class RenderSurface;
class WebKitSurfaceEventBridge;

namespace ViewerWebViewFactory {

// A web view on the render profile with the given start-up scripts (run at
// document creation, main frame only) and page-message names answered by
// `messageHandler`. Transparent, no context menu of the engine's own, no
// native zoom gestures.
QWebEngineView *makeWebView(const QStringList &startupScripts, const QStringList &messageHandlerNames,
                            WebKitSurfaceEventBridge *messageHandler);

} // namespace ViewerWebViewFactory
} // namespace tandro
