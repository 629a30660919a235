#pragma once

#include "TandroKit/Loading/MarkdownImageEmbedder.h"
#include "TandroKit/Page/FindOptionsPreference.h"
#include "TandroKit/Page/HeadingJumpLevels.h"
#include "TandroKit/Page/LineRevealRequest.h"
#include "TandroKit/Page/RendererFeatures.h"
#include "TandroRenderKit/Planning/RenderValues.h"
#include "TandroRenderKit/Planning/ViewerReadinessGate.h"
#include "TandroRenderKit/Renderer/RenderSurface.h"
#include "TandroRenderKit/Renderer/ViewerRendererHost.h"
#include "TandroRenderKit/Renderer/ViewerRendererHosts.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace tandro {

class BridgeMessageRouter;
class DirectHTMLModeController;
class ReferenceResolutionQueue;
class ViewerNavigationCoordinator;
class ViewerScriptDispatcher;
class WebKitSurfaceEventBridge;
class ViewerRenderer;

// Projects the zoom the host wants onto the viewer page, once per change.
class PageZoomProjector {
public:
    explicit PageZoomProjector(ViewerRenderer &renderer) : m_renderer(renderer) {}
    double desired = 1.0;
    std::optional<double> applied;
    void applyIfReady(bool assumingReady);

private:
    ViewerRenderer &m_renderer;
};

