/*
 * Brings the page from what it last showed to what a request asks for. Documents and appended
 * chunks are prepared on a worker; the continuation drops out if the surface or the content update
 * has changed meanwhile, and otherwise sends its scripts and records the result with the host.
 * Display options and diffs are compared with that record, so recording has to come after sending.
 * A document or patch is sent in full under a key and can later be shown by key alone; the two
 * have separate slots but draw keys from one counter.
 */
#include "TandroRenderKit/Scripts/ViewerScriptDispatcher.h"

#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/Foundation/Logging.h"
#include "TandroKit/Loading/FileReading.h"
#include "TandroKit/Page/ViewerBridge.h"
#include "TandroKit/Page/ViewerDiffBridge.h"
#include "TandroRenderKit/Renderer/ViewerRendererHosts.h"
#include "TandroRenderKit/Scripts/RenderableContent.h"

#include <QPointer>

namespace tandro {

namespace {
QFuture<RenderableContent::Renderable> prepare(RenderableContent::Input input)
{
    // Chosen before the input is moved into the work below. A possible transform can run long and
    // must not hold up ordinary loading.
    const WorkPriority pool =
        RenderableContent::mayTransform(input) ? WorkPriority::transform : WorkPriority::userInitiated;
    return withBlockingWork(pool, [input = std::move(input)] {
        const DefaultFileReader reader;
        return RenderableContent::make(input, reader);
    });
}

// Evaluates a script that shows what the page keeps. A page that answers it
// keeps nothing under that key (`missing`: loaded anew unseen) has `resend`
// called, to send the text after all; `context` gone (the host's object,
// which the dispatcher goes with) drops the answer.
template <typename Resend>
void evaluateKept(RenderSurface *surface, const QString &script, QObject *context, const char *missing,
                  const char *label, Resend resend)
{
    const QPointer<QObject> alive(context);
    // `missing` and `label` are captured as bare pointers and read when the answer arrives, so
    // pass string literals or something else that lives as long.
    surface->evaluateScript(script, [alive, missing, label, resend](const std::optional<QString> &error) {
        if (!error || !alive)
            return;
        // Only this marker leads to a resend; any other error is logged and ends there.
        if (!error->contains(QLatin1String(missing))) {
            qCCritical(lcViewerScript, "viewer script failed (%s): %s", label, qUtf8Printable(*error));
            return;
        }
        resend();
    });
}
} // namespace

// Work still running shares ownership of the flag, so it can go on reading it after the dispatcher
// is gone.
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
    // Copied, because the answer may come after the caller's label has gone.
    const QString name = QString::fromLatin1(label);
    surface->evaluateScript(script, [name](const std::optional<QString> &error) {
        if (error)
            qCCritical(lcViewerScript, "viewer script failed (%s): %s", qUtf8Printable(name), qUtf8Printable(*error));
    });
}

// Prepares the document on a worker, then sends display options, path, scroll position and text in
// that order. A later call cancels the transform of an earlier one, and the checks in the
// continuation drop results that are out of date.
void ViewerScriptDispatcher::applyRender(RenderSurface *surface, const RenderRequest &request,
                                         bool restoreFromPersistedPosition)
{
    ScriptDispatchHost *host = &m_host;
    // Taken now and compared in the continuation, to tell whether the surface is still the one
    // this render was meant for.
    const quint64 serial = host->surfaceSerial();
    // Must come before the flag is replaced: afterwards the dispatcher no longer holds the earlier
    // render's flag and could not set it.
    cancelPendingRender();
    m_renderCancel = std::make_shared<std::atomic<bool>>(false);
    continueOnMainThread(prepare({.content = request.content,
                                  .fileType = request.fileType,
                                  .filePath = request.filePath,
                                  .isSourceMode = request.isSourceMode,
                                  .allowsXSLT = !request.truncation.isTruncated,
                                  .allowsSiblingFileReads = host->rendererFeatures().siblingFileReads,
                                  .imageEmbedder = host->imageEmbedder(),
                                  .cancelled = m_renderCancel}),
                         host->hostObject(),
                         [this, host, serial, surface, request,
                          restoreFromPersistedPosition](const RenderableContent::Renderable &renderable) {
                             // Tested before anything touches `surface`, a bare pointer that was
                             // captured before the wait.
                             if (host->surfaceSerial() != serial)
                                 return;
                             // A newer content update came in while this one was being prepared;
                             // its own render will show the page.
                             if (request.generation != host->contentUpdateGeneration())
                                 return;
                             if (!ViewerBridge::isRenderType(renderable.type))
                                 return;
                             // Read here rather than at the start, so a diff that arrived during
                             // preparation is included. The same copy is recorded below, so the
                             // record matches what was sent.
                             const DiffState diffState = host->diffState();
                             sendDisplayOptions(host->rendered(), surface, serial, request, diffState);
                             evaluate(ViewerBridge::renderDocPathScript(request.filePath), surface, "renderDocPath");
                             if (restoreFromPersistedPosition)
                                 evaluate(ViewerBridge::restoreScrollPositionScript(host->scrollPositionToRestore()),
                                          surface, "restoreScrollPosition");
                             sendDocument(surface, serial, request.generation, renderable);
                             // Last, because sendDisplayOptions() has to see what the page showed
                             // before this render.
                             host->recordRendered(request, diffState);
                         });
}

