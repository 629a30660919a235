/*
 * Drives one web view on behalf of a renderer: making it, running scripts, loading, zooming and
 * printing. The view can pass to a window and be destroyed there while the surface lives on, so
 * methods check for the view or its page first and otherwise fail, do nothing or return a
 * fallback. Both kinds of load ask the scheme handler for a host that grants reading a folder,
 * record that host on the page and then load an address under it. Printing waits for the page to
 * be fully drawn, then reports through a one-time signal connection.
 */
#include "TandroRenderKit/WebLayer/WebKitRenderSurface.h"

#include "TandroKit/Foundation/Logging.h"
#include "TandroKit/Foundation/TandroKitResources.h"
#include "TandroRenderKit/Process/WebEngineProcess.h"
#include "TandroRenderKit/Renderer/ViewerRenderer.h"
#include "TandroRenderKit/Safety/RemoteLoadBlocker.h"
#include "TandroRenderKit/Safety/RenderScheme.h"
#include "TandroRenderKit/WebLayer/ViewerWebPage.h"
#include "TandroRenderKit/WebLayer/ViewerWebViewFactory.h"
#include "TandroRenderKit/WebLayer/WebKitSurfaceEventBridge.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QList>
#include <QPrinter>
#include <QWebEngineSettings>

namespace tandro {

namespace {
void tellAppearance(QWebEngineView *view)
{
    // The application's palette, not the view's: a window may pin roles of
    // its own (the canvas colour) that say nothing about the desktop.
    if (auto *page = qobject_cast<ViewerWebPage *>(view->page()))
        page->setAppearance(isDarkPalette(QGuiApplication::palette()) ? ViewerBridge::Appearance::dark
                                                                      : ViewerBridge::Appearance::light);
}

// Tells the pages that follow the palette when it changes. The application
// object hears of every change at once; a view inside a window hears of it
// only when its own palette changes, which a style sheet can prevent. One
// watch for the process, so the application's event filter costs one
// comparison per event however many views there are.
class ApplicationPaletteWatch final : public QObject {
public:
    // The first call creates the watch as a child of the application object. The static pointer is
    // weak, so it turns null when that application is destroyed and a later one gets a fresh
    // watch.
    static void follow(QWebEngineView *view)
    {
        static QPointer<ApplicationPaletteWatch> watch;
        if (!watch) {
            watch = new ApplicationPaletteWatch(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(watch);
        }
        // A view that follows twice is listed once, so it is told once per change.
        if (!watch->m_views.contains(view))
            watch->m_views.append(view);
        // Told at once as well, since the filter speaks only at the next palette change.
        tellAppearance(view);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A filter on the application object sees events bound for other objects too; without the
        // check on the receiver, one palette change could run the loop many times.
        if (event->type() == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance()) {
            // Destroyed views leave null entries behind; they must go before the loop, because
            // tellAppearance uses the view unchecked.
            m_views.removeAll(nullptr);
            for (const QPointer<QWebEngineView> &view : std::as_const(m_views))
                tellAppearance(view);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    using QObject::QObject;
    // Weak pointers: being listed does not keep a view alive.
    QList<QPointer<QWebEngineView>> m_views;
};
} // namespace

// Both members start on the same view: m_ownedView decides who deletes it, m_webView is the one
// used to reach it.
WebKitRenderSurface::WebKitRenderSurface(QWebEngineView *webView) : m_ownedView(webView), m_webView(webView) {}

// The returned pointer is not owning: the renderer takes the surface, and the pointer is good only
// as long as the surface is kept there.
WebKitRenderSurface *WebKitRenderSurface::make(ViewerRenderer &renderer, const WebPageStart &start)
{
    const ViewerWebViewFactory::Options options{.initialPageZoom = start.initialZoom,
                                                .findOptionsPreference = start.findOptionsPreference,
                                                .headingJumpLevels = start.headingJumpLevels,
                                                .codeFontFamily = start.codeFontFamily,
                                                .codeFontSizePoints = start.codeFontSizePoints,
                                                .csvGrouping = start.csvGrouping,
                                                .csvNegativeStyle = start.csvNegativeStyle,
                                                .features = renderer.rendererFeatures()};
    WebKitSurfaceEventBridge &bridge = renderer.surfaceEventBridge();
    QWebEngineView *view = ViewerWebViewFactory::makeWebView(options, &bridge);
    auto owned = std::make_unique<WebKitRenderSurface>(view);
    // Taken before the move below, which leaves the unique pointer empty.
    WebKitRenderSurface *surface = owned.get();
    renderer.adopt(std::move(owned), start.initialZoom, start.findOptionsPreference);
    // Set before the load starts, so that the first navigation already finds the bridge.
    surface->page()->setEventBridge(&bridge);
    ViewerWebViewFactory::loadViewerHTML(surface);
    return surface;
}

WebKitRenderSurface::~WebKitRenderSurface()
{
    // A view nobody adopted goes with its surface.
    releaseAdoptedView();
}

// Gives up ownership without deleting when the view has a parent, which will delete it, or is
// already gone; keeping the pointer would mean a second delete. A view with no parent stays owned,
// so the destructor deletes it.
void WebKitRenderSurface::releaseAdoptedView()
{
    if (!m_webView || m_webView->parent())
        (void)m_ownedView.release();
}

// Hands ownership to the caller, or returns null if the view has a parent, is gone or was taken
// before. The surface still reaches the view through m_webView afterwards.
std::unique_ptr<QWebEngineView> WebKitRenderSurface::takeWebView()
{
    releaseAdoptedView();
    return std::move(m_ownedView);
}

// Null when the view is gone or shows a page of another class, so every caller has to check.
ViewerWebPage *WebKitRenderSurface::page() const
{
    return m_webView ? qobject_cast<ViewerWebPage *>(m_webView->page()) : nullptr;
}

void WebKitRenderSurface::followApplicationPalette()
{
    if (m_webView && QCoreApplication::instance())
        ApplicationPaletteWatch::follow(m_webView);
}

void WebKitRenderSurface::evaluateScript(const QString &script, ScriptCompletion completion)
{
    if (ViewerWebPage *p = page()) {
        p->evaluateScript(script, std::move(completion));
    } else if (completion) {
        // Here the completion runs before this method returns, so callers must not count on it
        // coming later.
        completion(QStringLiteral("the web view is gone"));
    }
}

void WebKitRenderSurface::callScript(const QString &script, ScriptCallCompletion completion)
{
    if (ViewerWebPage *p = page()) {
        p->callScript(script, std::move(completion));
    } else if (completion) {
        completion(ScriptCallResult{{}, QStringLiteral("the web view is gone")});
    }
}

void WebKitRenderSurface::loadLocalFile(const QString &filePath, const QString &readAccessFolder)
{
    ViewerWebPage *p = page();
    RenderSchemeHandler *handler = RemoteLoadBlocker::schemeHandler();
    if (!p || !handler)
        return;
    // Only the file name is logged, not the folder it lies in.
    renderDiagnostic(
        QStringLiteral("surface %1: loadFileURL %2").arg(p->surfaceNumber()).arg(QFileInfo(filePath).fileName()));
    // Every view of the viewer page loads it from one host, so that with the
    // engine's process per site they share one renderer process.
    const bool viewerPage = QFileInfo(readAccessFolder).canonicalFilePath() ==
                            QFileInfo(TandroKitResources::viewerDirectory()).canonicalFilePath();
    const QString host = viewerPage ? handler->sharedGrant(readAccessFolder) : handler->grant(readAccessFolder);
    // Recorded before the load, so the page knows its document's host by the time loading begins.
    p->setCurrentGrant(host);
    p->load(RenderSchemeHandler::urlFor(host, QFileInfo(filePath).absoluteFilePath()));
}

void WebKitRenderSurface::loadHTML(const QByteArray &data, const QString &mimeType, const QString &encoding,
                                   const QString &baseFilePath)
{
    ViewerWebPage *p = page();
    RenderSchemeHandler *handler = RemoteLoadBlocker::schemeHandler();
    if (!p || !handler)
        return;
    // Served through the scheme rather than setContent, which refuses more
    // than 2 MB; the document may read its own folder tree as a file would.
    QByteArray mime = mimeType.toLatin1();
    // For example, text/html with utf-8 becomes "text/html; charset=utf-8"; an empty encoding
    // leaves the type as it is.
    if (!encoding.isEmpty())
        mime += "; charset=" + encoding.toLatin1();
    // The base path gives both the folder to grant and the document's address: /a/b/c.html grants
    // /a/b and the data is served as /a/b/c.html, so relative links resolve against /a/b.
    const QFileInfo base(baseFilePath);
    const QString host = handler->grant(base.absolutePath(), base.absoluteFilePath(), data, mime);
    p->setCurrentGrant(host);
    p->load(RenderSchemeHandler::urlFor(host, base.absoluteFilePath()));
}

double WebKitRenderSurface::zoom() const
{
    return m_webView ? m_webView->zoomFactor() : 1.0;
}

void WebKitRenderSurface::setZoom(double zoom)
{
    if (m_webView)
        m_webView->setZoomFactor(zoom);
}

// Empty before anything is loaded or once the view is gone. Otherwise the scheme address is turned
// back into a file address, so callers do not see the grant host.
std::optional<QUrl> WebKitRenderSurface::currentURL() const
{
    if (!m_webView)
        return std::nullopt;
    const QUrl url = m_webView->url();
    if (url.isEmpty())
        return std::nullopt;
    const RenderSchemeHandler *handler = RemoteLoadBlocker::schemeHandler();
    return handler ? handler->fileURLFor(url) : url;
}

bool WebKitRenderSurface::isContentJavaScriptEnabled() const
{
    ViewerWebPage *p = page();
    return p && p->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled);
}

void WebKitRenderSurface::setContentJavaScriptEnabled(bool enabled)
{
    if (ViewerWebPage *p = page())
        p->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, enabled);
}

// On refusal the callback is dropped and only a warning is logged, so whatever must not happen
// without the block belongs inside it. On success it runs before this method returns.
void WebKitRenderSurface::applyRemoteLoadPolicy(std::function<void()> then)
{
    // The block lives on the page's profile from the moment the profile
    // exists; a page on any other profile is never loaded.
    ViewerWebPage *p = page();
    if (!p || p->profile() != RemoteLoadBlocker::profile()) {
        qCWarning(lcRender) << "refusing to load a page without the remote-load block";
        return;
    }
    if (then)
        then();
}

void WebKitRenderSurface::removeMessageHandlers(const QStringList &names)
{
    if (ViewerWebPage *p = page())
        p->removeMessageHandlers(names);
}

void WebKitRenderSurface::setDocumentOwnsCanvas(bool owns)
{
    // White is the canvas a document expects when it sets no background; transparent lets what
    // lies behind the view show through.
    if (ViewerWebPage *p = page())
        p->setBackgroundColor(owns ? QColor(Qt::white) : QColor(Qt::transparent));
}

// The printer is not owned here and must stay valid until the print has finished, because the
// engine prints asynchronously.
void WebKitRenderSurface::print(QPrinter *printer, std::function<void(bool)> done)
{
    ViewerWebPage *p = page();
    if (!m_webView || !p) {
        if (done)
            done(false);
        return;
    }
    QPointer<QWebEngineView> view = m_webView;
    p->whenDrawnWhole(kPrintWaitMs, [view, printer, done] {
        // The view can be destroyed during the wait, hence the weak pointer and this second check.
        if (!view) {
            if (done)
                done(false);
            return;
        }
        // The slot has to disconnect itself, but its handle exists only once connect has returned;
        // the shared holder is filled in afterwards and read when the signal comes. Without the
        // disconnect, a later print would call this done again.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(view, &QWebEngineView::printFinished, view, [connection, done](bool ok) {
            QObject::disconnect(*connection);
            if (done)
                done(ok);
        });
        // Started only after connecting, so the finish signal cannot be missed.
        view->print(printer);
    });
}

void WebKitRenderSurface::printToPdf(const QString &filePath, std::function<void(bool)> done)
{
    ViewerWebPage *p = page();
    if (!p) {
        if (done)
            done(false);
        return;
    }
    QPointer<ViewerWebPage> target = p;
    p->whenDrawnWhole(kPrintWaitMs, [target, filePath, done] {
        if (!target) {
            if (done)
                done(false);
            return;
        }
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(target, &QWebEnginePage::pdfPrintingFinished, target,
                                       [connection, done, filePath](const QString &path, bool ok) {
                                           // The signal belongs to the page, not to one job, so it
                                           // also reports other files: a job writing a.pdf ignores
                                           // the signal for b.pdf and stays connected until its
                                           // own path arrives.
                                           if (path != filePath)
                                               return;
                                           QObject::disconnect(*connection);
                                           if (done)
                                               done(ok);
                                       });
        target->printToPdf(filePath);
    });
}

} // namespace tandro