// The per-view controller: numbers each content update, waits for the page,
// plans the update and carries it out; projects zoom, reveals lines, follows
// renames and fetches more lines. What the page reports goes up as its
// signals; what needs an answer (link targets, more lines) goes to its
// ViewerRendererHost. Its collaborators reach it only through their own
// interfaces (ViewerRendererHosts.h). Main thread only.
class ViewerRenderer : public QObject,
                       private BridgeMessageHost,
                       private ReferenceQueueHost,
                       private NavigationHost,
                       private ScriptDispatchHost,
                       private DirectHTMLHost {
    Q_OBJECT
public:
    explicit ViewerRenderer(QObject *parent = nullptr);
    ~ViewerRenderer() override;

    // --- fields the host reads and writes (no side effects) ---
    RenderSurface *surface() const override { return m_surface.get(); }
    // Replaces the surface without the rest of adopt (tests, one-shot).
    void setSurface(std::unique_ptr<RenderSurface> surface);
    // Increases whenever the surface is replaced.
    quint64 surfaceSerial() const override { return m_surfaceSerial; }

    // Held weakly: a host that is a QObject is forgotten when destroyed.
    ViewerRendererHost *host() const override;
    void setHost(ViewerRendererHost *host);

    FindOptionsPreference *findOptionsPreference() const override { return m_findOptionsPreference; }
    void setFindOptionsPreference(FindOptionsPreference *preference) { m_findOptionsPreference = preference; }

    HeadingJumpLevelRecording *headingJumpLevelRecording() const override;
    void setHeadingJumpLevelRecording(HeadingJumpLevelRecording *recording);

    RendererFeatures rendererFeatures() const override { return m_rendererFeatures; }
    void setRendererFeatures(RendererFeatures features) { m_rendererFeatures = features; }

    std::shared_ptr<const MarkdownImageEmbedder> imageEmbedder() const override { return m_imageEmbedder; }

    // From the last update.
    double scrollPositionToRestore() const override { return m_scrollPositionToRestore; }
    bool isVisible() const { return m_isVisible; }
    DiffState diffState() const override { return m_diffState; }

    void setInitialPageZoom(double zoom);

    // --- operations ---
    void adopt(std::unique_ptr<RenderSurface> surface, double initialZoom,
               FindOptionsPreference *findOptionsPreference);
    // Takes the zoom, the scroll position to restore, the line to reveal and
    // the diff at once; numbers the update and, behind the page's readiness
    // gate, plans and carries it out. A hidden update changes nothing else.
    void updateContent(const ContentUpdate &update);
    // Held until the page was given the document of the next update (the
    // one that brings the request, when updateContent does), then sent after
    // that document's scripts: never to the document the page shows before.
    void reveal(const std::optional<LineRevealRequest> &request);
    void handleRename(const QString &from, const QString &to);
    void dismantle();

    // --- used by the collaborators and by tests ---
    void handleLoadMoreLines() override;
    UpdatePlan plan(const ContentUpdate &input);
    void execute(const UpdatePlan &plan, const ContentUpdate &input, RenderSurface *surface);
    void scheduleRender(RenderSurface *surface, const RenderRequest &request, bool restoreFromPersistedPosition);

    bool isLoadingMoreLines() const { return m_isLoadingMoreLines; }
    qint64 contentUpdateGeneration() const override { return m_contentUpdateGeneration; }
    const RenderedStateMirror &rendered() const override { return m_rendered; }
    const std::optional<PendingAppend> &pendingAppend() const { return m_pendingAppend; }
    const ViewerReadinessGate &readiness() const { return m_readiness; }
    // Runs the work once the page is ready (at once when it is).
    void runWhenReady(std::function<void()> work) { m_readiness.run(std::move(work)); }

    BridgeMessageRouter &messageRouter();
    ReferenceResolutionQueue &referenceQueue();
    ViewerNavigationCoordinator &navigationCoordinator();
    WebKitSurfaceEventBridge &surfaceEventBridge();
    DirectHTMLModeController &directHTML() override;
    ViewerScriptDispatcher &scriptDispatcher();

signals:
    // The user zoomed the page; the document it shows, when the page knows.
    void zoomChanged(double zoom, const std::optional<QString> &filePath);
    // A link was activated: the reference as the page wrote it, or a local
    // file's path when the page shows an HTML document itself.
    void referenceActivated(const QString &reference, OpenDisposition disposition);
    void referenceContextMenuRequested(const QString &reference);
    // The page asked to be loaded again.
    void reloadRequested();
    // The page shows an HTML document itself (true), or the viewer page again.
    void directHTMLModeChanged(bool active);

private:
    PageZoomProjector &pageZoom();
    // The page was given the document of update `generation`, at `filePath`.
    void revealInShownDocument(qint64 generation, const std::optional<QString> &filePath);

    // BridgeMessageHost, ReferenceQueueHost, NavigationHost, DirectHTMLHost
    void reportZoomChange(double zoom, const std::optional<QString> &filePath) override;
    void reportReferenceActivated(const QString &reference, OpenDisposition disposition) override;
    void reportReferenceContextMenu(const QString &reference) override;
    void reportReloadRequest() override;
    void resolveReferences(const QVariant &body) override;
    void pageDidLoad() override;
    void markPageReady() override;
    // ScriptDispatchHost
    QObject *hostObject() override { return this; }
    void recordRendered(const RenderRequest &request, const DiffState &diffState) override;
    void recordAppended(const AppendRequest &request) override;
    void recordDiff(const DiffState &diffState, qint64 generation, const std::optional<QString> &filePath) override;
    // DirectHTMLHost
    double desiredPageZoom() const override;
    void reportDirectHTMLMode(bool active) override;
    void recordDirectLoad(const QString &filePath, qint64 contentRevision, const FileType &fileType,
                          bool isSourceMode) override;
    void pageWillBeReplaced() override;
    void viewerPageWillReload(std::function<void()> completion) override;

    std::unique_ptr<RenderSurface> m_surface;
    quint64 m_surfaceSerial = 0;
    ViewerRendererHost *m_host = nullptr;
    QPointer<QObject> m_hostGuard;
    bool m_hostIsQObject = false;
    bool m_isLoadingMoreLines = false;
    std::shared_ptr<BridgeMessageRouter> m_messageRouter;
    QPointer<ReferenceResolutionQueue> m_referenceQueue;
    std::shared_ptr<ViewerNavigationCoordinator> m_navigationCoordinator;
    QPointer<FindOptionsPreference> m_findOptionsPreference;
    HeadingJumpLevelRecording *m_headingJumpLevelRecording = nullptr;
    QPointer<QObject> m_recordingGuard;
    bool m_recordingIsQObject = false;
    RendererFeatures m_rendererFeatures = RendererFeatures::allEnabled();
    std::shared_ptr<const MarkdownImageEmbedder> m_imageEmbedder = MarkdownImageEmbedder::shared();
    std::unique_ptr<PageZoomProjector> m_pageZoom;
    double m_scrollPositionToRestore = 0;
    std::unique_ptr<DirectHTMLModeController> m_directHTML;
    ViewerReadinessGate m_readiness;
    std::unique_ptr<ViewerScriptDispatcher> m_scriptDispatcher;
    bool m_isVisible = true;
    qint64 m_contentUpdateGeneration = 0;
    RenderedStateMirror m_rendered;
    DiffState m_diffState;
    std::optional<PendingAppend> m_pendingAppend;
    std::optional<qint64> m_deliveredRevealID;
    // A line to reveal once the page was given the document of the updates
    // after `afterGeneration`.
    struct PendingReveal {
        LineRevealRequest request;
        qint64 afterGeneration = 0;
    };
    std::optional<PendingReveal> m_pendingReveal;
    // Last: the bridge goes first, so the web view stops reaching the
    // coordinator and router before they go.
    std::unique_ptr<WebKitSurfaceEventBridge> m_surfaceEventBridge;
};

} // namespace tandro
