#pragma once

#include "TandroKit/Loading/TextDecoding.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace tandro {

// What one load learned about a text file, handed to the chunked reader so
// that it continues where the load stopped, in the same encoding. The text
// itself is not kept: a streamed file is never held whole.
struct NormalizedTextCache {
    // The symlink-resolved path the text was read from.
    QString path;
    TextEncoding encoding = TextEncoding::utf8;
    // Byte offset where the next chunk starts (past the BOM and past what the
    // load already turned into text).
    qint64 nextOffset = 0;
    // Size and modification time (ns since the epoch) when the load looked.
    qint64 fileSize = 0;
    qint64 modifiedNs = 0;
    // Hash of the file's bytes when they were all read; none for a streamed
    // file.
    std::optional<quint64> contentHash;
};

} // namespace tandro
