/*
 * Builds the window's web view on the first request and keeps it, while the renderer exists from
 * construction on. The renderer gets its host, find options and features before the surface is
 * made from it, and the finished view then goes into the proxy together with that renderer.
 * Content that comes later passes through update() to the renderer alone.
 */
#include "tandro/Document/ViewerWebView.h"

#include "TandroKit/Page/FindOptionsPreference.h"
#include "TandroRenderKit/Renderer/ViewerRenderer.h"
#include "TandroRenderKit/WebLayer/WebKitRenderSurface.h"
#include "TandroRenderKit/WebLayer/WebViewProxy.h"
#include "tandro/Viewer/HeadingJumpLevelDefaults.h"

namespace tandro {

ViewerWebView::ViewerWebView(WebViewProxy *proxy, ViewerRendererHost *rendererHost, FindOptionsPreference *findOptions,
                             HeadingJumpLevelDefaults *headingJump, QObject *parent)
    : QObject(parent), m_proxy(proxy), m_rendererHost(rendererHost), m_findOptions(findOptions),
      m_headingJump(headingJump), m_renderer(std::make_unique<ViewerRenderer>())
{
    // Qt drops this connection when the renderer or the proxy is destroyed.
    if (m_proxy)
        connect(m_renderer.get(), &ViewerRenderer::directHTMLModeChanged, m_proxy, &WebViewProxy::setDirectHTMLMode);
}

ViewerWebView::~ViewerWebView()
{
    // Then the page, then the renderer (members, in that order).
    m_renderer->dismantle();
}

bool ViewerWebView::hasView() const
{
    return m_view != nullptr;
}

QWebEngineView *ViewerWebView::makeView(const ContentUpdate &update, const DocumentDisplaySettings &settings)
{
    // A later call returns the same view and ignores both arguments.
    if (m_view)
        return m_view.get();
    m_renderer->setFindOptionsPreference(m_findOptions);
    m_renderer->setHost(m_rendererHost);
    m_renderer->setRendererFeatures(RendererFeatures::allEnabled());
    m_renderer->setHeadingJumpLevelRecording(m_headingJump);
    WebKitRenderSurface *surface = WebKitRenderSurface::make(
        *m_renderer,
        {.initialZoom = update.pageZoom,
         .findOptionsPreference = m_findOptions,
         .codeFontFamily = settings.codeFontFamily,
         .codeFontSizePoints = settings.codeFontSizePoints,
         .csvGrouping = settings.csvGrouping,
         .csvNegativeStyle = settings.csvNegativeStyle,
         .headingJumpLevels = m_headingJump ? m_headingJump->levels() : HeadingJumpLevels::defaultLevels()});
    surface->followApplicationPalette();
    // Ownership of the view moves to m_view; the proxy is handed plain pointers, so both objects
    // stay this one's to destroy.
    m_view = surface->takeWebView();
    if (m_proxy)
        m_proxy->setWebView(m_view.get(), m_renderer.get());
    return m_view.get();
}

void ViewerWebView::update(const ContentUpdate &update)
{
    m_renderer->updateContent(update);
}

} // namespace tandro
