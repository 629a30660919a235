/*
 * Runs the load pipeline and checks the outcome it gives: streamed text, whole text, binary data
 * or missing, with a reason when a file is refused. Most tests write real files, call load(),
 * which builds the inputs and waits for the future, and take the result apart with shapeOf,
 * reasonOf and detailOf. Where a disk state is hard to produce, or the thread matters, a test puts
 * its own ContentLoader into the inputs before loading.
 */
#include "TandroKit/Loading/ViewerLoadPipeline.h"

#include "TandroKit/Loading/DisplayedLineCount.h"
#include "TandroKit/Loading/LoadingLimits.h"
#include "TandroPDFProbe/PDFDataProbe.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tandro;
using Pipeline = ViewerLoadPipeline;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Lines "line 1\n" ... until at least `size` bytes.
QByteArray numberedLines(qint64 size)
{
    // Each line is numbered, so a chunk that is lost, repeated or out of order changes the joined
    // text. The loop ends at the first line that reaches the size, so the result overshoots by
    // less than one line, which the 32 spare bytes cover.
    QByteArray out;
    out.reserve(size + 32);
    for (int i = 1; out.size() < size; ++i)
        out += "line " + QByteArray::number(i) + "\n";
    return out;
}

const QByteArray kPNG = QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                                            "1f15c4890000000d49444154789c6360000002000154a24f5d00000000"
                                            "49454e44ae426082");

// Turns the asynchronous load into a call that returns its outcome. Without a type argument, the
// type is taken from the path; the lambda is the check that decides whether PDF data is readable.
Pipeline::Outcome load(const QString &path, bool oneShot = false, std::optional<FileType> type = std::nullopt)
{
    auto inputs = Pipeline::makeInputs(path, type.value_or(FileType(path)), std::make_shared<DefaultFileReader>(),
                                       [](const QByteArray &bytes) { return PDFDataProbe::isReadable(bytes); });
    auto future = Pipeline::load(inputs, oneShot, false, MarkdownImageEmbedder::shared());
    future.waitForFinished();
    return future.result();
}

// Streamed and missing outcomes carry no reason, so nullopt can mean either accepted or a shape
// without one; tests that need to tell them apart check the shape as well.
std::optional<RejectReason> reasonOf(const Pipeline::Outcome &outcome)
{
    if (const auto *t = std::get_if<Pipeline::WholeText>(&outcome))
        return t->rejectReason;
    if (const auto *b = std::get_if<Pipeline::BinaryData>(&outcome))
        return b->rejectReason;
    return std::nullopt;
}

std::optional<RejectDetail> detailOf(const Pipeline::Outcome &outcome)
{
    if (const auto *t = std::get_if<Pipeline::WholeText>(&outcome))
        return t->rejectDetail;
    if (const auto *b = std::get_if<Pipeline::BinaryData>(&outcome))
        return b->rejectDetail;
    return std::nullopt;
}

// The order must match the alternatives of Pipeline::Outcome, because shapeOf casts the variant's
// index: 0 is streamed, 1 whole, 2 binary, 3 missing. A reordered variant would still compile and
// give wrong shapes.
enum class Shape { streamed, whole, binary, missing };

Shape shapeOf(const Pipeline::Outcome &outcome)
{
    return static_cast<Shape>(outcome.index());
}

