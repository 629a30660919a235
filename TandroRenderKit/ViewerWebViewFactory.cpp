#include "TandroRenderKit/ViewerWebViewFactory.h"

#include "TandroRenderKit/ViewerWebPage.h"

#include <QEvent>
#include <QNativeGestureEvent>
#include <QWebEngineView>
#include <QWheelEvent>

namespace tandro {

namespace {
// Swallows the engine's own zoom gestures (Ctrl+wheel, pinch) on the view's
// input widget: the viewer page zooms itself and reports it.
class NativeZoomFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::NativeGesture) {
            auto *gesture = static_cast<QNativeGestureEvent *>(event);
            if (gesture->gestureType() == Qt::ZoomNativeGesture || gesture->gestureType() == Qt::SmartZoomNativeGesture)
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

class ViewerWebView final : public QWebEngineView {
public:
    using QWebEngineView::QWebEngineView;

protected:
    bool event(QEvent *e) override
    {
        // The engine's input widget appears as a child once the page has a
        // renderer: filter it as soon as it exists.
        if (e->type() == QEvent::ChildPolished || e->type() == QEvent::ChildAdded) {
            if (QWidget *proxy = focusProxy(); proxy && !proxy->property("tandroZoomFiltered").toBool()) {
                proxy->installEventFilter(new NativeZoomFilter(proxy));
                proxy->setProperty("tandroZoomFiltered", true);
            }
        }
        return QWebEngineView::event(e);
    }
};
} // namespace

QWebEngineView *ViewerWebViewFactory::makeWebView(const QStringList &startupScripts,
                                                  const QStringList &messageHandlerNames,
                                                  WebKitSurfaceEventBridge *messageHandler)
{
    auto *view = new ViewerWebView();
    auto *page = new ViewerWebPage(view);
    page->installStartupScripts(startupScripts, messageHandlerNames);
    page->setMessageHandler(messageHandler);
    view->setPage(page);
    view->setContextMenuPolicy(Qt::PreventContextMenu);
    view->setAttribute(Qt::WA_TranslucentBackground);
    view->setStyleSheet(QStringLiteral("background: transparent"));
    return view;
}

} // namespace tandro
