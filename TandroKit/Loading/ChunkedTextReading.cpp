/*
 * Streams the rest of a text file in pieces that end on a line where possible. open checks the
 * descriptor and hands it to a reader, which keeps it, the byte offset and the size limits in
 * State until it is destroyed. Each nextChunk call reads at the offset, looks for a place to cut,
 * moves the offset to the cut, and only then decodes and normalizes the piece. readNextChunk runs
 * that blocking work in the background.
 */
#include "TandroKit/Loading/ChunkedTextReading.h"

#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/Foundation/FileNameCoding.h"
#include "TandroKit/Foundation/Logging.h"
#include "TandroKit/Loading/LoadingLimits.h"

#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace tandro {

QFuture<std::optional<TextChunk>> readNextChunk(std::shared_ptr<ChunkedTextReading> reader)
{
    // The lambda holds its own shared pointer, so the reader stays alive until the work is done
    // even if the caller drops it.
    return withBlockingWork(WorkPriority::userInitiated, [reader]() -> std::optional<TextChunk> {
        if (!reader)
            return std::nullopt;
        return reader->nextChunk();
    });
}

namespace {

QStringConverter::Encoding converterFor(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::utf16LE:
        return QStringConverter::Utf16LE;
    case TextEncoding::utf16BE:
        return QStringConverter::Utf16BE;
    case TextEncoding::utf8:
    case TextEncoding::utf8WithBOM:
        break;
    }
    return QStringConverter::Utf8;
}

// Reads up to `size` bytes at `offset`; a short answer means the end of the
// file. None on an I/O error.
std::optional<QByteArray> readAt(int fd, qint64 offset, qint64 size)
{
    QByteArray buffer(static_cast<qsizetype>(size), Qt::Uninitialized);
    qint64 filled = 0;
    while (filled < size) {
        // pread takes an explicit position and leaves the descriptor's own untouched, so
        // State::offset alone says where reading continues. It may return less than asked for,
        // hence the loop.
        const ssize_t n = ::pread(fd, buffer.data() + filled, static_cast<size_t>(size - filled),
                                  static_cast<off_t>(offset + filled));
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        filled += n;
    }
    buffer.truncate(static_cast<qsizetype>(filled));
    return buffer;
}

// The largest cut at or before `end` that splits no character, so that every
// chunk decodes on its own (a line longer than the search limit is cut).
qsizetype characterBoundary(const QByteArray &bytes, TextEncoding encoding, qsizetype end)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    if (TextDecoding::unitSize(encoding) == 1) {
        qsizetype lead = end;
        // Step back over at most three continuation bytes to a lead byte.
        while (lead > 0 && end - lead < 4 && (data[lead - 1] & 0xC0) == 0x80)
            --lead;
        if (lead > 0 && data[lead - 1] >= 0xC0) {
            const unsigned char b = data[lead - 1];
            // The lead byte tells how long its character is. With end at 10 and the bytes E2 82 at
            // 8 and 9, three bytes are needed but two are there, so the cut moves back to 8. If
            // that would leave nothing, end is kept so that the reader still advances.
            const qsizetype length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            if (end - (lead - 1) < length)
                return lead - 1 > 0 ? lead - 1 : end;
        }
        return end;
    }
    if (end < 2)
        return end;
    const bool little = encoding == TextEncoding::utf16LE;
    // The high byte of the last UTF-16 unit, which comes second in little endian and first in big
    // endian. D8 to DB marks the first half of a surrogate pair, whose second half would fall into
    // the next chunk.
    const unsigned hi = little ? data[end - 1] : data[end - 2];
    // Keep a surrogate pair together.
    if (hi >= 0xD8 && hi <= 0xDB && end > 2)
        return end - 2;
    return end;
}

