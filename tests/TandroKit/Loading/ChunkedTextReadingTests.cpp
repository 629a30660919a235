#include "TandroKit/Loading/ChunkedTextReading.h"
#include "TandroKit/Loading/ViewerLoadPipeline.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace tandro;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

std::shared_ptr<FileChunkedTextReader> openReader(const QString &path, TextEncoding encoding, qint64 chunkBytes,
                                                  qint64 maxLineSearchBytes = -1)
{
    NormalizedTextCache cache;
    cache.path = path;
    cache.encoding = encoding;
    cache.nextOffset = TextDecoding::bomLength(encoding);
    return FileChunkedTextReader::open(cache, chunkBytes, maxLineSearchBytes);
}

// Reads to the end; fails the test on a read error or a runaway loop.
QStringList readAll(ChunkedTextReading &reader)
{
    QStringList chunks;
    for (int i = 0; i < 10000; ++i) {
        const auto chunk = reader.nextChunk();
        if (!chunk) {
            ADD_FAILURE() << "chunk read failed";
            return chunks;
        }
        chunks << chunk->text;
        if (chunk->isAtEnd)
            return chunks;
    }
    ADD_FAILURE() << "no end";
    return chunks;
}

QByteArray utf16(const QString &text, bool little)
{
    QByteArray out(little ? "\xFF\xFE" : "\xFE\xFF");
    for (QChar c : text) {
        const char lo = char(c.unicode() & 0xFF);
        const char hi = char(c.unicode() >> 8);
        out.append(little ? lo : hi).append(little ? hi : lo);
    }
    return out;
}

} // namespace

// Chunks read to the end give back the file exactly, whatever the chunk size
// and however characters and lines fall on the chunk boundaries.
TEST(ChunkedTextReading, ChunksReproduceTheText)
{
    QTemporaryDir dir;
    QString text;
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("zeile %1 — größe ✓ 😀\n").arg(i);
    text += QStringLiteral("no final newline 😀");
    const QString longLine = QString(5000, QLatin1Char('x')) + QStringLiteral("é\nshort\n");

    struct Case {
        const char *name;
        QByteArray bytes;
        TextEncoding encoding;
        QString expected;
    };
    const Case cases[] = {
        {"utf8", text.toUtf8(), TextEncoding::utf8, text},
        {"bom", "\xEF\xBB\xBF" + text.toUtf8(), TextEncoding::utf8WithBOM, text},
        {"le", utf16(text, true), TextEncoding::utf16LE, text},
        {"be", utf16(text, false), TextEncoding::utf16BE, text},
        {"longline", longLine.toUtf8(), TextEncoding::utf8, longLine},
        {"empty", QByteArray(), TextEncoding::utf8, QString()},
    };
    for (const Case &c : cases) {
        for (qint64 chunkBytes : {7, 64, 1000, 1 << 20}) {
            for (qint64 search : {qint64(-1), chunkBytes}) {
                SCOPED_TRACE(std::string(c.name) + " chunk " + std::to_string(chunkBytes) + " search " +
                             std::to_string(search));
                const QString path = dir.filePath(QString::fromLatin1(c.name));
                writeFile(path, c.bytes);
                auto reader = openReader(path, c.encoding, chunkBytes, search);
                ASSERT_TRUE(reader);
                const QStringList chunks = readAll(*reader);
                EXPECT_EQ(chunks.join(QString()), c.expected);
                // Every chunk but the last ends a line unless a line outgrew the
                // search window (then it is cut between characters).
                if (search < 0 && c.expected != longLine) {
                    for (qsizetype i = 0; i + 1 < chunks.size(); ++i)
                        EXPECT_TRUE(chunks[i].endsWith(QLatin1Char('\n'))) << i;
                }
                for (const QString &chunk : chunks)
                    EXPECT_FALSE(chunk.contains(QChar(QChar::ReplacementCharacter)));
            }
        }
    }
}

TEST(ChunkedTextReading, ANulInALaterChunkIsShownNotFatal)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("nul.log");
    writeFile(path, QByteArray("one\r\ntwo\0three\n", 15));
    auto reader = openReader(path, TextEncoding::utf8, 1 << 20);
    ASSERT_TRUE(reader);
    EXPECT_EQ(readAll(*reader).join(QString()), QStringLiteral("one\ntwo\uFFFDthree\n"));
}

TEST(ChunkedTextReading, AShrinkingOrVanishingFileEndsPromptly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("shrink.log");
    QByteArray bytes;
    for (int i = 0; i < 1000; ++i)
        bytes += "line " + QByteArray::number(i) + "\n";
    writeFile(path, bytes);
    auto reader = openReader(path, TextEncoding::utf8, 256);
    ASSERT_TRUE(reader);
    const auto first = reader->nextChunk();
    ASSERT_TRUE(first && !first->isAtEnd);

    // Truncated in place: the reader reaches the end instead of waiting.
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 100), 0);
    const auto next = reader->nextChunk();
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->isAtEnd);
    EXPECT_TRUE(next->text.isEmpty());
    // Asking again after the end stays at the end.
    const auto again = reader->nextChunk();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isAtEnd);

    // Deleted while open: the open file keeps streaming what it held.
    writeFile(path, bytes);
    auto reader2 = openReader(path, TextEncoding::utf8, 256);
    ASSERT_TRUE(reader2);
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(readAll(*reader2).join(QString()).toUtf8(), bytes);
}

TEST(ChunkedTextReading, RefusesWhatIsNotARegularFile)
{
    QTemporaryDir dir;
    EXPECT_FALSE(openReader(dir.filePath("missing"), TextEncoding::utf8, 64));
    EXPECT_FALSE(openReader(dir.path(), TextEncoding::utf8, 64));
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(openReader(fifo, TextEncoding::utf8, 64)); // returns at once, no writer needed
}

TEST(ChunkedTextReading, DefaultFactoryContinuesAfterTheCache)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    writeFile(path, "skip\nkeep\n");
    auto cache = std::make_shared<NormalizedTextCache>();
    cache->path = path;
    cache->nextOffset = 5;
    auto reader = ViewerLoadPipeline::defaultChunkedReaderFactory()(cache, FileType(path));
    ASSERT_TRUE(reader);
    const auto chunk = reader->nextChunk();
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->text, QStringLiteral("keep\n"));
    EXPECT_TRUE(chunk->isAtEnd);
}

// With the default sizes a line longer than a chunk is cut into chunks of at
// most the chunk size (it was followed for 4 MB, each read of a single-line
// file eight chunks long).
TEST(ChunkedTextReading, ALineLongerThanAChunkIsCutIntoChunks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("one-line.txt");
    const qint64 size = 3 * LoadingLimits::chunkBytes + 100;
    writeFile(path, QByteArray(size, 'x'));
    NormalizedTextCache cache;
    cache.path = path;
    const auto reader = FileChunkedTextReader::open(cache);
    ASSERT_TRUE(reader);
    const QStringList chunks = readAll(*reader);
    ASSERT_EQ(chunks.size(), 4);
    for (const QString &chunk : chunks)
        EXPECT_LE(chunk.size(), LoadingLimits::chunkBytes);
    EXPECT_EQ(chunks.join(QString()).size(), size);
}
