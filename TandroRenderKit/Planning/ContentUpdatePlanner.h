#pragma once

#include "TandroRenderKit/Planning/RenderValues.h"

namespace tandro {

// Decides what the page must do for one content update. Pure: the renderer
// hands in what it knows and applies the result.
namespace ContentUpdatePlanner {

// True when the update shows another document, or another view of it.
bool isSwitch(const ContentUpdate &input, const RenderedStateMirror &rendered);

// `pendingAppend` is taken (cleared) whatever the plan.
UpdatePlan plan(const ContentUpdate &input, std::optional<PendingAppend> &pendingAppend,
                const RenderedStateMirror &rendered, bool isDirectHTMLActive, bool directHTMLAllowed);

// The mirror the page would show after a full render of this input.
RenderedStateMirror candidateMirror(const ContentUpdate &input);

} // namespace ContentUpdatePlanner
} // namespace tandro
