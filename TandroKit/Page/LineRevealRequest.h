#pragma once

#include <QString>
#include <QtGlobal>

namespace tandro {

// Ask the page to bring a line into view. The page reveals each request once:
// a request is new when its identifier differs from the last one delivered.
// The line is one of the document shown once the request was made, and of
// no other: a page that still shows the one before (another file, or the same
// file in another mode) does not get it until the new one is rendered.
struct LineRevealRequest {
    qint64 identifier = 0;
    int line = 1;    // 1-based line of the document's text
    QString pathKey; // the document's path key; empty: whatever is shown
    // A link's fragment ("part" of "OTHER.md#part"), as written: the page
    // finds the element it names by its own rule and shows it instead of
    // the line.
    QString fragment;

    friend bool operator==(const LineRevealRequest &, const LineRevealRequest &) = default;
};

} // namespace tandro
