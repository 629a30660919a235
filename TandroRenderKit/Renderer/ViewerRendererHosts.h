#pragma once

#include "TandroKit/Loading/MarkdownImageEmbedder.h"
#include "TandroKit/Page/FindOptionsPreference.h"
#include "TandroKit/Page/HeadingJumpLevels.h"
#include "TandroKit/Page/OpenDisposition.h"
#include "TandroKit/Page/RendererFeatures.h"
#include "TandroRenderKit/Planning/RenderValues.h"
#include "TandroRenderKit/Renderer/RenderSurface.h"

#include <QObject>

#include <functional>
#include <memory>

namespace tandro {

class DirectHTMLModeController;
class ViewerRendererHost;

// What each collaborator of a ViewerRenderer may reach of it: one narrow
// interface per collaborator, implemented by the renderer. The renderer's
// state changes only through these calls, so each collaborator's reach into
// it is written down here.

// What goes up to the renderer's owner: what the page reports leaves as the
// renderer's signals; what wants an answer goes to the renderer's host.
class RendererReporting {
public:
    virtual void reportZoomChange(double zoom, const std::optional<QString> &filePath) = 0;
    virtual void reportReferenceActivated(const QString &reference, OpenDisposition disposition) = 0;
    virtual void reportReferenceContextMenu(const QString &reference) = 0;
    virtual void reportReloadRequest() = 0;
    // None, or gone: requests are answered with nothing.
    virtual ViewerRendererHost *host() const = 0;

protected:
    ~RendererReporting() = default;
};

// The message router: page messages to the renderer's owner, the
// preferences, more lines and link resolution.
class BridgeMessageHost : public RendererReporting {
public:
    virtual FindOptionsPreference *findOptionsPreference() const = 0;
    virtual HeadingJumpLevelRecording *headingJumpLevelRecording() const = 0;
    virtual void handleLoadMoreLines() = 0;
    virtual void resolveReferences(const QVariant &body) = 0;

protected:
    ~BridgeMessageHost() = default;
};

// The link resolution queue: asks the renderer's host, answers through the
// surface.
class ReferenceQueueHost : public RendererReporting {
public:
    virtual RenderSurface *surface() const = 0;

protected:
    ~ReferenceQueueHost() = default;
};

// The navigation coordinator: page loads open the readiness gate and apply
// the zoom; reloads go to the renderer's owner; other navigations are the
// direct HTML controller's.
class NavigationHost : public RendererReporting {
public:
    virtual RenderSurface *surface() const = 0;
    virtual DirectHTMLModeController &directHTML() = 0;
    virtual void pageDidLoad() = 0; // the zoom applied, the readiness gate opened
    virtual void markPageReady() = 0;

protected:
    ~NavigationHost() = default;
};

// The script dispatcher: what a render needs and what it records.
class ScriptDispatchHost {
public:
    // Continuations run in this object's context and not at all once it is gone.
    virtual QObject *hostObject() = 0;
    virtual quint64 surfaceSerial() const = 0;
    virtual qint64 contentUpdateGeneration() const = 0;
    virtual DiffState diffState() const = 0;
    virtual double scrollPositionToRestore() const = 0;
    virtual RendererFeatures rendererFeatures() const = 0;
    virtual std::shared_ptr<const MarkdownImageEmbedder> imageEmbedder() const = 0;
    virtual const RenderedStateMirror &rendered() const = 0;
    virtual void recordRendered(const RenderRequest &request, const DiffState &diffState) = 0;
    virtual void recordAppended(const AppendRequest &request) = 0;
    // The diff alone was sent over the document of update `generation`.
    virtual void recordDiff(const DiffState &diffState, qint64 generation, const std::optional<QString> &filePath) = 0;

protected:
    ~ScriptDispatchHost() = default;
};

// The direct HTML controller: entering holds the page's gate and records the
// loaded document; leaving forgets what the viewer page showed and waits for
// it to load again.
class DirectHTMLHost : public RendererReporting {
public:
    virtual double desiredPageZoom() const = 0;
    virtual const RenderedStateMirror &rendered() const = 0;
    // The page now shows the document itself, or the viewer page again.
    virtual void reportDirectHTMLMode(bool active) = 0;
    virtual void recordDirectLoad(const QString &filePath, qint64 contentRevision, const FileType &fileType,
                                  bool isSourceMode) = 0;
    // The page is being replaced: the gate closes and the zoom must be applied again.
    virtual void pageWillBeReplaced() = 0;
    // Back to the viewer page: nothing it showed is known any more, late
    // link answers are dropped, and `completion` runs once it is ready.
    virtual void viewerPageWillReload(std::function<void()> completion) = 0;

protected:
    ~DirectHTMLHost() = default;
};

} // namespace tandro
