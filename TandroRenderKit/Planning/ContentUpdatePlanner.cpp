#include "TandroRenderKit/Planning/ContentUpdatePlanner.h"

#include <QUrl>

namespace tandro {

bool ContentUpdatePlanner::isSwitch(const ContentUpdate &input, const RenderedStateMirror &rendered)
{
    if (input.filePath.has_value() != rendered.filePath.has_value())
        return true;
    if (input.filePath && QUrl::fromLocalFile(*input.filePath) != QUrl::fromLocalFile(*rendered.filePath))
        return true;
    return !rendered.isSourceMode.has_value() || *rendered.isSourceMode != input.isSourceMode;
}

RenderedStateMirror ContentUpdatePlanner::candidateMirror(const ContentUpdate &input)
{
    RenderedStateMirror m;
    m.contentRevision = input.contentRevision;
    m.fileType = input.fileType;
    m.filePath = input.filePath;
    m.showLineNumbers = input.showLineNumbers;
    m.isSourceMode = input.isSourceMode;
    m.truncation = input.truncation;
    m.diffState = input.diffState;
    return m;
}

UpdatePlan ContentUpdatePlanner::plan(const ContentUpdate &input, std::optional<PendingAppend> &pendingAppend,
                                      const RenderedStateMirror &rendered, bool isDirectHTMLActive,
                                      bool directHTMLAllowed)
{
    // Taken on every planning: an append this update does not use is gone.
    const std::optional<PendingAppend> taken = std::exchange(pendingAppend, std::nullopt);
    const RenderedStateMirror candidate = candidateMirror(input);

    // While a diff is prepared the page keeps what it shows.
    if (input.diffState.isPending && !rendered.isEmpty())
        return UpdatePlans::Skip{};

    // A refused document is never loaded directly: the page would read the
    // whole file behind the message that says it is too large.
    if (input.fileType.kind() == FileType::Kind::html && !input.isSourceMode && input.filePath && directHTMLAllowed &&
        !input.isRejected)
        return UpdatePlans::DirectHTMLLoad{*input.filePath};

    if (isDirectHTMLActive)
        return UpdatePlans::ExitDirectThenRender{RenderRequest::from(input), isSwitch(input, rendered)};

    if (taken && taken->revision == input.contentRevision) {
        RenderedStateMirror moved = candidate;
        moved.contentRevision = rendered.contentRevision;
        moved.truncation = rendered.truncation;
        if (moved == rendered) {
            return UpdatePlans::Append{AppendRequest{taken->chunk, taken->revision, input.fileType, input.filePath,
                                                     input.isSourceMode, input.truncation, input.generation}};
        }
    }

    if (candidate == rendered)
        return UpdatePlans::Skip{};

    // The diff comes or goes over the document the page shows (a switch
    // between the source view and the diff), or changes its layout: the
    // page keeps the document rather than drawing it again under the diff.
    RenderedStateMirror sameDiff = candidate;
    sameDiff.diffState = rendered.diffState;
    if (rendered.diffState && sameDiff == rendered)
        return UpdatePlans::Diff{};

    return UpdatePlans::Render{RenderRequest::from(input), isSwitch(input, rendered)};
}

} // namespace tandro