QString decodePiece(const QByteArray &bytes, TextEncoding encoding)
{
    if (TextDecoding::unitSize(encoding) == 1)
        return QString::fromUtf8(bytes);
    QStringDecoder decoder(converterFor(encoding), QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

} // namespace

struct FileChunkedTextReader::State {
    // Guards everything below: two "more lines" requests may overlap.
    std::mutex mutex;
    int fd = -1;
    TextEncoding encoding = TextEncoding::utf8;
    qint64 offset = 0;
    qint64 chunkBytes = LoadingLimits::chunkBytes;
    qint64 maxLineSearchBytes = LoadingLimits::maxChunkLineSearchBytes;
    // Set by a read error and not cleared again, so later calls return none without touching the
    // file.
    bool failed = false;
};

FileChunkedTextReader::FileChunkedTextReader(int fd, TextEncoding encoding, qint64 offset, qint64 chunkBytes,
                                             qint64 maxLineSearchBytes)
    : m_state(std::make_unique<State>())
{
    m_state->fd = fd;
    m_state->encoding = encoding;
    m_state->offset = offset;
    // Zero or a negative size, such as the default -1 of open, keeps the limit already set in
    // State.
    if (chunkBytes > 0)
        m_state->chunkBytes = chunkBytes;
    if (maxLineSearchBytes > 0)
        m_state->maxLineSearchBytes = maxLineSearchBytes;
}

FileChunkedTextReader::~FileChunkedTextReader()
{
    if (m_state && m_state->fd >= 0)
        ::close(m_state->fd);
}

std::shared_ptr<FileChunkedTextReader> FileChunkedTextReader::open(const NormalizedTextCache &cache, qint64 chunkBytes,
                                                                   qint64 maxLineSearchBytes)
{
    // O_NONBLOCK keeps the open from waiting for a writer if the path is a FIFO; the fstat below
    // then turns it away.
    const int fd = ::open(encodeFileName(cache.path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // From here the reader owns the descriptor and its destructor closes it. The constructor is
    // private, so std::make_shared could not call it.
    return std::shared_ptr<FileChunkedTextReader>(
        new FileChunkedTextReader(fd, cache.encoding, cache.nextOffset, chunkBytes, maxLineSearchBytes));
}

std::optional<TextChunk> FileChunkedTextReader::nextChunk()
{
    // Held for the whole call, so overlapping requests get consecutive chunks instead of the same
    // one twice.
    std::lock_guard lock(m_state->mutex);
    State &s = *m_state;
    if (s.failed)
        return std::nullopt;
    const qsizetype unit = TextDecoding::unitSize(s.encoding);

    auto first = readAt(s.fd, s.offset, s.chunkBytes);
    if (!first) {
        s.failed = true;
        qCWarning(lcLoading) << "chunk read failed at offset" << s.offset;
        return std::nullopt;
    }
    QByteArray bytes = std::move(*first);
    bool reachedEnd = bytes.size() < s.chunkBytes;

    // End on a line boundary: follow a long line a little further, then give
    // up and cut it on a character boundary.
    qsizetype cut = reachedEnd ? bytes.size() : TextDecoding::endOfLastLine(bytes, s.encoding);
    // Entered only when the first read holds no line end. With chunks of 64 bytes and a search
    // limit of 256, it reads up to three more times.
    while (!reachedEnd && cut == 0 && bytes.size() < s.maxLineSearchBytes) {
        const qsizetype searched = bytes.size();
        auto more = readAt(s.fd, s.offset + searched, s.chunkBytes);
        if (!more) {
            s.failed = true;
            return std::nullopt;
        }
        reachedEnd = more->size() < s.chunkBytes;
        bytes.append(*more);
        if (reachedEnd) {
            cut = bytes.size();
        } else {
            // Only the new piece is searched, as the earlier bytes had no line end. If 64 bytes
            // were searched and a line ends at 10 in the new piece, the cut is 74.
            const qsizetype inMore = TextDecoding::endOfLastLine(*more, s.encoding);
            cut = inMore > 0 ? searched + inMore : 0;
        }
    }
    // Either the line is longer than the limit or nothing was left to read. The remainder is taken
    // off first so that a UTF-16 unit is not halved: 7 bytes give an end of 6.
    if (cut == 0)
        cut = characterBoundary(bytes, s.encoding, bytes.size() - bytes.size() % unit);
    bytes.truncate(cut);
    // Advances by the bytes kept, not by those read, so the next call reads the tail again. It
    // must count file bytes, before normalizing changes the text's length.
    s.offset += cut;

    TextChunk chunk;
    chunk.text = decodePiece(bytes, s.encoding);
    if (!reachedEnd) {
        // A file that ends exactly at the chunk's end is at its end too.
        struct stat st {};
        // If fstat fails the chunk is simply not marked as last, and the next call finds the end
        // by reading nothing.
        if (::fstat(s.fd, &st) == 0 && s.offset >= st.st_size)
            reachedEnd = true;
    }
    TextDecoding::normalize(chunk.text);
    chunk.isAtEnd = reachedEnd;
    return chunk;
}

} // namespace tandro