// Tells whether this page already holds exactly this text. If not, it stores the text under a
// fresh key at once, so a caller that gets false must send the text with that key. After key 4, a
// new text gets 5; if the document then returns to the earlier text, that gets 6, as each slot
// remembers only its latest text.
bool ViewerScriptDispatcher::pageKeeps(std::optional<KeptText> &kept, quint64 serial, const QString &text)
{
    if (kept && kept->surfaceSerial == serial && kept->text == text)
        return true;
    kept = KeptText{serial, ++m_lastKey, text};
    return false;
}

void ViewerScriptDispatcher::sendDocument(RenderSurface *surface, quint64 serial, qint64 generation,
                                          const RenderableContent::Renderable &renderable)
{
    // On a miss `m_kept` has just been filled, so the key read below is the new one.
    if (!pageKeeps(m_kept, serial, renderable.content)) {
        evaluate(*ViewerBridge::renderScript(renderable.content, renderable.type, renderable.lang, m_kept->key),
                 surface, "render");
        return;
    }
    // The text is unchanged, as when only the type or language differs, so the key goes instead of
    // the whole content.
    evaluateKept(surface, *ViewerBridge::renderKeptScript(m_kept->key, renderable.type, renderable.lang),
                 m_host.hostObject(), ViewerBridge::keptTextMissing, "renderKept",
                 [this, surface, serial, generation, renderable] {
                     // The answer comes later; by then another page or update may be showing, and
                     // this text must not overwrite it.
                     if (m_host.surfaceSerial() != serial || m_host.contentUpdateGeneration() != generation)
                         return;
                     // Emptying the slot makes pageKeeps() miss, so the call below sends the full
                     // text under a new key instead of asking for the kept one again.
                     m_kept.reset();
                     sendDocument(surface, serial, generation, renderable);
                 });
}

// Sends only the options in which the request differs from `mirror`, the state last recorded for
// the page.
void ViewerScriptDispatcher::sendDisplayOptions(const RenderedStateMirror &mirror, RenderSurface *surface,
                                                quint64 serial, const RenderRequest &request,
                                                const DiffState &diffState)
{
    // A patch that goes, goes before the view changes: in the new view the
    // page would show it again (marked over rendered text) only to take it
    // away.
    const bool patchGoes = mirror.diffState && mirror.diffState->text && !diffState.text;
    if (patchGoes)
        sendDiff(surface, serial, mirror.diffState, diffState);
    if (mirror.showLineNumbers != request.showLineNumbers)
        evaluate(ViewerBridge::lineNumbersScript(request.showLineNumbers), surface, "lineNumbers");
    if (mirror.isSourceMode != request.isSourceMode)
        evaluate(ViewerBridge::viewModeScript(request.isSourceMode ? ViewerBridge::ViewMode::source
                                                                   : ViewerBridge::ViewMode::rendered),
                 surface, "viewMode");
    // A patch that comes or stays is handled once the view mode is set. The test keeps a patch
    // removed above from being sent twice.
    if (!patchGoes)
        sendDiff(surface, serial, mirror.diffState, diffState);
    if (mirror.truncation != request.truncation)
        evaluate(request.truncation.script(), surface, "truncation");
}

