/*
 * Takes one file from disk to a rendered web view. A load creates the surface and starts reading
 * at the same time; the outcome is converted to a plain value, and unless it was rejected its
 * content is prepared on a worker and passed to the page by script once the page is ready. Back on
 * the main thread, the load generation, the surface serial and a guarded self pointer are each
 * checked to discard work that was overtaken. A shared cancel flag reaches the worker, and a
 * timeout bounds the wait for the page.
 */
#include "TandroRenderKit/OneShot/OneShotRenderer.h"

#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/Foundation/Logging.h"
#include "TandroKit/Loading/DisplayedLineCount.h"
#include "TandroKit/Loading/MarkdownImageEmbedder.h"
#include "TandroKit/Page/ViewerBridge.h"
#include "TandroPDFProbe/PDFDataProbe.h"
#include "TandroRenderKit/Planning/PageContent.h"
#include "TandroRenderKit/Process/DesktopAppearance.h"
#include "TandroRenderKit/Renderer/ViewerRenderer.h"
#include "TandroRenderKit/Scripts/RenderableContent.h"
#include "TandroRenderKit/WebLayer/WebKitRenderSurface.h"

#include <QFileInfo>
#include <QTimer>

namespace tandro {

OneShotRenderer::OneShotRenderer(RendererFeatures features, QObject *parent)
    : QObject(parent), m_renderer(std::make_unique<ViewerRenderer>())
{
    m_renderer->setRendererFeatures(features);
}

OneShotRenderer::~OneShotRenderer()
{
    // The worker's input holds its own share of the flag, so it can still read it after this
    // object is gone.
    m_cancelled->store(true);
}

OneShotRender OneShotRenderer::render(const ViewerLoadPipeline::Outcome &outcome, const QString &filePath,
                                      const FileType &fileType)
{
    OneShotRender r;
    r.fileType = fileType;
    r.filePath = filePath;
    const RejectReason firstReason = RejectReason::unsupportedFormat;
    if (const auto *streamed = std::get_if<ViewerLoadPipeline::StreamedText>(&outcome)) {
        r.content = streamed->text;
        // Marks partial text with the number of lines that did arrive. The mark later turns XSLT
        // off and is passed to the page before the render.
        if (!streamed->isComplete)
            r.truncation = TruncationState(true, DisplayedLineCount::count(streamed->text), false);
    } else if (const auto *whole = std::get_if<ViewerLoadPipeline::WholeText>(&outcome)) {
        // Text and reject reason are both copied; if a reason is set, load stops before the text
        // is rendered.
        r.content = whole->text;
        r.rejectReason = whole->rejectReason;
        r.rejectDetail = whole->rejectDetail;
    } else if (const auto *binary = std::get_if<ViewerLoadPipeline::BinaryData>(&outcome)) {
        if (binary->rejectReason) {
            r.rejectReason = binary->rejectReason;
            r.rejectDetail = binary->rejectDetail;
        } else {
            r.content = PageContent::dataURL(fileType, binary->data);
        }
    } else {
        // Reached by an outcome that is none of the three kinds above.
        r.rejectReason = firstReason;
    }
    return r;
}

WebKitRenderSurface *OneShotRenderer::makeSurface(double initialZoom)
{
    WebKitRenderSurface *surface = WebKitRenderSurface::make(*m_renderer, {.initialZoom = initialZoom});
    // In a process that follows the desktop (the application, the preview
    // window) the page goes light or dark with it; a thumbnail is a picture
    // of the file, the same on every desktop.
    if (DesktopAppearance::shared())
        surface->followApplicationPalette();
    return surface;
}

void OneShotRenderer::load(const QString &filePath, const std::optional<FileType> &fileType,
                           std::shared_ptr<const FileReading> fileReader, ChunkedReaderFactory chunkedReaderFactory,
                           double initialZoom, std::function<void(const OneShotResult &)> completion)
{
    const FileType type = fileType.value_or(FileType(filePath));
    const QString canonical = QFileInfo(filePath).canonicalFilePath();
    ViewerLoadPipeline::Inputs inputs;
    // canonicalFilePath is empty for a file that does not exist, so a missing /tmp/gone.md is
    // passed on as its absolute path and the pipeline deals with it.
    inputs.url = canonical.isEmpty() ? QFileInfo(filePath).absoluteFilePath() : canonical;
    inputs.fileType = type;
    inputs.fileReader = std::move(fileReader);
    inputs.chunkedReaderFactory = std::move(chunkedReaderFactory);
    inputs.isReadablePDF = [](const QByteArray &data) { return PDFDataProbe::isReadable(data); };
    const quint64 generation = ++m_loadGeneration;
    // A newer load replaces the one before: its transform stops.
    m_cancelled->store(true);
    // A new flag, not the old one reset: setting the shared flag back to false would let the
    // earlier transform carry on.
    m_cancelled = std::make_shared<std::atomic<bool>>(false);
    // The web engine starts and the page loads while the file is read: the
    // engine's start-up is the longest wait of a one-shot render.
    WebKitRenderSurface *surface = makeSurface(initialZoom);
    surface->setDocumentOwnsCanvas(type.kind() == FileType::Kind::html);
    // Emitted before the read is started, so a listener can show the view while the file is still
    // loading.
    emit webViewMade(surface->webView());
    continueOnMainThread(
        ViewerLoadPipeline::load(inputs, true, m_renderer->rendererFeatures().siblingFileReads,
                                 MarkdownImageEmbedder::shared()),
        this, [this, generation, filePath, type, surface, completion](const ViewerLoadPipeline::Outcome &outcome) {
            // A newer load replaced this one, and its surface.
            if (generation != m_loadGeneration)
                return;
            const OneShotRender converted = render(outcome, filePath, type);
            OneShotResult result{surface->webView(), converted.rejectReason, converted.rejectDetail};
            // A rejected file completes at once; the result still carries the web view, with
            // nothing rendered into it.
            if (converted.rejectReason) {
                completion(result);
                return;
            }
            // The timeout and the script's answer both call finish. If the page answers after 400
            // ms, the timer still fires at 3000 ms, finds the flag set and does nothing. The flag
            // is shared because the callback is copied into several closures.
            auto done = std::make_shared<bool>(false);
            renderOnce(surface, converted, [done, completion, result] {
                if (std::exchange(*done, true))
                    return;
                completion(result);
            });
        });
}

void OneShotRenderer::renderOnce(WebKitRenderSurface *surface, const OneShotRender &render,
                                 std::function<void()> finish)
{
    // Taken now and compared when the render step runs, which may be much later. If it has
    // changed, the step finishes without touching the surface pointer it captured.
    const quint64 serial = m_renderer->surfaceSerial();
    // Image embedding and stylesheets read files: kept off the main thread.
    const RenderableContent::Input input{.content = render.content,
                                         .fileType = render.fileType,
                                         .filePath = render.filePath,
                                         .isSourceMode = false,
                                         .allowsXSLT = !render.truncation.isTruncated,
                                         .allowsSiblingFileReads = m_renderer->rendererFeatures().siblingFileReads,
                                         .imageEmbedder = MarkdownImageEmbedder::shared(),
                                         .cancelled = m_cancelled};
    const WorkPriority pool =
        RenderableContent::mayTransform(input) ? WorkPriority::transform : WorkPriority::userInitiated;
    // Captures only the input, by value, and makes its own reader, so the worker does not touch
    // this object.
    const auto preparing = withBlockingWork(pool, [input] {
        const DefaultFileReader reader;
        return RenderableContent::make(input, reader);
    });
    continueOnMainThread(
        preparing, this, [this, serial, surface, render, finish](const RenderableContent::Renderable &renderable) {
            const std::optional<QString> script =
                ViewerBridge::awaitRenderScript(renderable.content, renderable.type, renderable.lang);
            // Without a script there is nothing to run; the load still completes, with the page
            // unrendered.
            if (!script) {
                finish();
                return;
            }
            // Started only once the content is prepared, so the limit covers waiting for the page
            // and rendering, not reading the file or transforming it.
            QTimer::singleShot(renderTimeout, this, finish);
            QPointer<OneShotRenderer> self(this);
            auto step = [self, serial, surface, render, script = *script, finish] {
                // The order matters: self is tested before it is used to reach the renderer. Each
                // way out of the step calls finish, so the caller is not left waiting for the
                // timeout.
                if (!self || self->m_renderer->surfaceSerial() != serial || !self->m_renderer->surface()) {
                    finish();
                    return;
                }
                // Tells the page where the document lies, so it can say why an
                // image it does not show is missing.
                surface->evaluateScript(ViewerBridge::renderDocPathScript(render.filePath));
                // Sent before the render script, so the page knows the text is partial by the time
                // it draws it.
                if (render.truncation.isTruncated)
                    surface->evaluateScript(
                        ViewerBridge::truncatedScript(true, render.truncation.lineCount, render.truncation.failed));
                // An error is only logged; the completion runs just as it does after a successful
                // render.
                surface->callScript(script, [finish](const ScriptCallResult &result) {
                    if (result.error)
                        renderDiagnostic(QStringLiteral("one-shot render failed: %1").arg(*result.error));
                    finish();
                });
            };
            // Even when the page is ready, the step is posted to the event loop instead of being
            // called from inside this continuation.
            if (m_renderer->readiness().isReady())
                QTimer::singleShot(0, this, step);
            else
                m_renderer->runWhenReady(step);
        });
}

} // namespace tandro
