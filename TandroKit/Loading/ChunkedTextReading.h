#pragma once

#include "TandroKit/Loading/FileType.h"
#include "TandroKit/Loading/NormalizedTextCache.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tandro {

struct TextChunk {
    // Whole lines (the last chunk may end without a line feed), normalized
    // like the rest of the text: CRLF folded, NUL shown as U+FFFD.
    QString text;
    bool isAtEnd = false;
};

// Supplies the rest of a streamed text, one line-aligned chunk at a time.
// Memory is bounded by the chunk asked for, never by the file.
class ChunkedTextReading {
public:
    virtual ~ChunkedTextReading() = default;
    // Blocking: reads the next chunk. Never call it on the main thread (use
    // readNextChunk). None means the read failed; the reader is then spent.
    // After the end it answers an empty chunk at its end.
    virtual std::optional<TextChunk> nextChunk() = 0;
};

// Makes a reader that continues the text described by the cache (whose path
// names the file). None (a null pointer) when the file cannot be opened as a
// regular file.
using ChunkedReaderFactory =
    std::function<std::shared_ptr<ChunkedTextReading>(std::shared_ptr<const NormalizedTextCache>, const FileType &)>;

// The next chunk of `reader`, read off the main thread.
QFuture<std::optional<TextChunk>> readNextChunk(std::shared_ptr<ChunkedTextReading> reader);

// The reader over a file on disk. It keeps the file open, so a file replaced
// by a save keeps streaming the text the first chunk came from; a file that
// shrinks ends early.
class FileChunkedTextReader final : public ChunkedTextReading {
public:
    ~FileChunkedTextReader() override;
    // Opens the file (O_NONBLOCK, then fstat: regular files only).
    // Sizes default to LoadingLimits (chunkBytes, maxChunkLineSearchBytes).
    static std::shared_ptr<FileChunkedTextReader> open(const NormalizedTextCache &cache, qint64 chunkBytes = -1,
                                                       qint64 maxLineSearchBytes = -1);

    std::optional<TextChunk> nextChunk() override;

private:
    FileChunkedTextReader(int fd, TextEncoding encoding, qint64 offset, qint64 chunkBytes, qint64 maxLineSearchBytes);
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace tandro
