#pragma once

#include "TandroRenderKit/RenderSurface.h"
#include "TandroRenderKit/RenderValues.h"

namespace tandro {

class ScriptDispatchHost;

// Prepares content off the main thread, drops it when a newer update arrived
// meanwhile, then sends the page the changed display options, the document
// path and the document, in that fixed order, and records what the page now
// shows.
class ViewerScriptDispatcher {
public:
    explicit ViewerScriptDispatcher(ScriptDispatchHost &host) : m_host(host) {}

    void applyRender(RenderSurface *surface, const RenderRequest &request, bool restoreFromPersistedPosition);
    void applyAppend(RenderSurface *surface, const AppendRequest &request);

private:
    static void sendDisplayOptions(const RenderedStateMirror &rendered, RenderSurface *surface,
                                   const RenderRequest &request, const DiffState &diffState);
    static void evaluate(const QString &script, RenderSurface *surface, const char *label);

    ScriptDispatchHost &m_host;
};

} // namespace tandro
