#pragma once

#include "TandroKit/Page/CsvNegativeStyle.h"
#include "TandroKit/Page/FindOptionsPreference.h"
#include "TandroKit/Page/HeadingJumpLevels.h"
#include "TandroKit/Page/RendererFeatures.h"

#include <QStringList>

#include <optional>

class QWebEngineView;

namespace tandro {

class RenderSurface;
class WebKitSurfaceEventBridge;

namespace ViewerWebViewFactory {

// What the start-up scripts and the handler list are built from.
struct Options {
    double initialPageZoom = 1.0;
    FindOptionsPreference *findOptionsPreference = nullptr;
    HeadingJumpLevels headingJumpLevels = HeadingJumpLevels::defaultLevels();
    std::optional<QString> codeFontFamily;
    std::optional<double> codeFontSizePoints;
    bool csvGrouping = true;
    CsvNegativeStyle csvNegativeStyle = CsvNegativeStyle::plain;
    RendererFeatures features = RendererFeatures::allEnabled();
};

// The fourteen start-up scripts, in order.
QStringList userScriptSources(const Options &options);
// The page-message names to register: the last four only with the
// interactive page.
QStringList messageHandlerNames(const RendererFeatures &features);

// A web view for the viewer page, configured from the options, with its
// page messages answered by `messageHandler`.
QWebEngineView *makeWebView(const Options &options, WebKitSurfaceEventBridge *messageHandler);

// A web view on the render profile with the given start-up scripts (run at
// document creation, main frame only) and page-message names. Transparent,
// without the engine's own context menu or zoom gestures.
QWebEngineView *makeWebView(const QStringList &startupScripts, const QStringList &messageHandlerNames,
                            WebKitSurfaceEventBridge *messageHandler);

// Loads the viewer page into the surface behind the remote-load block.
void loadViewerHTML(RenderSurface *surface);

} // namespace ViewerWebViewFactory
} // namespace tandro
