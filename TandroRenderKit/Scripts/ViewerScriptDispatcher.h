#pragma once

#include "TandroRenderKit/Planning/RenderValues.h"
#include "TandroRenderKit/Renderer/RenderSurface.h"
#include "TandroRenderKit/Scripts/RenderableContent.h"

#include <atomic>
#include <memory>
#include <optional>

namespace tandro {

class ScriptDispatchHost;

// Prepares content off the main thread, drops it when a newer update arrived
// meanwhile, then sends the page the changed display options, the document
// path and the document, in that fixed order, and records what the page now
// shows. A render still being prepared is cancelled once a newer update
// arrives or the dispatcher goes, so a slow stylesheet transform nobody waits
// for stops and frees its thread.
//
// The page keeps the text of the last render sent with it; a render of the
// same text (a switch between the source and the rendered view) asks the
// page to draw what it keeps instead of sending the text again. So with the
// last patch: showing it again (back to the diff, another layout) sends its
// key.
class ViewerScriptDispatcher {
public:
    explicit ViewerScriptDispatcher(ScriptDispatchHost &host) : m_host(host) {}
    ~ViewerScriptDispatcher();
    ViewerScriptDispatcher(const ViewerScriptDispatcher &) = delete;
    ViewerScriptDispatcher &operator=(const ViewerScriptDispatcher &) = delete;

    // The render being prepared is no longer wanted (its result would be
    // dropped by generation anyway).
    void cancelPendingRender();

    void applyRender(RenderSurface *surface, const RenderRequest &request, bool restoreFromPersistedPosition);
    void applyAppend(RenderSurface *surface, const AppendRequest &request);
    // Only the diff over the document changed: sends it alone, the page
    // keeping the document it shows.
    void applyDiff(RenderSurface *surface, qint64 generation, const std::optional<QString> &filePath);

    // The page was (or is being) loaded anew and keeps no text or patch.
    void forgetKeptText()
    {
        m_kept.reset();
        m_keptPatch.reset();
    }

private:
    // The text the page keeps, under which key, on which surface.
    struct KeptText {
        quint64 surfaceSerial = 0;
        qint64 key = 0;
        QString text;
    };

    // Whether the page keeps `text` as `kept` says; if not, `kept` becomes
    // `text` under a new key, to be sent with it.
    bool pageKeeps(std::optional<KeptText> &kept, quint64 serial, const QString &text);
    void sendDocument(RenderSurface *surface, quint64 serial, qint64 generation,
                      const RenderableContent::Renderable &renderable);
    void sendDisplayOptions(const RenderedStateMirror &rendered, RenderSurface *surface, quint64 serial,
                            const RenderRequest &request, const DiffState &diffState);
    // What of `diffState` the page does not show yet (`shown`).
    void sendDiff(RenderSurface *surface, quint64 serial, const std::optional<DiffState> &shown,
                  const DiffState &diffState);
    void sendDiffText(RenderSurface *surface, quint64 serial, const DiffState &diffState);
    static void evaluate(const QString &script, RenderSurface *surface, const char *label);

    ScriptDispatchHost &m_host;
    // Shared with the preparation running off the main thread.
    std::shared_ptr<std::atomic<bool>> m_renderCancel;
    std::optional<KeptText> m_kept;
    std::optional<KeptText> m_keptPatch;
    qint64 m_lastKey = 0;
};

} // namespace tandro
