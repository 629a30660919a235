#pragma once

#include <functional>

namespace tandro {

// What the PDF surface reports outward: a zoom the user set with a gesture,
// and a rotation asked for with the overlay (-90 or +90).
struct PDFSurfaceActions {
    std::function<void(double)> onZoomChanged;
    std::function<void(int)> onRotate;
};

} // namespace tandro
