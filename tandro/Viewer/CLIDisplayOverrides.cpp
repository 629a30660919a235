/*
 * Translates the display options of an open request into the viewer's own types. Line and fragment
 * are copied as they are, while the mode and the comparison target go through a switch each.
 */
#include "tandro/Viewer/CLIDisplayOverrides.h"

namespace tandro {

namespace {

ViewerDisplayMode displayModeFor(CLIDisplayModeOption option)
{
    switch (option) {
    case CLIDisplayModeOption::preview:
        return ViewerDisplayMode::rendered;
    case CLIDisplayModeOption::source:
        return ViewerDisplayMode::source;
    case CLIDisplayModeOption::diff:
        return ViewerDisplayMode::diff;
    }
    // Reached just by a value outside the enumeration; without it the function could end with no
    // return value.
    return ViewerDisplayMode::rendered;
}

GitComparisonTarget comparisonTargetFor(CLIComparisonTargetOption option)
{
    switch (option) {
    case CLIComparisonTargetOption::parentBranch:
        return GitComparisonTarget::parentBranch;
    case CLIComparisonTargetOption::defaultBranch:
        return GitComparisonTarget::defaultBranch;
    case CLIComparisonTargetOption::head:
        return GitComparisonTarget::head;
    }
    return GitComparisonTarget::parentBranch;
}

} // namespace

CLIDisplayOverrides::CLIDisplayOverrides(const CLIOpenOptions &options) : line(options.line), fragment(options.fragment)
{
    // An option not given stays unset, so a reader can tell "not asked for" from a chosen mode.
    if (options.displayMode)
        displayMode = displayModeFor(*options.displayMode);
    if (options.comparisonTarget)
        comparisonTarget = comparisonTargetFor(*options.comparisonTarget);
}

} // namespace tandro
