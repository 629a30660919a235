/*
 * Turns document commands and display settings into scripts for the page that the proxy holds at
 * that moment. Zooming a directly shown HTML file and printing act on the view instead, and a
 * rename goes to the renderer. Scripts that need no answer end in sendThrough(), which drops them
 * when there is no view or its page is of another class. The scroll position and printing finish
 * later, in callbacks that may find the view gone.
 */
#include "tandro/Document/WebViewDocumentRenderer.h"

#include "TandroKit/Page/ViewerBridge.h"
#include "TandroKit/Page/ViewerCsvBridge.h"
#include "TandroKit/Page/ViewerFindBridge.h"
#include "TandroKit/Page/ViewerJumpBridge.h"
#include "TandroRenderKit/Renderer/ViewerRenderer.h"
#include "TandroRenderKit/WebLayer/ViewerWebPage.h"
#include "TandroRenderKit/WebLayer/WebKitRenderSurface.h"
#include "TandroRenderKit/WebLayer/WebViewProxy.h"

#include <QApplication>
#include <QPageLayout>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

namespace tandro {

WebViewDocumentRenderer::WebViewDocumentRenderer(WebViewProxy *proxy, double zoomStep, double minZoom, double maxZoom,
                                                 double defaultZoom)
    : m_proxy(proxy), m_zoomStep(zoomStep), m_minZoom(minZoom), m_maxZoom(maxZoom), m_defaultZoom(defaultZoom)
{}

namespace {

// A free function that needs only the proxy, so that a callback held back until the page is ready
// can use it without keeping a pointer to the document renderer.
void sendThrough(const WebViewProxy *proxy, const QString &script)
{
    if (!proxy || !proxy->webView())
        return;
    if (auto *page = qobject_cast<ViewerWebPage *>(proxy->webView()->page()))
        page->evaluateScript(script, {});
}

} // namespace

void WebViewDocumentRenderer::send(const QString &script) const
{
    sendThrough(m_proxy, script);
}

bool WebViewDocumentRenderer::isDirectHTMLMode() const
{
    return m_proxy && m_proxy->isDirectHTMLMode();
}

double WebViewDocumentRenderer::steppedZoom(double zoom, ZoomChange change, double step, double minZoom, double maxZoom,
                                            double defaultZoom)
{
    switch (change) {
    case ZoomChange::zoomIn:
        return std::min(zoom + step, maxZoom);
    case ZoomChange::zoomOut:
        return std::max(zoom - step, minZoom);
    case ZoomChange::reset:
        break;
    }
    return defaultZoom;
}

// Answers a zoom only when it was set here, on the view. An empty result means either that there
// is no view or that the page was sent a script and works out its own zoom, so the caller can't
// take it for a failure.
std::optional<double> WebViewDocumentRenderer::changeZoom(ZoomChange change)
{
    if (!m_proxy || !m_proxy->webView())
        return std::nullopt;
    if (m_proxy->isDirectHTMLMode()) {
        const double zoom =
            steppedZoom(m_proxy->webView()->zoomFactor(), change, m_zoomStep, m_minZoom, m_maxZoom, m_defaultZoom);
        m_proxy->webView()->setZoomFactor(zoom);
        return zoom;
    }
    switch (change) {
    case ZoomChange::zoomIn:
        send(ViewerBridge::zoomInScript());
        break;
    case ZoomChange::zoomOut:
        send(ViewerBridge::zoomOutScript());
        break;
    case ZoomChange::reset:
        send(ViewerBridge::zoomResetScript());
        break;
    }
    return std::nullopt;
}

void WebViewDocumentRenderer::focusSurface()
{
    if (m_proxy)
        m_proxy->focusSurface();
}

bool WebViewDocumentRenderer::surfaceHasFocus() const
{
    // The keyboard may be in a child widget of the view, and isAncestorOf() is false for the view
    // itself, so both cases are asked. Without a view or a focused widget the answer is no.
    const QWidget *focused = QApplication::focusWidget();
    const QWidget *view = m_proxy ? m_proxy->webView() : nullptr;
    return view && focused && (focused == view || view->isAncestorOf(focused));
}

void WebViewDocumentRenderer::askForBar(const QString &mode)
{
    // With the keyboard elsewhere (the sidebar just clicked), a toggle would
    // leave it there: what the user types next would go to the sidebar.
    if (surfaceHasFocus()) {
        send(ViewerJumpBridge::toggleBarModeScript(mode));
        return;
    }
    send(ViewerJumpBridge::showBarModeScript(mode));
    focusSurface();
}

void WebViewDocumentRenderer::toggleFind()
{
    askForBar(QStringLiteral("search"));
}

void WebViewDocumentRenderer::findNext()
{
    send(ViewerFindBridge::findNextScript());
}

void WebViewDocumentRenderer::findPrevious()
{
    send(ViewerFindBridge::findPrevScript());
}

void WebViewDocumentRenderer::toggleJump(DocumentJumpKind kind)
{
    // The raw value is the page's name for the bar, the same one jumpKindNames() lists.
    askForBar(rawValue(kind));
}

void WebViewDocumentRenderer::printDocument(QWidget *window, const QString &jobTitle)
{
    if (!window || !m_proxy || !m_proxy->webView())
        return;
    // The printer outlives the dialog: the engine prints after the dialog
    // closed and reports when it is done.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(jobTitle);
    auto *dialog = new QPrintDialog(printer.get(), window);
    dialog->setWindowTitle(jobTitle);
    // The dialog frees itself once closed; until then the window is its parent and would delete
    // it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The view may be destroyed while the dialog is open or the text is still being drawn, so it
    // is held weakly and checked again at both points.
    QPointer<QWebEngineView> view = m_proxy->webView();
    QObject::connect(dialog, &QDialog::accepted, window, [view, printer] {
        auto *page = view ? qobject_cast<ViewerWebPage *>(view->page()) : nullptr;
        if (!page)
            return;
        // What is printed is the whole document: text a long file still
        // fills in with is drawn first, as a search waits for it.
        page->whenDrawnWhole(WebKitRenderSurface::kPrintWaitMs, [view, printer] {
            if (!view)
                return;
            // print() returns before the job is done, and the printer must stay valid until
            // printFinished. This handler's capture keeps it alive; the single-shot connection
            // then lets it go. It is connected before printing starts so that the signal can't be
            // missed.
            QObject::connect(
                view, &QWebEngineView::printFinished, view, [printer](bool) {}, Qt::SingleShotConnection);
            view->print(printer.get());
        });
    });
    dialog->open();
}

// The completion is not certain to run: without a view, after a script error or for an answer that
// is no number it is never called, so a caller must not wait for it.
void WebViewDocumentRenderer::currentScrollPosition(std::function<void(double)> completion)
{
    if (!m_proxy || !m_proxy->webView())
        return;
    auto *page = qobject_cast<ViewerWebPage *>(m_proxy->webView()->page());
    if (!page)
        return;
    page->callScript(QStringLiteral("return ") + ViewerBridge::currentScrollPositionScript(),
                     [completion](const ScriptCallResult &result) {
                         if (result.error)
                             return;
                         switch (result.value.typeId()) {
                         case QMetaType::Double:
                         case QMetaType::Float:
                         case QMetaType::Int:
                         case QMetaType::LongLong:
                             completion(result.value.toDouble());
                             break;
                         default:
                             break; // not a number: no position for this switch
                         }
                     });
}

// Rotation is ignored on this surface, and currentRotation() answers 0 whatever was asked for.
void WebViewDocumentRenderer::rotate(int) {}

int WebViewDocumentRenderer::currentRotation() const
{
    return 0;
}

void WebViewDocumentRenderer::applyCodeFont(const std::optional<QString> &family, std::optional<double> points)
{
    send(ViewerBridge::applyCodeFontScript(family, points));
}

void WebViewDocumentRenderer::applyCsvNumberFormat(bool grouping, CsvNegativeStyle negativeStyle)
{
    send(ViewerCsvBridge::applyCsvNumberFormatScript(grouping, negativeStyle));
}

QStringList WebViewDocumentRenderer::jumpKindNames(const DocumentJumpKinds &kinds)
{
    QStringList names;
    // Walks the full list rather than the given set, which fixes the order. An empty set gives an
    // empty list, and applyJumpAvailability() still sends that.
    for (const DocumentJumpKind kind : allDocumentJumpKinds) {
        if (kinds.contains(kind))
            names << rawValue(kind);
    }
    return names;
}

void WebViewDocumentRenderer::applyJumpAvailability(const DocumentJumpKinds &kinds)
{
    const QString script = ViewerJumpBridge::jumpAvailabilityScript(jumpKindNames(kinds));
    // A window decides its jump kinds before its page has loaded, and a page
    // still loading drops the script; nothing sends them again, so Jump To
    // would do nothing. They wait for the page as content updates do.
    ViewerRenderer *renderer = m_proxy ? m_proxy->renderer() : nullptr;
    if (!renderer) {
        send(script);
        return;
    }
    // Captures the weak proxy pointer and the script, not this object, which may be gone when the
    // page is ready. The view is looked up again at that time.
    renderer->runWhenReady([proxy = m_proxy, script] { sendThrough(proxy, script); });
}

void WebViewDocumentRenderer::noteRename(const QString &from, const QString &to)
{
    if (m_proxy && m_proxy->renderer())
        m_proxy->renderer()->handleRename(from, to);
}

} // namespace tandro
