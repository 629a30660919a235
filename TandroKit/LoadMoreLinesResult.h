#pragma once

#include <QString>

namespace tandro {

// The next chunk of a truncated text, fetched when the page asks for more lines.
struct LoadMoreLinesResult {
    QString chunk;           // the text that follows what the page shows
    int contentRevision = 0; // the content's revision once the chunk is appended
    bool isComplete = false; // the chunk reaches the end of the file

    friend bool operator==(const LoadMoreLinesResult &, const LoadMoreLinesResult &) = default;
};

} // namespace tandro