// With nothing known to be shown, both the layout and the text count as new and are sent.
void ViewerScriptDispatcher::sendDiff(RenderSurface *surface, quint64 serial, const std::optional<DiffState> &shown,
                                      const DiffState &diffState)
{
    if (shown == diffState)
        return;
    const bool newLayout = !shown || shown->layout != diffState.layout;
    // A pending diff (first render of a file whose diff is loading) is shown
    // as loading rather than as a file without changes.
    const bool newText = !shown || shown->text != diffState.text || shown->isPending != diffState.isPending ||
                         shown->notice != diffState.notice;
    // A patch that comes with a new layout is built once, in it: the layout
    // first. A patch that goes is not built again in the new layout first.
    if (newText && !diffState.text)
        sendDiffText(surface, serial, diffState);
    // If the layout changes while a patch arrives, the layout goes first and the text second; if
    // the patch is leaving, the text above has already cleared it.
    if (newLayout)
        evaluate(ViewerDiffBridge::layoutScript(diffState.layout), surface, "diffLayout");
    if (newText && diffState.text)
        sendDiffText(surface, serial, diffState);
}

void ViewerScriptDispatcher::sendDiffText(RenderSurface *surface, quint64 serial, const DiffState &diffState)
{
    // Clearing the patch leaves `m_keptPatch` filled, so the same patch can be shown by key if it
    // comes back.
    if (!diffState.text) {
        evaluate(ViewerDiffBridge::textScript(std::nullopt, diffState.isPending, diffState.notice), surface,
                 "diffText");
        return;
    }
    const QString &text = *diffState.text;
    if (!pageKeeps(m_keptPatch, serial, text)) {
        evaluate(ViewerDiffBridge::textScript(text, m_keptPatch->key), surface, "diffText");
        return;
    }
    // Sent after all unless a later update took the page to something else.
    evaluateKept(surface, ViewerDiffBridge::keptTextScript(m_keptPatch->key), m_host.hostObject(),
                 ViewerDiffBridge::keptPatchMissing, "diffKept", [this, surface, serial, diffState] {
                     // Comparing the text is enough, as the pending flag and the notice are not
                     // part of what is sent for a patch that has text.
                     if (m_host.surfaceSerial() != serial || m_host.diffState().text != diffState.text)
                         return;
                     // As in sendDocument(), an empty slot forces the full text to be sent on the
                     // next pass.
                     m_keptPatch.reset();
                     sendDiffText(surface, serial, diffState);
                 });
}

// Updates the diff alone, without preparing or resending the document. The generation and path are
// only passed on to the record.
void ViewerScriptDispatcher::applyDiff(RenderSurface *surface, qint64 generation,
                                       const std::optional<QString> &filePath)
{
    const DiffState diffState = m_host.diffState();
    // Compared with the recorded diff, so it has to run before recordDiff() replaces that.
    sendDiff(surface, m_host.surfaceSerial(), m_host.rendered().diffState, diffState);
    m_host.recordDiff(diffState, generation, filePath);
}

void ViewerScriptDispatcher::applyAppend(RenderSurface *surface, const AppendRequest &request)
{
    ScriptDispatchHost *host = &m_host;
    const quint64 serial = host->surfaceSerial();
    // A chunk is only part of a document, so no stylesheet is applied to it; with no transform to
    // stop, no cancel flag is passed.
    continueOnMainThread(prepare({.content = request.chunk,
                                  .fileType = request.fileType,
                                  .filePath = request.filePath,
                                  .isSourceMode = request.isSourceMode,
                                  .allowsXSLT = false,
                                  .allowsSiblingFileReads = host->rendererFeatures().siblingFileReads,
                                  .imageEmbedder = host->imageEmbedder()}),
                         host->hostObject(),
                         [this, host, serial, surface, request](const RenderableContent::Renderable &prepared) {
                             // As in applyRender(), the surface must be the same one before it is
                             // used.
                             if (host->surfaceSerial() != serial)
                                 return;
                             // Otherwise a chunk read for an earlier update would be added to the
                             // end of a different one.
                             if (request.generation != host->contentUpdateGeneration())
                                 return;
                             // Sent even when the chunk is empty, since the truncation state may
                             // have changed without new text.
                             evaluate(request.truncation.script(), surface, "truncation(append)");
                             // The page's text grows: what it kept is no longer what it shows.
                             m_kept.reset();
                             if (!prepared.content.isEmpty()) {
                                 if (const std::optional<QString> script = ViewerBridge::appendChunkScript(
                                         prepared.content, RenderableContent::renderType(request.fileType)))
                                     evaluate(*script, surface, "appendChunk");
                             }
                             // Reached for an empty chunk too, so the host's record also takes in
                             // the new truncation state.
                             host->recordAppended(request);
                         });
}

} // namespace tandro
