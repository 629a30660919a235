#pragma once

#include <QString>
#include <QtGlobal>

namespace tandro {

// The next chunk of a truncated text, fetched when the page asks for more lines.
struct LoadMoreLinesResult {
    QString chunk;                 // the text that follows what the page shows; empty when the read failed
    bool isTruncated = false;      // more lines remain after this chunk
    qint64 displayedLineCount = 0; // lines the text has once the chunk is appended
    qint64 contentRevision = 0;    // the content's revision once the chunk is appended
    bool failed = false;           // reading the chunk failed; no more lines will come

    friend bool operator==(const LoadMoreLinesResult &, const LoadMoreLinesResult &) = default;
};

} // namespace tandro
