#pragma once

#include <QtGlobal>

namespace tandro {

// Ask the page to bring a line into view. The page reveals each request once:
// a request is new when its identifier differs from the last one delivered.
struct LineRevealRequest {
    qint64 identifier = 0;
    int line = 1; // 1-based line of the document's text

    friend bool operator==(const LineRevealRequest &, const LineRevealRequest &) = default;
};

} // namespace tandro
