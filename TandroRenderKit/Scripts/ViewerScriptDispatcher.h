#pragma once

#include "TandroRenderKit/Planning/RenderValues.h"
#include "TandroRenderKit/Renderer/RenderSurface.h"

#include <atomic>
#include <memory>

namespace tandro {

class ScriptDispatchHost;

// Prepares content off the main thread, drops it when a newer update arrived
// meanwhile, then sends the page the changed display options, the document
// path and the document, in that fixed order, and records what the page now
// shows. A render still being prepared is cancelled once a newer update
// arrives or the dispatcher goes, so a slow stylesheet transform nobody waits
// for stops and frees its thread.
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

private:
    static void sendDisplayOptions(const RenderedStateMirror &rendered, RenderSurface *surface,
                                   const RenderRequest &request, const DiffState &diffState);
    static void evaluate(const QString &script, RenderSurface *surface, const char *label);

    ScriptDispatchHost &m_host;
    // Shared with the preparation running off the main thread.
    std::shared_ptr<std::atomic<bool>> m_renderCancel;
};

} // namespace tandro
