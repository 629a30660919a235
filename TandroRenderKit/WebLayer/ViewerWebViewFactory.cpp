/*
 * Builds the web view for the viewer page and starts that page loading. Options are turned into
 * start-up script sources and message names, which are installed on a new page before the view
 * gets it, so they are in place ahead of the first document. Making a view loads nothing; loading
 * is a separate call on the surface that holds the view, and it goes through that surface's
 * remote-load policy. The view also watches for its input widget in order to filter zoom gestures
 * there.
 */
#include "TandroRenderKit/WebLayer/ViewerWebViewFactory.h"

#include "TandroKit/Foundation/Logging.h"
#include "TandroKit/Foundation/TandroKitResources.h"
#include "TandroKit/Page/ViewerBridge.h"
#include "TandroKit/Page/ViewerBridgeMessage.h"
#include "TandroKit/Page/ViewerCsvBridge.h"
#include "TandroKit/Page/ViewerFindBridge.h"
#include "TandroKit/Page/ViewerJumpBridge.h"
#include "TandroRenderKit/Renderer/RenderSurface.h"
#include "TandroRenderKit/WebLayer/ViewerWebPage.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>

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
            // Returning true ends the event here, so the widget never sees it; other native
            // gestures, such as swipes and rotations, pass on.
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
            // Child events come many times for one input widget, so the property marks a widget
            // that already has its filter. A replacement widget carries no mark and gets a filter
            // of its own.
            if (QWidget *proxy = focusProxy(); proxy && !proxy->property("tandroZoomFiltered").toBool()) {
                // The widget is the filter's parent, so the two are deleted together.
                proxy->installEventFilter(new NativeZoomFilter(proxy));
                proxy->setProperty("tandroZoomFiltered", true);
            }
        }
        return QWebEngineView::event(e);
    }
};
} // namespace

// The view is returned without a parent, so the caller owns it until it is put into a window or
// handed on.
QWebEngineView *ViewerWebViewFactory::makeWebView(const QStringList &startupScripts,
                                                  const QStringList &messageHandlerNames,
                                                  WebKitSurfaceEventBridge *messageHandler)
{
    auto *view = new ViewerWebView();
    // The view is the page's parent and deletes it; setPage alone would not pass ownership.
    auto *page = new ViewerWebPage(view);
    page->installStartupScripts(startupScripts, messageHandlerNames);
    page->setMessageHandler(messageHandler);
    view->setPage(page);
    view->setContextMenuPolicy(Qt::PreventContextMenu);
    view->setAttribute(Qt::WA_TranslucentBackground);
    view->setStyleSheet(QStringLiteral("background: transparent"));
    return view;
}

// Values are baked into the script text at this call, so a later change of a preference or of the
// application font does not alter scripts already installed.
QStringList ViewerWebViewFactory::userScriptSources(const Options &options)
{
    // Without a preference object the find options keep their own defaults.
    ViewerFindBridge::FindOptions find;
    if (options.findOptionsPreference) {
        find.caseSensitive = options.findOptionsPreference->caseSensitive();
        find.wholeWord = options.findOptionsPreference->wholeWord();
        find.useRegex = options.findOptionsPreference->useRegex();
    }
    const bool interactive = options.features.interactivePage;
    return {
        ViewerBridge::initialZoomScript(options.initialPageZoom),
        ViewerBridge::systemFontSizeScript(QGuiApplication::font().pointSizeF()),
        ViewerBridge::monoFontFamilyScript(options.codeFontFamily),
        ViewerBridge::codeFontSizeScript(options.codeFontSizePoints),
        ViewerCsvBridge::csvNumberGroupingScript(options.csvGrouping),
        ViewerCsvBridge::csvNegativeStyleScript(options.csvNegativeStyle),
        ViewerFindBridge::initialFindOptionsScript(find),
        ViewerJumpBridge::initialJumpLevelsScript(options.headingJumpLevels),
        ViewerBridge::stringsScript(),
        ViewerBridge::hostFeaturesScript(interactive, interactive, interactive),
        ViewerBridge::diagramPreloadScript(interactive),
    };
}

QStringList ViewerWebViewFactory::messageHandlerNames(const RendererFeatures &features)
{
    return ViewerBridgeMessages::handlerNames(features.interactivePage);
}

QWebEngineView *ViewerWebViewFactory::makeWebView(const Options &options, WebKitSurfaceEventBridge *messageHandler)
{
    return makeWebView(userScriptSources(options), messageHandlerNames(options.features), messageHandler);
}

void ViewerWebViewFactory::loadViewerHTML(RenderSurface *surface)
{
    const QString page = TandroKitResources::viewerPagePath();
    // With no page file nothing is loaded: the surface stays as it was and only the diagnostic
    // tells of it.
    if (page.isEmpty() || !QFileInfo::exists(page)) {
        renderDiagnostic(QStringLiteral("loadViewerHTML: viewer.html is not in the bundle (%1)")
                             .arg(TandroKitResources::directory()));
        return;
    }
    const QString folder = QFileInfo(page).path();
    // Shared because the callback is copied into a std::function and may outlive this call.
    // Elapsed nanoseconds are divided by 1e6, so 1500000 is logged as 1.500 ms.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    // The load sits inside the callback so that a surface which refuses the policy never reaches
    // it. The surface is captured as a plain pointer and must be alive when the callback runs.
    surface->applyRemoteLoadPolicy([surface, page, folder, started] {
        renderDiagnostic(
            QStringLiteral("remote-load policy in place (%1 ms)").arg(started->nsecsElapsed() / 1e6, 0, 'f', 3));
        surface->loadLocalFile(page, folder);
    });
}

} // namespace tandro
