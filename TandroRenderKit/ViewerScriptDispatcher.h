#pragma once

#include "TandroRenderKit/RenderSurface.h"
#include "TandroRenderKit/RenderValues.h"

namespace tandro {

class ViewerRenderer;

// Prepares content off the main thread, drops it when a newer update arrived
// meanwhile, then sends the page the changed display options, the document
// path and the document, in that fixed order, and records what the page now
// shows.
class ViewerScriptDispatcher {
public:
    explicit ViewerScriptDispatcher(ViewerRenderer &renderer) : m_renderer(renderer) {}

    void applyRender(RenderSurface *surface, const RenderRequest &request, bool restoreFromPersistedPosition);
    void applyAppend(RenderSurface *surface, const AppendRequest &request);

private:
    void sendDisplayOptions(RenderSurface *surface, const RenderRequest &request, const DiffState &diffState);
    static void evaluate(const QString &script, RenderSurface *surface, const char *label);

    ViewerRenderer &m_renderer;
};

} // namespace tandro
