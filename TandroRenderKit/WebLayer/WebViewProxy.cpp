/*
 * Hands out the view and renderer through QPointers, which turn null once the object is deleted.
 */
#include "TandroRenderKit/WebLayer/WebViewProxy.h"

#include "TandroRenderKit/Renderer/ViewerRenderer.h"

#include <QTimer>

namespace tandro {

WebViewProxy::WebViewProxy(QObject *parent) : QObject(parent) {}

ViewerRenderer *WebViewProxy::renderer() const
{
    return m_renderer.data();
}

void WebViewProxy::setWebView(QWebEngineView *view, ViewerRenderer *renderer)
{
    m_view = view;
    m_renderer = renderer;
}

void WebViewProxy::focusSurface() const
{
    QPointer<QWebEngineView> view = m_view;
    if (!view)
        return;
    // With the view as context, Qt drops the call if the view is deleted first. A view without a
    // parent is its own window and gets no focus.
    QTimer::singleShot(0, view, [view] {
        if (view && view->window() && view->window() != view.data() && view->isVisible())
            view->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace tandro
