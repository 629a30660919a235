#pragma once

#include "tandro/Viewer/PathKeyedTable.h"

namespace tandro {

// Every file's remembered zoom, shared by all windows and kept in the user
// defaults under "ViewerZoomLevels".
class ZoomStore {
public:
    static constexpr double minimumZoom = 0.5;
    static constexpr double maximumZoom = 2.0;

    explicit ZoomStore(UserDefaults &defaults);

    // The zoom to present the file at: the stored value clamped to
    // 0.5...2.0 (not a number reads as 0.5), 1.0 for a file never zoomed.
    // Reading never rewrites the stored value.
    double zoom(const QString &path) const;
    void setZoom(double zoom, const QString &path);
    void migrate(const QString &from, const QString &to);

    static double clamped(double zoom);

private:
    PathKeyedDictionary<double> m_zooms;
};

} // namespace tandro
