#include "TandroRenderKit/WebLayer/WebViewProxy.h"

#include <QTimer>

namespace tandro {

void WebViewProxy::focusSurface()
{
    QPointer<QWebEngineView> view = webView;
    if (!view)
        return;
    QTimer::singleShot(0, view, [view] {
        if (view && view->window() && view->window() != view.data() && view->isVisible())
            view->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace tandro