class LoadPipeline : public ::testing::Test {
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(LoadPipeline, FixtureTable)
{
    writeFile(path("small.md"), "# Title\n\nText\n");
    writeFile(path("empty.txt"), "");
    // The explicit length keeps the bytes after the NUL; without it QByteArray would stop at abc.
    writeFile(path("nul.txt"), QByteArray("abc\0def\n", 8));
    // The literal is split because a hex escape takes in every hex digit that follows, and E is
    // one. The length 7 is 1 + 3 + 3.
    writeFile(path("nul.bin"), QByteArray("\x7f"
                                          "ELF\0\0\0",
                                          7));
    writeFile(path("nul.dat"), QByteArray("\x7f"
                                          "ELF\0\0\0",
                                          7));
    writeFile(path("text.zip"), "plain text\n");
    writeFile(path("setup"), "#!/bin/sh\necho hi\n");
    writeFile(path(".clang-format"), "BasedOnStyle: LLVM\n");
    writeFile(path("shot.png"), kPNG);
    writeFile(path("fake.png"), "not an image\n");
    // Sparse files: sizes past the limits without writing the bytes.
    writeFile(path("big.html"), "<html>");
    // One byte over the limit. Growing the file fills it with zero bytes, yet the table expects
    // tooLarge and not containsNulBytes, so the size decides before the content.
    ASSERT_TRUE(QFile::resize(path("big.html"), LoadingLimits::wholeDocumentBytes + 1));
    writeFile(path("big.png"), kPNG);
    ASSERT_TRUE(QFile::resize(path("big.png"), LoadingLimits::imageBytes + 1));
    writeFile(path("huge.log"), "first line\n");
    // 10LL keeps the product in 64 bits: 10737418240 does not fit a 32-bit int. The load has to
    // come back after reading just a part of this file; reading it whole would exhaust time or
    // memory.
    ASSERT_TRUE(QFile::resize(path("huge.log"), 10LL * 1024 * 1024 * 1024));
    writeFile(path("bad.pdf"), "%PDF-1.4 this is not really a pdf");
    writeFile(path("invalid.txt"), "caf\xe9 ok\n");
    QDir(dir.path()).mkdir("folder.md");
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
    // pipeline that opened it that way would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.log")).constData(), 0600), 0);
    // A listening socket: stat says socket; it must never be opened.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(path("socket.txt"));
    // sun_path is a short fixed array. Strictly less leaves room for the final NUL, which the
    // zeroed address already holds. A very long temporary path fails here rather than being cut.
    ASSERT_LT(size_t(socketPath.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(sock, 1), 0);
    // Two links that point at each other never resolve to a file, and the table expects the same
    // outcome as for a missing one.
    ASSERT_EQ(::symlink("loop-b.md", QFile::encodeName(path("loop-a.md")).constData()), 0);
    ASSERT_EQ(::symlink("loop-a.md", QFile::encodeName(path("loop-b.md")).constData()), 0);

    struct Row {
        QString path;
        Shape shape;
        std::optional<RejectReason> reason;
    };
    // nul.txt, nul.bin and nul.dat all hold NUL bytes, but the .txt gets containsNulBytes and the
    // other two unsupportedFormat. A refusal still has a shape to check: fake.png stays binary,
    // big.html whole. Reading /dev/zero never reaches an end, so it must be refused by its kind.
    const Row rows[] = {
        {path("small.md"), Shape::whole, std::nullopt},
        {path("empty.txt"), Shape::whole, std::nullopt},
        {path("invalid.txt"), Shape::whole, std::nullopt},
        {path("nul.txt"), Shape::whole, RejectReason::containsNulBytes},
        {path("nul.bin"), Shape::whole, RejectReason::unsupportedFormat},
        {path("nul.dat"), Shape::whole, RejectReason::unsupportedFormat},
        // Refused by name, whatever the bytes: the same answer lists dim by.
        {path("text.zip"), Shape::whole, RejectReason::unsupportedFormat},
        {path("setup"), Shape::whole, std::nullopt},
        {path(".clang-format"), Shape::whole, std::nullopt},
        {path("shot.png"), Shape::binary, std::nullopt},
        {path("fake.png"), Shape::binary, RejectReason::damaged},
        {path("big.html"), Shape::whole, RejectReason::tooLarge},
        {path("big.png"), Shape::binary, RejectReason::tooLarge},
        {path("huge.log"), Shape::streamed, std::nullopt},
        {test::fixturePath("pdf/one-page.pdf"), Shape::binary, std::nullopt},
        {path("bad.pdf"), Shape::binary, RejectReason::damaged},
        {path("pipe.log"), Shape::whole, RejectReason::unsupportedFormat},
        {path("socket.txt"), Shape::whole, RejectReason::unsupportedFormat},
        {QStringLiteral("/dev/zero"), Shape::whole, RejectReason::unsupportedFormat},
        {path("folder.md"), Shape::whole, RejectReason::unsupportedFormat},
        {path("missing.md"), Shape::missing, std::nullopt},
        {path("loop-a.md"), Shape::missing, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        const auto outcome = load(row.path);
        EXPECT_EQ(shapeOf(outcome), row.shape);
        EXPECT_EQ(reasonOf(outcome), row.reason);
        EXPECT_FALSE(detailOf(outcome).has_value()) << "readable files need no detail";
    }
    ::close(sock);
}

TEST_F(LoadPipeline, WholeTextCarriesTextHashAndCache)
{
    // The first two files have the same bytes under different names, so equal hashes show that the
    // path plays no part; the third differs by one character.
    writeFile(path("a.md"), "\xEF\xBB\xBFhello\r\nworld\n");
    writeFile(path("b.md"), "\xEF\xBB\xBFhello\r\nworld\n");
    writeFile(path("c.md"), "\xEF\xBB\xBFhello\r\nworld!\n");
    const auto a = std::get<Pipeline::WholeText>(load(path("a.md")));
    const auto b = std::get<Pipeline::WholeText>(load(path("b.md")));
    const auto c = std::get<Pipeline::WholeText>(load(path("c.md")));
    EXPECT_EQ(a.text, QStringLiteral("hello\nworld\n")); // BOM dropped, CRLF folded
    ASSERT_TRUE(a.contentHash && b.contentHash && c.contentHash);
    EXPECT_EQ(*a.contentHash, *b.contentHash);
    EXPECT_NE(*a.contentHash, *c.contentHash);
    ASSERT_TRUE(a.cache);
    EXPECT_EQ(a.cache->contentHash, a.contentHash);
    EXPECT_EQ(a.cache->path, path("a.md"));
    EXPECT_FALSE(a.hasDeclaredHTMLCharset.has_value()); // not HTML
}

TEST_F(LoadPipeline, TextDecodings)
{
    const QString expected = QStringLiteral("grüße ✓\n");
    const QByteArray utf8 = expected.toUtf8();
    QByteArray le("\xFF\xFE");
    QByteArray be("\xFE\xFF");
    // The low byte comes first in le and last in be: ✓ is U+2713, so it becomes 13 27 and 27 13.
    // Each character here fits one UTF-16 unit, so no surrogate pairs arise. The byte order marks
    // put in above tell the decoder which order to use.
    for (QChar c : expected) {
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    writeFile(path("plain.txt"), utf8);
    writeFile(path("bom.txt"), "\xEF\xBB\xBF" + utf8);
    writeFile(path("le.txt"), le);
    writeFile(path("be.txt"), be);
    writeFile(path("latin1.txt"), "gr\xFC\xDF"
                                  "e\n");
    for (const char *name : {"plain.txt", "bom.txt", "le.txt", "be.txt"}) {
        SCOPED_TRACE(name);
        const auto outcome = load(path(QString::fromLatin1(name)));
        ASSERT_EQ(shapeOf(outcome), Shape::whole);
        EXPECT_EQ(std::get<Pipeline::WholeText>(outcome).text, expected);
    }
    // Not UTF-8: shown with replacement characters, not refused.
    const auto latin1 = std::get<Pipeline::WholeText>(load(path("latin1.txt")));
    EXPECT_FALSE(latin1.rejectReason);
    // Each of the two bytes that are not valid UTF-8 becomes one U+FFFD, and the e after them
    // survives.
    EXPECT_EQ(latin1.text, QStringLiteral("gr\uFFFD\uFFFDe\n"));
}

TEST_F(LoadPipeline, HTMLDeclaredCharsetFlag)
{
    writeFile(path("with.html"), "<!doctype html><html><head><META charset=\"utf-8\"></head></html>");
    writeFile(path("equiv.html"),
              "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head></html>");
    // The word charset= stands only in the title, so a plain search of the text would answer
    // wrongly; a meta tag is what counts.
    writeFile(path("without.html"), "<html><head><title>charset=</title></head></html>");
    EXPECT_EQ(std::get<Pipeline::WholeText>(load(path("with.html"))).hasDeclaredHTMLCharset, true);
    EXPECT_EQ(std::get<Pipeline::WholeText>(load(path("equiv.html"))).hasDeclaredHTMLCharset, true);
    // An empty optional is not equal to false, so this also shows that the flag was set for HTML,
    // unlike for a .md file.
    EXPECT_EQ(std::get<Pipeline::WholeText>(load(path("without.html"))).hasDeclaredHTMLCharset, false);
}

TEST_F(LoadPipeline, LargeTextIsStreamedAndChunksReproduceTheFile)
{
    // More than wholeTextBytes, so the file is streamed. The first piece is at most chunkBytes
    // long, which leaves more than two chunks for the loop to fetch.
    const QByteArray bytes = numberedLines(LoadingLimits::wholeTextBytes + 3 * LoadingLimits::chunkBytes + 123);
    writeFile(path("big.log"), bytes);
    auto outcome = load(path("big.log"));
    ASSERT_EQ(shapeOf(outcome), Shape::streamed);
    auto streamed = std::get<Pipeline::StreamedText>(outcome);
    EXPECT_FALSE(streamed.isComplete);
    ASSERT_TRUE(streamed.reader);
    EXPECT_LE(streamed.text.size(), LoadingLimits::chunkBytes);
    EXPECT_TRUE(streamed.text.endsWith(QLatin1Char('\n'))); // line-aligned

    QString all = streamed.text;
    int chunks = 1;
    // Each read is awaited before the next is asked for, since the reader carries the position.
    // The final chunk may end without a newline, and the chunk count stops the test if the end is
    // never reported.
    for (;;) {
        auto future = readNextChunk(streamed.reader);
        future.waitForFinished();
        const auto chunk = future.result();
        ASSERT_TRUE(chunk.has_value());
        EXPECT_TRUE(chunk->isAtEnd || chunk->text.endsWith(QLatin1Char('\n')));
        all += chunk->text;
        ++chunks;
        if (chunk->isAtEnd)
            break;
        ASSERT_LT(chunks, 100);
    }
    EXPECT_EQ(all.toUtf8(), bytes);
    // The text ends with a newline and the counts are equal, so the last newline does not begin
    // another displayed line.
    EXPECT_EQ(DisplayedLineCount::count(all), bytes.count('\n'));
}

TEST_F(LoadPipeline, OneShotModeGivesTextWithoutReader)
{
    writeFile(path("small.md"), "# Hi\n");
    writeFile(path("page.html"), "<p>x</p>");
    writeFile(path("big.txt"), numberedLines(LoadingLimits::wholeTextBytes + 10));
    writeFile(path("nul.md"), QByteArray("a\0b", 3));

    // One-shot loads give StreamedText even for small Markdown and HTML, which otherwise come back
    // as WholeText. No reader is handed over, so what is in text is all the caller gets.
    const auto small = std::get<Pipeline::StreamedText>(load(path("small.md"), true));
    EXPECT_EQ(small.text, QStringLiteral("# Hi\n"));
    EXPECT_TRUE(small.isComplete);
    EXPECT_FALSE(small.reader);
    EXPECT_EQ(std::get<Pipeline::StreamedText>(load(path("page.html"), true)).text, QStringLiteral("<p>x</p>"));

    const auto big = std::get<Pipeline::StreamedText>(load(path("big.txt"), true));
    EXPECT_FALSE(big.isComplete);
    EXPECT_FALSE(big.reader);
    EXPECT_FALSE(big.text.isEmpty());

    // Refusals keep their shape: a reason with (empty) text.
    EXPECT_EQ(reasonOf(load(path("nul.md"), true)), RejectReason::containsNulBytes);

    // Images and PDFs arrive as data: URLs the page can draw; refused ones keep
    // their reason.
    writeFile(path("shot.png"), kPNG);
    writeFile(path("fake.png"), "not an image\n");
    const auto image = std::get<Pipeline::StreamedText>(load(path("shot.png"), true));
    EXPECT_EQ(image.text, QStringLiteral("data:image/png;base64,") + QString::fromLatin1(kPNG.toBase64()));
    EXPECT_TRUE(image.isComplete);
    const auto pdf = std::get<Pipeline::StreamedText>(load(test::fixturePath("pdf/one-page.pdf"), true));
    EXPECT_TRUE(pdf.text.startsWith(QStringLiteral("data:application/pdf;base64,JVBERi0")));
    EXPECT_EQ(reasonOf(load(path("fake.png"), true)), RejectReason::damaged);
}

TEST_F(LoadPipeline, RunsOffTheMainThread)
{
    writeFile(path("a.txt"), "x\n");
    QThread *readerThread = nullptr;
    // Notes the thread that calls probe and leaves the work to the default loader. It keeps the
    // address of the test's local pointer, so it can write from a const method; the test reads
    // that pointer only after waitForFinished, when the write is done.
    struct SpyLoader final : ContentLoader {
        QThread **seen;
        explicit SpyLoader(QThread **s) : seen(s) {}
        FileProbe probe(const QString &p) const override
        {
            *seen = QThread::currentThread();
            return DefaultContentLoader().probe(p);
        }
        ContentRead read(const QString &p, qint64 max, bool prefix) const override
        {
            return DefaultContentLoader().read(p, max, prefix);
        }
    };
    auto inputs =
        Pipeline::makeInputs(path("a.txt"), FileType(path("a.txt")), std::make_shared<DefaultFileReader>(), {});
    inputs.contentLoader = std::make_shared<SpyLoader>(&readerThread);
    auto future = Pipeline::load(inputs, false, false, nullptr);
    future.waitForFinished();
    // Without this check a probe that never ran would pass the next line, as null also differs
    // from the main thread.
    ASSERT_NE(readerThread, nullptr);
    EXPECT_NE(readerThread, QCoreApplication::instance()->thread());
}

// The wording is compared exactly, so a changed message has to be changed here too, and a run with
// a translation would differ.
TEST(RejectReason, LocalizedMessages)
{
    EXPECT_EQ(localizedMessage(RejectReason::unsupportedFormat),
              QStringLiteral("This file format is not supported for preview."));
    EXPECT_EQ(localizedMessage(RejectReason::tooLarge), QStringLiteral("This file is too large to display."));
    EXPECT_EQ(localizedMessage(RejectReason::containsNulBytes),
              QStringLiteral("This file contains NUL bytes and is treated as binary."));
    EXPECT_EQ(localizedMessage(RejectReason::damaged),
              QStringLiteral("This document is damaged and cannot be displayed."));
    // A detail says what is true instead of the reason's words.
    EXPECT_EQ(localizedMessage(RejectReason::damaged, RejectDetail::notPermitted),
              QStringLiteral("You do not have permission to read this file."));
    EXPECT_EQ(localizedMessage(RejectReason::damaged, RejectDetail::readFailed),
              QStringLiteral("This file could not be read from the disk."));
}

// A file the user may not read is refused with a detail saying so, not as
// damaged. Root reads everything, so this needs an ordinary user.
TEST_F(LoadPipeline, AFileWithoutReadPermissionSaysSo)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may read any file";
    for (const char *name : {"locked.md", "locked.png", "locked.html", "locked.txt"}) {
        SCOPED_TRACE(name);
        const QString file = path(QString::fromLatin1(name));
        writeFile(file, "# text\n");
        // Removes every permission. The temporary folder can still be deleted, because deleting a
        // file depends on the folder's permissions, not the file's.
        ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::Permissions()));
        auto inputs = Pipeline::makeInputs(file, FileType(file), std::make_shared<DefaultFileReader>(), {});
        const auto outcome = Pipeline::loadNow(inputs, false, false, nullptr);
        EXPECT_EQ(reasonOf(outcome), RejectReason::damaged);
        EXPECT_EQ(detailOf(outcome), RejectDetail::notPermitted);
    }
}

// What the disk does between the probe and the read: the file vanishes, turns
// into a FIFO, grows past its limit or fails to read. Each ends in an outcome,
// never a hang.
TEST(LoadPipelineRaces, ChangesBetweenProbeAndRead)
{
    // probe reports a regular file and read then answers with the scripted status, which is what
    // the pipeline meets when the file changes in between. The disk is not touched, so the /x
    // paths need not exist.
    struct ScriptedLoader final : ContentLoader {
        ContentRead::Status status;
        explicit ScriptedLoader(ContentRead::Status s) : status(s) {}
        FileProbe probe(const QString &) const override { return {FileProbe::Kind::regularFile, 10, 1}; }
        ContentRead read(const QString &, qint64, bool) const override { return {status, {}}; }
    };
    struct Row {
        const char *path;
        ContentRead::Status status;
        Shape shape;
        std::optional<RejectReason> reason;
        std::optional<RejectDetail> detail = std::nullopt;
    };
    // failed and notPermitted both become damaged and differ only in the detail. The shape follows
    // the file's type: the same failed status gives whole for .md and binary for .png.
    const Row rows[] = {
        {"/x/a.md", ContentRead::Status::missing, Shape::missing, std::nullopt},
        {"/x/a.md", ContentRead::Status::notRegular, Shape::whole, RejectReason::unsupportedFormat},
        {"/x/a.html", ContentRead::Status::tooLarge, Shape::whole, RejectReason::tooLarge},
        {"/x/a.md", ContentRead::Status::failed, Shape::whole, RejectReason::damaged, RejectDetail::readFailed},
        {"/x/a.png", ContentRead::Status::failed, Shape::binary, RejectReason::damaged, RejectDetail::readFailed},
        {"/x/a.pdf", ContentRead::Status::notRegular, Shape::binary, RejectReason::unsupportedFormat},
        {"/x/a.txt", ContentRead::Status::notPermitted, Shape::whole, RejectReason::damaged,
         RejectDetail::notPermitted},
        {"/x/a.pdf", ContentRead::Status::notPermitted, Shape::binary, RejectReason::damaged,
         RejectDetail::notPermitted},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path);
        const QString path = QString::fromLatin1(row.path);
        // No file reader: the pipeline goes straight to the loader.
        auto inputs = Pipeline::makeInputs(path, FileType(path), nullptr, {});
        inputs.contentLoader = std::make_shared<ScriptedLoader>(row.status);
        const auto outcome = Pipeline::loadNow(inputs, false, false, nullptr);
        EXPECT_EQ(shapeOf(outcome), row.shape);
        EXPECT_EQ(reasonOf(outcome), row.reason);
        EXPECT_EQ(detailOf(outcome), row.detail);
    }
}

TEST_F(LoadPipeline, MarkdownHashFollowsItsImagesWhenEmbedding)
{
    writeFile(path("doc.md"), "![x](pic.png)\n");
    writeFile(path("pic.png"), kPNG);
    // Loads from disk again on each call, so the hashes before and after a change to pic.png can
    // be compared.
    auto hashOf = [&](bool embed) {
        auto inputs =
            Pipeline::makeInputs(path("doc.md"), FileType(path("doc.md")), std::make_shared<DefaultFileReader>(), {});
        return std::get<Pipeline::WholeText>(Pipeline::loadNow(inputs, false, embed, MarkdownImageEmbedder::shared()))
            .contentHash;
    };
    const auto plain = hashOf(false);
    const auto withImages = hashOf(true);
    EXPECT_EQ(withImages, hashOf(true));
    writeFile(path("pic.png"), kPNG + "changed");
    EXPECT_NE(withImages, hashOf(true));
    EXPECT_EQ(plain, hashOf(false)); // without embedding only the text counts
}
