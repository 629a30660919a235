/*
 * Pins the mapping between a file name as raw bytes and the QString that stands for it elsewhere.
 * The first test works on names alone, the second turns file addresses into paths, and the last
 * puts a file with an invalid name on disk and follows it from the folder listing to the loaded
 * text. Decoded names are encoded back and compared as bytes, so a decode that loses anything
 * shows up.
 */
#include "TandroKit/Files/DirectoryEnumeration.h"
#include "TandroKit/Files/FileNameDisplay.h"
#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/FileNameCoding.h"
#include "TandroKit/Loading/ViewerLoadPipeline.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace tandro;

TEST(FileNameCoding, EveryByteOfANameComesBack)
{
    const QByteArray names[] = {
        "plain.md",
        "caf\xc3\xa9.md",             // valid UTF-8
        "bad\xffname.md",             // a byte no UTF-8 holds
        "latin1-caf\xe9.md",          // a name written in Latin-1
        "cut\xe2\x82",                // a sequence cut short at the end
        "over\xc0\xaflong",           // an overlong "/"
        "surrogate\xed\xa0\x80.md",   // a UTF-16 surrogate written as UTF-8
        "\xf0\x9f\x98\x80 emoji.md",  // four bytes, valid
        "\xf4\x90\x80\x80 past.md",   // past U+10FFFF
        "mixed \xe2\x82\xac\xff\xfe", // valid then invalid
    };
    // The round trip must hold for every name, but the comparison with Qt's decoder only for valid
    // ones: QString::fromUtf8 puts a replacement character for a bad byte, from which the byte
    // can't be recovered.
    for (const QByteArray &bytes : names) {
        const QString decoded = decodeFileName(bytes);
        EXPECT_EQ(encodeFileName(decoded), bytes) << bytes.toHex().toStdString();
        if (bytes.isValidUtf8()) {
            EXPECT_EQ(decoded, QString::fromUtf8(bytes)) << "valid UTF-8 reads as usual";
        }
    }
    // The byte 0xFF becomes the lone surrogate U+DCFF. Valid UTF-8 never decodes to a lone
    // surrogate, so no valid name can be mistaken for this one.
    EXPECT_EQ(decodeFileName("bad\xffname.md"), QStringLiteral("bad") + QChar(0xdcff) + QStringLiteral("name.md"));
    EXPECT_EQ(displayedFileName(decodeFileName("bad\xffname.md")), QStringLiteral("bad\\xFFname.md"));
    // The second UTF-16 unit of this emoji is 0xDE00, a low surrogate as well, but a paired one:
    // it must not be taken for an escaped byte.
    EXPECT_EQ(displayedFileName(QStringLiteral("\U0001F600.md")), QStringLiteral("\U0001F600.md"));
}

TEST(FileNameCoding, AFileAddressGivesItsPathByteForByte)
{
    const struct {
        const char *address;
        QByteArray path; // empty: not a local file
    } cases[] = {
        {"file:///tmp/bad%FFname.md", "/tmp/bad\xffname.md"},
        {"file:///tmp/latin1-caf%E9.md", "/tmp/latin1-caf\xe9.md"},
        {"file:///tmp/caf%C3%A9%20x.md", "/tmp/caf\xc3\xa9 x.md"},
        {"file:///tmp/100%25%23.md", "/tmp/100%#.md"},
        {"file://localhost/tmp/a.md", "/tmp/a.md"},
        {"https://example.com/a.md", ""},
    };
    for (const auto &c : cases) {
        // The address stays percent-encoded up to here, so %FF can still become the single byte
        // 0xFF. For the https address the path must encode to nothing.
        const QString path = localFilePath(QUrl::fromEncoded(c.address));
        EXPECT_EQ(encodeFileName(path), c.path) << c.address;
    }
    // What Qt makes of a path comes back as it was.
    const QString odd = QStringLiteral("/tmp/a b#c?d%e \u00e9.md");
    EXPECT_EQ(localFilePath(QUrl::fromLocalFile(odd)), odd);
}

TEST(FileNameCoding, ANameThatIsNotUtf8IsListedAndOpens)
{
    // Listed as "bad\uFFFDname.md" before, a name no file had: "The file could
    // not be found".
    QTemporaryDir dir;
    // Links are resolved up front, so the comparisons below don't depend on how the temporary
    // folder is reached.
    const QByteArray folder = QFile::encodeName(QDir(dir.path()).canonicalPath());
    const QByteArray file = folder + "/bad\xffname.md";
    // Made with the system call, since a QFile takes its name as a QString and could not be given
    // the byte 0xFF.
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "# Hello\n", 8), 8);
    ::close(fd);

    const DefaultFileReader reader;
    const auto entries = DirectoryEnumeration::sortedEntries(decodeFileName(folder), false, reader);
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 1u);
    const QString listed = entries->front().path;
    EXPECT_EQ(encodeFileName(listed), file);
    EXPECT_TRUE(reader.regularFileExists(listed));
    EXPECT_EQ(pathKey(listed), listed);

    auto inputs = ViewerLoadPipeline::makeInputs(listed, FileType(listed), std::make_shared<DefaultFileReader>(),
                                                 [](const QByteArray &) { return false; });
    auto loading = ViewerLoadPipeline::load(inputs, false, false, MarkdownImageEmbedder::shared());
    loading.waitForFinished();
    const ViewerLoadPipeline::Outcome outcome = loading.result();
    // Null when the load ended in another alternative; the assertion then stops the test before
    // the pointer is used and prints which one it was.
    const auto *text = std::get_if<ViewerLoadPipeline::WholeText>(&outcome);
    ASSERT_TRUE(text) << "outcome " << outcome.index();
    EXPECT_FALSE(text->rejectReason.has_value());
    EXPECT_EQ(text->text, QStringLiteral("# Hello\n"));
}
