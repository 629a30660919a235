#pragma once

#include <QRectF>

#include <vector>

namespace tandro {

// One found occurrence: its page and the rectangles it covers there, in
// points on the page as the file shows it (before any rotation the user
// added), one rectangle per line it spans.
struct PDFTextHit {
    int page = 0;
    std::vector<QRectF> rects;
    bool operator==(const PDFTextHit &) const = default;
};

} // namespace tandro
