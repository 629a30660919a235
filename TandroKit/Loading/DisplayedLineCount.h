#pragma once

#include <QString>
#include <QtGlobal>

namespace tandro {

// The number of lines a text shows: one per line feed, plus one for a last
// line without a line feed. An empty text has no lines.
namespace DisplayedLineCount {
qint64 count(const QString &text);
// Same, when the caller already counted the line feeds of `text`.
qint64 count(qint64 newlines, const QString &text);
// Line feeds in a text (the bytes equal to 10 of its UTF-8 form).
qint64 newlineCount(const QString &text);
} // namespace DisplayedLineCount

} // namespace tandro
