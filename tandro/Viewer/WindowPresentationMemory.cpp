/*
 * Picks a scroll table by side, and joins a file's remembered side with the window-wide diff flag
 * into one display mode. The side is kept per path while the flag is shared, so turning it on
 * changes the mode given for all paths.
 */
#include "tandro/Viewer/WindowPresentationMemory.h"

namespace tandro {

double WindowPresentationMemory::scrollPosition(const QString &path, ViewerBridge::ViewMode mode) const
{
    const auto &table = mode == ViewerBridge::ViewMode::source ? sourcePositions : renderedPositions;
    return table.value(path).value_or(0.0);
}

void WindowPresentationMemory::setScrollPosition(double position, const QString &path, ViewerBridge::ViewMode mode)
{
    auto &table = mode == ViewerBridge::ViewMode::source ? sourcePositions : renderedPositions;
    table.setValue(position, path);
}

ViewerDisplayMode WindowPresentationMemory::displayMode(const QString &path) const
{
    // A path without an entry counts as rendered, so with the flag on it gives renderedDiff.
    const bool side = sourceSides.value(path).value_or(false);
    if (side)
        return showsDiff ? ViewerDisplayMode::diff : ViewerDisplayMode::source;
    return showsDiff ? ViewerDisplayMode::renderedDiff : ViewerDisplayMode::rendered;
}

// A per-path table missing from this list would lose track of its entries when a file moves.
void WindowPresentationMemory::migrate(const QString &from, const QString &to)
{
    renderedPositions.migrateValue(from, to);
    sourcePositions.migrateValue(from, to);
    sourceSides.migrateValue(from, to);
    rotations.migrateValue(from, to);
}

ViewerBridge::ViewMode WindowPresentationMemory::viewMode(ViewerDisplayMode mode)
{
    return isSourceMode(mode) ? ViewerBridge::ViewMode::source : ViewerBridge::ViewMode::rendered;
}

} // namespace tandro
