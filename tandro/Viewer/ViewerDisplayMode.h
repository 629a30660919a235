#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace tandro {

// How a document is shown. `diff` is the source text with git changes
// marked, `renderedDiff` the rendered document with changes marked.
enum class ViewerDisplayMode { rendered, source, diff, renderedDiff };

inline constexpr std::array<ViewerDisplayMode, 4> allViewerDisplayModes{
    ViewerDisplayMode::rendered, ViewerDisplayMode::source, ViewerDisplayMode::diff, ViewerDisplayMode::renderedDiff};

QString rawValue(ViewerDisplayMode mode);

bool showsDiff(ViewerDisplayMode mode);
// On the source side: the text itself is shown (source, diff).
bool isSourceMode(ViewerDisplayMode mode);

// The mode the diff toggle leads to from `mode`: the first of two candidates
// that `canSelect` allows, or none (the caller keeps the current mode).
std::optional<ViewerDisplayMode> togglingDiff(ViewerDisplayMode mode,
                                              const std::function<bool(ViewerDisplayMode)> &canSelect);

// The mode to use instead of `mode` for the file at `path`, by its kind: a
// kind without a separate source view or without a diff of that side falls
// back to what it has.
ViewerDisplayMode supportedDisplayMode(ViewerDisplayMode mode, const QString &path);

inline size_t qHash(ViewerDisplayMode mode, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(mode), seed);
}

// The toolbar's two mode segments, also read by the main menu's mode items.
namespace ModeSegments {
inline constexpr std::array<ViewerDisplayMode, 2> modes{ViewerDisplayMode::rendered, ViewerDisplayMode::source};
// The segment on the same side as `mode`: 0 for rendered and renderedDiff, 1
// for source and diff.
int index(ViewerDisplayMode mode);
} // namespace ModeSegments

// Zoom commands a document surface takes.
enum class ZoomChange { zoomIn, zoomOut, reset };

} // namespace tandro
