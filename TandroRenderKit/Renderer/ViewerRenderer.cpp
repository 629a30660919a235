/*
 * Carries content updates from the host to the page, and what the page reports back up as signals.
 * updateContent numbers an update and passes it through the readiness gate; plan compares it with
 * m_rendered, and execute hands the outcome to the script dispatcher or the direct HTML
 * controller. The record methods write what the page was given into m_rendered, from which the
 * next plan starts. adopt and the page replacement calls close the gate and forget the applied
 * zoom, so later work waits for the new page. Collaborators are created on first use.
 */
#include "TandroRenderKit/Renderer/ViewerRenderer.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Page/ViewerBridge.h"
#include "TandroRenderKit/DirectHTML/DirectHTMLModeController.h"
#include "TandroRenderKit/Messages/BridgeMessageRouter.h"
#include "TandroRenderKit/Planning/ContentUpdatePlanner.h"
#include "TandroRenderKit/Scripts/ViewerScriptDispatcher.h"
#include "TandroRenderKit/WebLayer/ViewerWebViewFactory.h"
#include "TandroRenderKit/WebLayer/WebKitSurfaceEventBridge.h"

namespace tandro {

void PageZoomProjector::applyIfReady(bool assumingReady)
{
    if (!assumingReady && !m_renderer.readiness().isReady())
        return;
    // The zoom script is for the viewer page. Leaving `applied` untouched here keeps the zoom due
    // for when that page is back.
    if (m_renderer.directHTML().isActive())
        return;
    RenderSurface *surface = m_renderer.surface();
    if (!surface)
        return;
    // With desired at 1.5, the first call sends a script and sets applied to 1.5, and the next
    // returns here. Resetting `applied` is what makes the same value go out again to a new page.
    if (applied && *applied == desired)
        return;
    applied = desired;
    surface->evaluateScript(ViewerBridge::applyZoomScript(desired));
}

ViewerRenderer::ViewerRenderer(QObject *parent) : QObject(parent) {}

ViewerRenderer::~ViewerRenderer() = default;

void ViewerRenderer::setSurface(std::unique_ptr<RenderSurface> surface)
{
    m_surface = std::move(surface);
    // Callbacks that outlive a surface compare this number to notice that another one has taken
    // its place.
    ++m_surfaceSerial;
}

ViewerRendererHost *ViewerRenderer::host() const
{
    // An empty guard alone is ambiguous: it means a destroyed QObject host or a host that never
    // was a QObject. The flag tells them apart; a plain host must be cleared with setHost before
    // it dies.
    if (m_hostIsQObject && !m_hostGuard)
        return nullptr;
    return m_host;
}

void ViewerRenderer::setHost(ViewerRendererHost *host)
{
    m_host = host;
    m_hostGuard = dynamic_cast<QObject *>(host);
    m_hostIsQObject = m_hostGuard != nullptr;
}

void ViewerRenderer::reportZoomChange(double zoom, const std::optional<QString> &filePath)
{
    emit zoomChanged(zoom, filePath);
}

void ViewerRenderer::reportReferenceActivated(const QString &reference, OpenDisposition disposition)
{
    emit referenceActivated(reference, disposition);
}

void ViewerRenderer::reportReferenceContextMenu(const QString &reference)
{
    emit referenceContextMenuRequested(reference);
}

void ViewerRenderer::reportReloadRequest()
{
    emit reloadRequested();
}

void ViewerRenderer::reportDirectHTMLMode(bool active)
{
    emit directHTMLModeChanged(active);
}

HeadingJumpLevelRecording *ViewerRenderer::headingJumpLevelRecording() const
{
    if (m_recordingIsQObject && !m_recordingGuard)
        return nullptr;
    return m_headingJumpLevelRecording;
}

void ViewerRenderer::setHeadingJumpLevelRecording(HeadingJumpLevelRecording *recording)
{
    m_headingJumpLevelRecording = recording;
    // Same scheme as setHost: the guard empties itself when a QObject recorder is destroyed, while
    // the flag keeps saying that there was one.
    m_recordingGuard = dynamic_cast<QObject *>(recording);
    m_recordingIsQObject = m_recordingGuard != nullptr;
}

void ViewerRenderer::setInitialPageZoom(double zoom)
{
    // Only stores the value; the page gets it at the next applyIfReady that passes its checks.
    pageZoom().desired = zoom;
}

void ViewerRenderer::adopt(std::unique_ptr<RenderSurface> surface, double initialZoom,
                           FindOptionsPreference *findOptionsPreference)
{
    m_findOptionsPreference = findOptionsPreference;
    pageZoom().desired = initialZoom;
    // A new surface has not loaded its page yet and shows nothing: work waits
    // for it, and the next update renders in full.
    m_readiness.setReady(false);
    m_rendered = {};
    // m_pageZoom can be used directly because the pageZoom() call above has created it.
    m_pageZoom->applied.reset();
    setSurface(std::move(surface));
}

void ViewerRenderer::updateContent(const ContentUpdate &update)
{
    setInitialPageZoom(update.pageZoom);
    m_scrollPositionToRestore = update.scrollPositionToRestore;
    // Must run before the generation goes up. A request arriving at generation 4 is stamped 4,
    // this update becomes 5, and 5 > 4 lets the line be revealed in this update's document.
    reveal(update.revealLineRequest);
    m_diffState = update.diffState;
    m_isVisible = update.isVisible;
    // A hidden update gets no number and cancels nothing, but its zoom, scroll position, diff and
    // reveal are kept for the next visible one.
    if (!m_isVisible)
        return;
    ++m_contentUpdateGeneration;
    // Checks the pointer instead of calling scriptDispatcher(), which would create a dispatcher
    // with nothing to cancel.
    if (m_scriptDispatcher)
        m_scriptDispatcher->cancelPendingRender();
    ContentUpdate input = update;
    input.generation = m_contentUpdateGeneration;
    QPointer<ViewerRenderer> self(this);
    // The work may run much later, so it holds a copy of the update and looks up the surface when
    // it runs. Planning is done inside too, against what the page shows by then.
    m_readiness.run([self, input] {
        if (!self || !self->m_surface)
            return;
        const UpdatePlan plan = self->plan(input);
        self->execute(plan, input, self->m_surface.get());
        // A skipped plan sends no document and so reaches no record method; a waiting reveal has
        // to be released here instead.
        if (!std::holds_alternative<UpdatePlans::Skip>(plan))
            self->pageZoom().applyIfReady(false);
        else
            self->revealInShownDocument(input.generation, input.filePath); // the page shows it already
    });
}

UpdatePlan ViewerRenderer::plan(const ContentUpdate &input)
{
    return ContentUpdatePlanner::plan(input, m_pendingAppend, m_rendered, directHTML().isActive(),
                                      m_rendererFeatures.directHTML);
}

// Skip matches none of the branches and does nothing.
void ViewerRenderer::execute(const UpdatePlan &plan, const ContentUpdate &input, RenderSurface *surface)
{
    if (const auto *direct = std::get_if<UpdatePlans::DirectHTMLLoad>(&plan)) {
        directHTML().enter(surface, direct->filePath,
                           DirectHTMLLoadRequest{input.content, input.contentRevision, input.fileType,
                                                 input.isSourceMode, input.hasDeclaredHTMLCharset});
    } else if (const auto *exit = std::get_if<UpdatePlans::ExitDirectThenRender>(&plan)) {
        // The exit may finish after this call has returned, when `plan` is gone, hence the copied
        // request. The serial check drops the render if the surface was replaced meanwhile, since
        // the raw `surface` pointer would then be stale.
        QPointer<ViewerRenderer> self(this);
        const quint64 serial = m_surfaceSerial;
        const RenderRequest request = exit->request;
        const bool restore = exit->restoreFromPersistedPosition;
        directHTML().exit(surface, [self, serial, request, restore] {
            if (self && self->m_surface && self->m_surfaceSerial == serial)
                self->scheduleRender(self->m_surface.get(), request, restore);
        });
    } else if (const auto *append = std::get_if<UpdatePlans::Append>(&plan)) {
        scriptDispatcher().applyAppend(surface, append->request);
    } else if (const auto *render = std::get_if<UpdatePlans::Render>(&plan)) {
        scheduleRender(surface, render->request, render->restoreFromPersistedPosition);
    } else if (std::holds_alternative<UpdatePlans::Diff>(plan)) {
        scriptDispatcher().applyDiff(surface, input.generation, input.filePath);
    }
}

void ViewerRenderer::scheduleRender(RenderSurface *surface, const RenderRequest &request,
                                    bool restoreFromPersistedPosition)
{
    scriptDispatcher().applyRender(surface, request, restoreFromPersistedPosition);
}

void ViewerRenderer::reveal(const std::optional<LineRevealRequest> &request)
{
    if (!request)
        return;
    // Updates can carry the same request repeatedly. Once identifier 7 has been taken, later
    // updates with 7 are ignored, so the page doesn't jump back to the line.
    if (m_deliveredRevealID && *m_deliveredRevealID == request->identifier)
        return;
    m_deliveredRevealID = request->identifier;
    if (!ViewerBridge::revealLineScript(request))
        return;
    // The page may still show the document before the one the line is in
    // (the same file in a diff, say): sent now, it would find the line there.
    m_pendingReveal = PendingReveal{*request, m_contentUpdateGeneration};
}

void ViewerRenderer::revealInShownDocument(qint64 generation, const std::optional<QString> &filePath)
{
    // A document from the request's own generation or an earlier one is the one shown before, so
    // the request stays pending.
    if (!m_pendingReveal || generation <= m_pendingReveal->afterGeneration || !m_surface)
        return;
    const LineRevealRequest &request = m_pendingReveal->request;
    // Still the file before (the new one not loaded yet): wait for its own.
    if (!request.pathKey.isEmpty() && (!filePath || pathKey(*filePath) != request.pathKey))
        return;
    // Built before the reset, because `request` refers into m_pendingReveal.
    const std::optional<QString> script = ViewerBridge::revealLineScript(request);
    m_pendingReveal.reset();
    if (script)
        m_surface->evaluateScript(*script, [](const std::optional<QString> &) {});
}

void ViewerRenderer::handleRename(const QString &from, const QString &to)
{
    if (!m_rendered.filePath)
        return;
    // Path keys, not canonical paths: after the move the old name is gone,
    // and only the key still resolves the folders it was reached through.
    if (pathKey(*m_rendered.filePath) != pathKey(from))
        return;
    // The mirror takes the new name so that the next plan compares against it, not against a path
    // that no longer exists.
    m_rendered.filePath = to;
    if (m_surface)
        m_surface->evaluateScript(ViewerBridge::renameDocPathScript(from, to));
}

void ViewerRenderer::handleLoadMoreLines()
{
    if (m_isLoadingMoreLines)
        return;
    // Set before the host is asked, since the reply may come within the call itself. Until it
    // comes, further requests are dropped.
    m_isLoadingMoreLines = true;
    ViewerRendererHost *h = host();
    if (!h) {
        m_isLoadingMoreLines = false;
        return;
    }
    QPointer<ViewerRenderer> self(this);
    h->loadMoreLines([self](const std::optional<LoadMoreLinesResult> &result) {
        if (!self)
            return;
        if (result) {
            // A chunk still held goes in front of the new one: "a" followed by "b" becomes "ab",
            // under the newer revision. An empty result leaves the held chunk alone and just
            // allows the next request.
            const QString chunk = (self->m_pendingAppend ? self->m_pendingAppend->chunk : QString()) + result->chunk;
            self->m_pendingAppend = PendingAppend{chunk, result->contentRevision};
        }
        self->m_isLoadingMoreLines = false;
    });
}

void ViewerRenderer::dismantle()
{
    // The names follow from the features, so these should still be the ones the handlers were
    // registered with.
    if (m_surface)
        m_surface->removeMessageHandlers(ViewerWebViewFactory::messageHandlerNames(m_rendererFeatures));
}

BridgeMessageRouter &ViewerRenderer::messageRouter()
{
    if (!m_messageRouter)
        m_messageRouter = std::make_shared<BridgeMessageRouter>(static_cast<BridgeMessageHost &>(*this));
    return *m_messageRouter;
}

ReferenceResolutionQueue &ViewerRenderer::referenceQueue()
{
    if (!m_referenceQueue)
        m_referenceQueue = new ReferenceResolutionQueue(static_cast<ReferenceQueueHost &>(*this), this);
    return *m_referenceQueue;
}

ViewerNavigationCoordinator &ViewerRenderer::navigationCoordinator()
{
    if (!m_navigationCoordinator)
        m_navigationCoordinator =
            std::make_shared<ViewerNavigationCoordinator>(static_cast<NavigationHost &>(*this), this);
    return *m_navigationCoordinator;
}

WebKitSurfaceEventBridge &ViewerRenderer::surfaceEventBridge()
{
    if (!m_surfaceEventBridge) {
        // Both must exist before the bridge is built: a weak_ptr made from an empty shared_ptr
        // stays expired, and page events would never arrive.
        navigationCoordinator();
        messageRouter();
        m_surfaceEventBridge = std::make_unique<WebKitSurfaceEventBridge>(
            std::weak_ptr<SurfaceNavigationObserver>(m_navigationCoordinator),
            std::weak_ptr<SurfaceBridgeMessageObserver>(m_messageRouter));
    }
    return *m_surfaceEventBridge;
}

PageZoomProjector &ViewerRenderer::pageZoom()
{
    if (!m_pageZoom)
        m_pageZoom = std::make_unique<PageZoomProjector>(*this);
    return *m_pageZoom;
}

DirectHTMLModeController &ViewerRenderer::directHTML()
{
    if (!m_directHTML)
        m_directHTML = std::make_unique<DirectHTMLModeController>(static_cast<DirectHTMLHost &>(*this));
    return *m_directHTML;
}

ViewerScriptDispatcher &ViewerRenderer::scriptDispatcher()
{
    if (!m_scriptDispatcher)
        m_scriptDispatcher = std::make_unique<ViewerScriptDispatcher>(static_cast<ScriptDispatchHost &>(*this));
    return *m_scriptDispatcher;
}

void ViewerRenderer::resolveReferences(const QVariant &body)
{
    referenceQueue().handle(body);
}

void ViewerRenderer::pageDidLoad()
{
    scriptDispatcher().forgetKeptText();
    // The gate is still closed here, so readiness is assumed. Sending the zoom first puts it ahead
    // of the updates held at the gate.
    pageZoom().applyIfReady(true);
    m_readiness.markReady();
}

void ViewerRenderer::markPageReady()
{
    m_readiness.markReady();
}

void ViewerRenderer::recordRendered(const RenderRequest &request, const DiffState &diffState)
{
    m_rendered.contentRevision = request.contentRevision;
    m_rendered.fileType = request.fileType;
    m_rendered.filePath = request.filePath;
    m_rendered.showLineNumbers = request.showLineNumbers;
    m_rendered.isSourceMode = request.isSourceMode;
    m_rendered.truncation = request.truncation;
    m_rendered.diffState = diffState;
    // Comes after the mirror is written, so the state is already current when the reveal script is
    // sent.
    revealInShownDocument(request.generation, request.filePath);
}

// Line numbers, source mode and diff state keep their values, as an append only extends the
// document shown.
void ViewerRenderer::recordAppended(const AppendRequest &request)
{
    m_rendered.contentRevision = request.contentRevision;
    m_rendered.fileType = request.fileType;
    m_rendered.filePath = request.filePath;
    m_rendered.truncation = request.truncation;
    revealInShownDocument(request.generation, request.filePath);
}

void ViewerRenderer::recordDiff(const DiffState &diffState, qint64 generation, const std::optional<QString> &filePath)
{
    m_rendered.diffState = diffState;
    revealInShownDocument(generation, filePath);
}

double ViewerRenderer::desiredPageZoom() const
{
    // Being const, this can't create the projector; 1.0 equals the projector's own starting value.
    return m_pageZoom ? m_pageZoom->desired : 1.0;
}

void ViewerRenderer::recordDirectLoad(const QString &filePath, qint64 contentRevision, const FileType &fileType,
                                      bool isSourceMode)
{
    m_rendered.contentRevision = contentRevision;
    m_rendered.fileType = fileType;
    m_rendered.isSourceMode = isSourceMode;
    m_rendered.filePath = filePath;
}

// Unlike viewerPageWillReload, this leaves m_rendered and the pending append in place.
void ViewerRenderer::pageWillBeReplaced()
{
    scriptDispatcher().forgetKeptText();
    m_readiness.setReady(false);
    pageZoom().applied.reset();
}

void ViewerRenderer::viewerPageWillReload(std::function<void()> completion)
{
    pageZoom().applied.reset();
    m_rendered = RenderedStateMirror{};
    m_pendingAppend.reset();
    // Has to precede run below: with the gate still open, the completion would run at once,
    // against the page about to go.
    m_readiness.setReady(false);
    referenceQueue().raiseGeneration();
    m_readiness.run(std::move(completion));
}

} // namespace tandro
