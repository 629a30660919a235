#pragma once

#include "TandroKit/Loading/MarkdownImageEmbedder.h"
#include "TandroKit/Page/FindOptionsPreference.h"
#include "TandroKit/Page/HeadingJumpLevels.h"
#include "TandroKit/Page/RendererFeatures.h"
#include "TandroRenderKit/Planning/RenderValues.h"
#include "TandroRenderKit/Renderer/RenderSurface.h"

#include <QObject>

#include <functional>
#include <memory>

namespace tandro {

class DirectHTMLModeController;
class ViewerRenderer;
class ViewerRendererDelegate;
class WebViewProxy;

// What each collaborator of a ViewerRenderer may reach of it: one narrow
// interface per collaborator, implemented by the renderer. The renderer's
// state changes only through these calls, so each collaborator's reach into
// it is written down here.

// Delegate calls name the renderer they come from.
class RendererDelegateSource {
public:
    virtual ViewerRendererDelegate *delegate() const = 0;
    virtual ViewerRenderer &delegateSubject() = 0;

protected:
    ~RendererDelegateSource() = default;
};

// The message router: page messages to the delegate, the preferences, more
// lines and link resolution.
class BridgeMessageHost : public RendererDelegateSource {
public:
    virtual FindOptionsPreference *findOptionsPreference() const = 0;
    virtual HeadingJumpLevelRecording *headingJumpLevelRecording() const = 0;
    virtual void handleLoadMoreLines() = 0;
    virtual void resolveReferences(const QVariant &body) = 0;

protected:
    ~BridgeMessageHost() = default;
};

// The link resolution queue: asks the delegate, answers through the surface.
class ReferenceQueueHost : public RendererDelegateSource {
public:
    virtual RenderSurface *surface() const = 0;

protected:
    ~ReferenceQueueHost() = default;
};

// The navigation coordinator: page loads open the readiness gate and apply
// the zoom; reloads go to the delegate; other navigations are the direct
// HTML controller's.
class NavigationHost : public RendererDelegateSource {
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

protected:
    ~ScriptDispatchHost() = default;
};

// The direct HTML controller: entering holds the page's gate and records the
// loaded document; leaving forgets what the viewer page showed and waits for
// it to load again.
class DirectHTMLHost : public RendererDelegateSource {
public:
    virtual double desiredPageZoom() const = 0;
    virtual const RenderedStateMirror &rendered() const = 0;
    virtual std::shared_ptr<WebViewProxy> webViewProxy() const = 0;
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
