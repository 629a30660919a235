#pragma once

#include <QPointer>
#include <QWebEngineView>

namespace tandro {

class ViewerRenderer;

// The application's handle on a window's web view. Its references are weak,
// so a closed window's view and renderer are not kept alive by it.
class WebViewProxy {
public:
    QPointer<QWebEngineView> webView;
    bool isDirectHTMLMode = false;
    QPointer<ViewerRenderer> renderer;

    // On the next turn of the main loop, gives the view (as it is now) the
    // keyboard focus if it is still in a window.
    void focusSurface();
};

} // namespace tandro
