#include "TandroRenderKit/Scripts/ViewerScriptDispatcher.h"

#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/Foundation/Logging.h"
#include "TandroKit/Loading/FileReading.h"
#include "TandroKit/Page/ViewerBridge.h"
#include "TandroKit/Page/ViewerDiffBridge.h"
#include "TandroRenderKit/Renderer/ViewerRendererHosts.h"
#include "TandroRenderKit/Scripts/RenderableContent.h"

namespace tandro {

namespace {
struct Preparation {
    QString content;
    FileType fileType;
    std::optional<QString> filePath;
    bool isSourceMode = false;
    bool allowsXSLT = false;
    bool allowsSiblingFileReads = false;
    std::shared_ptr<const MarkdownImageEmbedder> embedder;
    std::shared_ptr<const std::atomic<bool>> cancelled;
};

QFuture<RenderableContent::Renderable> prepare(Preparation p)
{
    const WorkPriority pool =
        RenderableContent::mayTransform(p.fileType, p.filePath, p.isSourceMode, p.allowsXSLT, p.allowsSiblingFileReads)
            ? WorkPriority::transform
            : WorkPriority::userInitiated;
    return withBlockingWork(pool, [p = std::move(p)] {
        const DefaultFileReader reader;
        return RenderableContent::make(p.content, p.fileType, p.filePath, p.isSourceMode, p.allowsXSLT, true,
                                       p.allowsSiblingFileReads, p.embedder, reader, p.cancelled);
    });
}
} // namespace

ViewerScriptDispatcher::~ViewerScriptDispatcher()
{
    cancelPendingRender();
}

void ViewerScriptDispatcher::cancelPendingRender()
{
    if (m_renderCancel)
        m_renderCancel->store(true);
}

void ViewerScriptDispatcher::evaluate(const QString &script, RenderSurface *surface, const char *label)
{
    const QString name = QString::fromLatin1(label);
    surface->evaluateScript(script, [name](const std::optional<QString> &error) {
        if (error)
            qCCritical(lcViewerScript, "viewer script failed (%s): %s", qUtf8Printable(name), qUtf8Printable(*error));
    });
}

void ViewerScriptDispatcher::applyRender(RenderSurface *surface, const RenderRequest &request,
                                         bool restoreFromPersistedPosition)
{
    ScriptDispatchHost *host = &m_host;
    const quint64 serial = host->surfaceSerial();
    Preparation p{request.content,
                  request.fileType,
                  request.filePath,
                  request.isSourceMode,
                  !request.truncation.isTruncated,
                  host->rendererFeatures().siblingFileReads,
                  host->imageEmbedder(),
                  nullptr};
    cancelPendingRender();
    m_renderCancel = std::make_shared<std::atomic<bool>>(false);
    p.cancelled = m_renderCancel;
    continueOnMainThread(prepare(std::move(p)), host->hostObject(),
                         [host, serial, surface, request,
                          restoreFromPersistedPosition](const RenderableContent::Renderable &renderable) {
                             if (host->surfaceSerial() != serial)
                                 return;
                             if (request.generation != host->contentUpdateGeneration())
                                 return;
                             const std::optional<QString> script =
                                 ViewerBridge::renderScript(renderable.content, renderable.type, renderable.lang);
                             if (!script)
                                 return;
                             const DiffState diffState = host->diffState();
                             sendDisplayOptions(host->rendered(), surface, request, diffState);
                             evaluate(ViewerBridge::renderDocPathScript(request.filePath), surface, "renderDocPath");
                             if (restoreFromPersistedPosition)
                                 evaluate(ViewerBridge::restoreScrollPositionScript(host->scrollPositionToRestore()),
                                          surface, "restoreScrollPosition");
                             evaluate(*script, surface, "render");
                             host->recordRendered(request, diffState);
                         });
}

void ViewerScriptDispatcher::sendDisplayOptions(const RenderedStateMirror &mirror, RenderSurface *surface,
                                                const RenderRequest &request, const DiffState &diffState)
{
    if (mirror.showLineNumbers != request.showLineNumbers)
        evaluate(ViewerBridge::lineNumbersScript(request.showLineNumbers), surface, "lineNumbers");
    if (mirror.isSourceMode != request.isSourceMode)
        evaluate(ViewerBridge::viewModeScript(request.isSourceMode ? ViewerBridge::ViewMode::source
                                                                   : ViewerBridge::ViewMode::rendered),
                 surface, "viewMode");
    if (mirror.diffState != diffState) {
        // A pending diff (first render of a file whose diff is loading) is
        // shown as loading rather than as a file without changes.
        evaluate(ViewerDiffBridge::textScript(diffState.text, diffState.isPending), surface, "diffText");
        evaluate(ViewerDiffBridge::layoutScript(diffState.layout), surface, "diffLayout");
    }
    if (mirror.truncation != request.truncation)
        evaluate(request.truncation.script(), surface, "truncation");
}

void ViewerScriptDispatcher::applyAppend(RenderSurface *surface, const AppendRequest &request)
{
    ScriptDispatchHost *host = &m_host;
    const quint64 serial = host->surfaceSerial();
    Preparation p{request.chunk,
                  request.fileType,
                  request.filePath,
                  request.isSourceMode,
                  false,
                  host->rendererFeatures().siblingFileReads,
                  host->imageEmbedder(),
                  nullptr};
    continueOnMainThread(prepare(std::move(p)), host->hostObject(),
                         [host, serial, surface, request](const RenderableContent::Renderable &prepared) {
                             if (host->surfaceSerial() != serial)
                                 return;
                             if (request.generation != host->contentUpdateGeneration())
                                 return;
                             evaluate(request.truncation.script(), surface, "truncation(append)");
                             if (!prepared.content.isEmpty()) {
                                 if (const std::optional<QString> script = ViewerBridge::appendChunkScript(
                                         prepared.content, RenderableContent::renderType(request.fileType)))
                                     evaluate(*script, surface, "appendChunk");
                             }
                             host->recordAppended(request);
                         });
}

} // namespace tandro
