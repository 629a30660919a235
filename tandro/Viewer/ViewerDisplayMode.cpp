/*
 * Names display modes and jump kinds as strings and works out which mode a window can move to. The
 * four modes form a grid: a rendered or a source side, each with or without diff. showsDiff reads
 * one axis and isSourceMode the other. togglingDiff crosses the diff axis, supportedDisplayMode
 * swaps a mode for one the file's kind has, and ModeSegments::index keeps only the side.
 */
#include "tandro/Viewer/ViewerDisplayMode.h"

#include "TandroKit/Loading/FileType.h"
#include "tandro/Viewer/DocumentJumpKind.h"

namespace tandro {

QString rawValue(ViewerDisplayMode mode)
{
    switch (mode) {
    case ViewerDisplayMode::rendered:
        return QStringLiteral("rendered");
    case ViewerDisplayMode::source:
        return QStringLiteral("source");
    case ViewerDisplayMode::diff:
        return QStringLiteral("diff");
    case ViewerDisplayMode::renderedDiff:
        return QStringLiteral("renderedDiff");
    }
    return {};
}

bool showsDiff(ViewerDisplayMode mode)
{
    return mode == ViewerDisplayMode::diff || mode == ViewerDisplayMode::renderedDiff;
}

bool isSourceMode(ViewerDisplayMode mode)
{
    return mode == ViewerDisplayMode::source || mode == ViewerDisplayMode::diff;
}

std::optional<ViewerDisplayMode> togglingDiff(ViewerDisplayMode mode,
                                              const std::function<bool(ViewerDisplayMode)> &canSelect)
{
    using M = ViewerDisplayMode;
    // The first candidate keeps the side and the second is the fallback on the other side: from
    // rendered, renderedDiff is tried first, and diff only when canSelect refuses it.
    std::array<M, 2> candidates{};
    switch (mode) {
    case M::diff:
        candidates = {M::source, M::rendered};
        break;
    case M::renderedDiff:
        candidates = {M::rendered, M::source};
        break;
    case M::rendered:
        candidates = {M::renderedDiff, M::diff};
        break;
    case M::source:
        candidates = {M::diff, M::renderedDiff};
        break;
    }
    for (const M candidate : candidates) {
        if (canSelect(candidate))
            return candidate;
    }
    return std::nullopt;
}

ViewerDisplayMode supportedDisplayMode(ViewerDisplayMode mode, const QString &path)
{
    using M = ViewerDisplayMode;
    using Kind = FileType::Kind;
    // Answered before the kind is looked at, so the switch below only has to deal with source,
    // diff and renderedDiff.
    if (mode == M::rendered)
        return M::rendered;
    switch (FileType(path).kind()) {
    case Kind::image:
    case Kind::pdf:
        return M::rendered;
    case Kind::csv: // no source-text diff
        // A csv file asked for diff therefore gets renderedDiff.
        return mode == M::source ? M::source : M::renderedDiff;
    case Kind::sourceCode: // always shown as highlighted code: no separate source view
        // Both diff modes end as diff here, while source goes back to rendered.
        return mode == M::source ? M::rendered : M::diff;
    case Kind::markdown:
        return mode;
    default: // the other plain kinds have no rendered diff
        return mode == M::source ? M::source : M::diff;
    }
}

namespace ModeSegments {
int index(ViewerDisplayMode mode)
{
    for (size_t i = 0; i < modes.size(); ++i) {
        if (isSourceMode(modes[i]) == isSourceMode(mode))
            return int(i);
    }
    // Not reached for the four modes, since the two segments cover both sides.
    return 0;
}
} // namespace ModeSegments

QString rawValue(DocumentJumpKind kind)
{
    switch (kind) {
    case DocumentJumpKind::heading:
        return QStringLiteral("heading");
    case DocumentJumpKind::changeBlock:
        return QStringLiteral("changeBlock");
    case DocumentJumpKind::functionDefinition:
        return QStringLiteral("functionDefinition");
    }
    return {};
}

} // namespace tandro
