/*
 * Turns render and append requests into scripts for the page. Both paths copy what they need into
 * a Preparation, let a worker build the renderable content, and continue on the renderer's thread.
 * There they check that renderer, surface and generation still match, send the scripts, and last
 * update the rendered state mirror. Later renders compare against that mirror to send just the
 * options that differ, so it has to change together with what is sent.
 */
#include "TandroRenderKit/ViewerScriptDispatcher.h"

#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/Foundation/Logging.h"
#include "TandroKit/Page/ViewerBridge.h"
#include "TandroRenderKit/RenderableContent.h"
#include "TandroRenderKit/ViewerRenderer.h"

#include <QPointer>

namespace tandro {

namespace {
// Everything the worker reads, held by value so that it touches neither the renderer nor the
// request. The shared pointer keeps the embedder alive until the work ends, even if the renderer
// lets go of it.
struct Preparation {
    QString content;
    FileType fileType;
    std::optional<QString> filePath;
    bool isSourceMode = false;
    bool allowsXSLT = false;
    bool allowsSiblingFileReads = false;
    std::shared_ptr<const MarkdownImageEmbedder> embedder;
};

QFuture<RenderableContent::Renderable> prepare(Preparation p)
{
    return withBlockingWork(WorkPriority::userInitiated, [p = std::move(p)] {
        const DefaultFileReader reader;
        return RenderableContent::make(p.content, p.fileType, p.filePath, p.isSourceMode, p.allowsXSLT, true,
                                       p.allowsSiblingFileReads, p.embedder, reader);
    });
}
} // namespace

// The result arrives later through the callback, which captures its own copy of the label and no
// object, so it may outlive the caller. A failure is logged and goes no further: the mirror
// records what was sent, not what the page confirmed.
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
    ViewerRenderer *renderer = &m_renderer;
    // Remembered now and compared in the continuation: if the renderer has moved to another
    // surface by then, the raw surface pointer is not touched.
    const quint64 serial = renderer->surfaceSerial();
    // XSLT is allowed only for a document that is not truncated, since the transform needs the
    // whole of it.
    Preparation p{request.content,
                  request.fileType,
                  request.filePath,
                  request.isSourceMode,
                  !request.truncation.isTruncated,
                  renderer->rendererFeatures().siblingFileReads,
                  renderer->imageEmbedder()};
    QPointer<ViewerRenderer> guard(renderer);
    // The renderer as context makes the continuation run on its thread, where the page and the
    // mirror may be used.
    prepare(std::move(p))
        .then(renderer, [guard, serial, surface, request,
                         restoreFromPersistedPosition](const RenderableContent::Renderable &renderable) {
            if (!guard || guard->surfaceSerial() != serial)
                return;
            ViewerRenderer &r = *guard;
            // An update made while this one was prepared has raised the generation. For example, a
            // request of generation 4 is dropped here once the renderer is at 5.
            if (request.generation != r.contentUpdateGeneration())
                return;
            const std::optional<QString> script =
                ViewerBridge::renderScript(renderable.content, renderable.type, renderable.lang);
            // Leaving before anything is sent keeps page and mirror in step, both still at the
            // previous render.
            if (!script)
                return;
            // Read once, at sending time, so that the state sent and the state recorded below are
            // the same.
            const DiffState diffState = r.diffState();
            // Has to run before the mirror is updated below; afterwards it would find no
            // difference and send nothing.
            r.scriptDispatcher().sendDisplayOptions(surface, request, diffState);
            evaluate(ViewerBridge::renderDocPathScript(request.filePath), surface, "renderDocPath");
            if (restoreFromPersistedPosition)
                evaluate(ViewerBridge::restoreScrollPositionScript(r.scrollPositionToRestore()), surface,
                         "restoreScrollPosition");
            evaluate(*script, surface, "render");
            RenderedStateMirror &mirror = r.renderedMutable();
            mirror.contentRevision = request.contentRevision;
            mirror.fileType = request.fileType;
            mirror.filePath = request.filePath;
            mirror.showLineNumbers = request.showLineNumbers;
            mirror.isSourceMode = request.isSourceMode;
            mirror.truncation = request.truncation;
            mirror.diffState = diffState;
        });
}

void ViewerScriptDispatcher::sendDisplayOptions(RenderSurface *surface, const RenderRequest &request,
                                                const DiffState &diffState)
{
    const RenderedStateMirror &mirror = m_renderer.rendered();
    if (mirror.showLineNumbers != request.showLineNumbers)
        evaluate(ViewerBridge::lineNumbersScript(request.showLineNumbers), surface, "lineNumbers");
    if (mirror.isSourceMode != request.isSourceMode)
        evaluate(ViewerBridge::viewModeScript(request.isSourceMode ? ViewerBridge::ViewMode::source
                                                                   : ViewerBridge::ViewMode::rendered),
                 surface, "viewMode");
    // Text and layout go out together when any part of the diff state differs, even if only the
    // layout changed.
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
    ViewerRenderer *renderer = &m_renderer;
    const quint64 serial = renderer->surfaceSerial();
    // A chunk is only a piece of a document, so XSLT is off whatever the request's truncation
    // says.
    Preparation p{request.chunk,
                  request.fileType,
                  request.filePath,
                  request.isSourceMode,
                  false,
                  renderer->rendererFeatures().siblingFileReads,
                  renderer->imageEmbedder()};
    QPointer<ViewerRenderer> guard(renderer);
    prepare(std::move(p))
        .then(renderer, [guard, serial, surface, request](const RenderableContent::Renderable &prepared) {
            if (!guard || guard->surfaceSerial() != serial)
                return;
            ViewerRenderer &r = *guard;
            if (request.generation != r.contentUpdateGeneration())
                return;
            // Sent without comparing with the mirror, and also for an empty chunk, which then
            // changes only the truncation shown.
            evaluate(request.truncation.script(), surface, "truncation(append)");
            if (!prepared.content.isEmpty()) {
                if (const std::optional<QString> script = ViewerBridge::appendChunkScript(
                        prepared.content, RenderableContent::renderType(request.fileType)))
                    evaluate(*script, surface, "appendChunk");
            }
            // Line numbers, source mode and diff state are left alone, because an append sends
            // none of them.
            RenderedStateMirror &mirror = r.renderedMutable();
            mirror.contentRevision = request.contentRevision;
            mirror.fileType = request.fileType;
            mirror.filePath = request.filePath;
            mirror.truncation = request.truncation;
        });
}

} // namespace tandro
