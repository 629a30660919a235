#pragma once

#include "TandroKit/Page/ViewerBridge.h"
#include "tandro/Viewer/PathKeyedTable.h"
#include "tandro/Viewer/ViewerDisplayMode.h"

namespace tandro {

// What one window remembers about the documents it has shown, for its own
// life only: scroll positions per file and side, which side each file was
// last shown on, whether the window shows diffs, PDF rotation per file.
class WindowPresentationMemory {
public:
    PathKeyedTable<double> renderedPositions;
    PathKeyedTable<double> sourcePositions;
    PathKeyedTable<bool> sourceSides;
    bool showsDiff = false;
    PathKeyedTable<int> rotations;

    // 0 when the file was never scrolled on that side.
    double scrollPosition(const QString &path, ViewerBridge::ViewMode mode) const;
    void setScrollPosition(double position, const QString &path, ViewerBridge::ViewMode mode);
    // The mode to show the file in: its last side, with or without the
    // window's diff.
    ViewerDisplayMode displayMode(const QString &path) const;
    // The file moved: its entries follow it.
    void migrate(const QString &from, const QString &to);

    // The page's view mode for a display mode's side.
    static ViewerBridge::ViewMode viewMode(ViewerDisplayMode mode);
};

} // namespace tandro
