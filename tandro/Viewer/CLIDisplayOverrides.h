#pragma once

#include "TandroKit/Requests/CLIOpenOptions.h"
#include "tandro/Git/GitComparisonTarget.h"
#include "tandro/Viewer/ViewerDisplayMode.h"

#include <optional>

namespace tandro {

// The display mode, comparison target and line an open request asks for,
// carried to the document presenter and to a new window.
struct CLIDisplayOverrides {
    std::optional<ViewerDisplayMode> displayMode;
    std::optional<GitComparisonTarget> comparisonTarget;
    std::optional<int> line;         // 1-based line to reveal
    std::optional<QString> fragment; // a link's fragment to reveal, as written

    CLIDisplayOverrides() = default;
    explicit CLIDisplayOverrides(const CLIOpenOptions &options);

    bool operator==(const CLIDisplayOverrides &) const = default;
};

} // namespace tandro
