/*
 * Puts a document straight into the render surface and judges the navigations that follow.
 * Entering records the load with the host, switches content scripts off and starts the load; the
 * zoom it leaves pending is applied only when that load finishes. Link clicks are classified into
 * a variant, which decides between the host, the desktop and the surface itself. Leaving reverses
 * the surface settings and loads the viewer page. The active flag and the last path tell a
 * repeated entry from a new one, and the flag also gates link handling.
 */
#include "TandroRenderKit/DirectHTML/DirectHTMLModeController.h"

#include "TandroRenderKit/Renderer/ViewerRendererHosts.h"
#include "TandroRenderKit/Safety/ExternalLinks.h"
#include "TandroRenderKit/Scripts/RenderableContent.h"
#include "TandroRenderKit/WebLayer/ViewerWebViewFactory.h"

#include <QFileInfo>

namespace tandro {

QUrl deletingFragment(const QUrl &url)
{
    // A URL that is nothing but a fragment, such as "#top", becomes empty and so invalid when
    // stripped; the original is returned then.
    const QUrl stripped = url.adjusted(QUrl::RemoveFragment);
    return stripped.isValid() ? stripped : url;
}

DirectHTMLLinkAction DirectHTMLLinkPolicy::classify(const QUrl &url, const std::optional<QUrl> &currentURL,
                                                    Qt::KeyboardModifiers modifiers)
{
    using namespace DirectHTMLLinkActions;
    if (modifiers.testFlag(Qt::MetaModifier))
        return Ignore{};
    if (url.hasFragment() && !url.fragment().isEmpty() && currentURL &&
        deletingFragment(url) == deletingFragment(*currentURL))
        return AllowNativeNavigation{};
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return OpenExternal{url};
    if (!url.isLocalFile())
        return Ignore{};
    return OpenLocalFile{url.hasFragment() ? deletingFragment(url) : url, openDisposition(modifiers)};
}

void DirectHTMLModeController::enter(RenderSurface *surface, const QString &filePath,
                                     const DirectHTMLLoadRequest &request)
{
    // Must be read before m_lastPath is overwritten below.
    const bool samePath = m_lastPath && *m_lastPath == filePath;
    double zoomToKeep = m_host.desiredPageZoom();
    if (m_isActive && samePath) {
        // The same path at the same revision is already shown, so nothing reloads. A new revision
        // of that path keeps the zoom the surface has now; any other entry takes the host's
        // desired zoom.
        if (m_host.rendered().contentRevision == request.contentRevision)
            return;
        zoomToKeep = surface->zoom();
    }
    m_pendingPageZoom = zoomToKeep;

    m_host.recordDirectLoad(filePath, request.contentRevision, request.fileType, request.isSourceMode);

    m_lastPath = filePath;
    m_isActive = true;
    m_host.reportDirectHTMLMode(true);

    m_host.pageWillBeReplaced();
    // Set before the load starts, so the document's own scripts are already off when it arrives.
    surface->setContentJavaScriptEnabled(false);
    surface->setDocumentOwnsCanvas(request.fileType.kind() == FileType::Kind::html && !request.isSourceMode);
    load(surface, filePath, request);
}

void DirectHTMLModeController::load(RenderSurface *surface, const QString &filePath,
                                    const DirectHTMLLoadRequest &request)
{
    // Read as XML, the page would have the engine fetch and run its XSLT
    // stylesheet: it is served as HTML instead, saying so.
    if (const std::optional<QString> noted = RenderableContent::withStylesheetNote(request.content, filePath)) {
        surface->loadHTML(noted->toUtf8(), QStringLiteral("text/html"), QStringLiteral("UTF-8"), filePath);
        return;
    }
    // Only a known "no" matches: an empty optional does not equal false, so an unknown charset
    // loads the file itself, as a declared one does. Without a declaration the decoded text is
    // sent as UTF-8, which spares the engine from guessing.
    if (request.hasDeclaredHTMLCharset == false) {
        surface->loadHTML(request.content.toUtf8(), QStringLiteral("text/html"), QStringLiteral("UTF-8"), filePath);
        return;
    }
    surface->loadLocalFile(filePath, QFileInfo(filePath).absolutePath());
}

void DirectHTMLModeController::exit(RenderSurface *surface, std::function<void()> completion)
{
    // Cleared before the viewer page loads, because the navigation coordinator tests it when a
    // load ends: a failing viewer page would otherwise call exit again.
    m_isActive = false;
    m_host.reportDirectHTMLMode(false);
    m_lastPath.reset();
    m_host.viewerPageWillReload(std::move(completion));
    surface->setContentJavaScriptEnabled(true);
    surface->setDocumentOwnsCanvas(false);
    ViewerWebViewFactory::loadViewerHTML(surface);
}

SurfaceNavigationDecision DirectHTMLModeController::decidePolicy(RenderSurface *surface,
                                                                 const SurfaceNavigationRequest &request)
{
    using Kind = SurfaceNavigationRequest::Kind;
    // Tested before the active flag, so these pass in either mode.
    if (request.kind == Kind::programmatic)
        return SurfaceNavigationDecision::allow;
    if (request.kind != Kind::linkActivated || !m_isActive || !request.url)
        return SurfaceNavigationDecision::cancel;

    const DirectHTMLLinkAction action =
        DirectHTMLLinkPolicy::classify(*request.url, surface->currentURL(), request.modifiers);
    if (const auto *local = std::get_if<DirectHTMLLinkActions::OpenLocalFile>(&action)) {
        m_host.reportReferenceActivated(local->url.toLocalFile(), local->disposition);
        return SurfaceNavigationDecision::cancel;
    }
    if (const auto *external = std::get_if<DirectHTMLLinkActions::OpenExternal>(&action)) {
        ExternalLinks::open(external->url);
        return SurfaceNavigationDecision::cancel;
    }
    if (std::holds_alternative<DirectHTMLLinkActions::AllowNativeNavigation>(action))
        return SurfaceNavigationDecision::allow;
    return SurfaceNavigationDecision::cancel;
}

} // namespace tandro
