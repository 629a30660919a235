#pragma once

#include <QObject>
#include <QPointer>
#include <QWebEngineView>

namespace tandro {

class ViewerRenderer;

// A window's weak handle on its web view and the renderer that drives it,
// shared by the surface commands so that none of them keeps the view alive.
// Empty until the page is made; users do nothing while it is empty. Held by
// its owner in a unique_ptr, as PDFViewProxy is; others keep a QPointer.
class WebViewProxy : public QObject {
    Q_OBJECT

public:
    explicit WebViewProxy(QObject *parent = nullptr);

    QWebEngineView *webView() const { return m_view.data(); }
    ViewerRenderer *renderer() const;
    void setWebView(QWebEngineView *view, ViewerRenderer *renderer);

    // Whether the page shows an HTML document itself (no viewer page
    // features), as the renderer last reported.
    bool isDirectHTMLMode() const { return m_isDirectHTMLMode; }
    void setDirectHTMLMode(bool active) { m_isDirectHTMLMode = active; }

    // On the next turn of the main loop, gives the view (as it is now) the
    // keyboard focus if it is still in a window.
    void focusSurface() const;

private:
    QPointer<QWebEngineView> m_view;
    QPointer<ViewerRenderer> m_renderer;
    bool m_isDirectHTMLMode = false;
};

} // namespace tandro
