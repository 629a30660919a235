/*
 * Builds a small folder tree for each test and checks which image links in a Markdown text become
 * data: URLs and which stay exactly as written. The fixture writes the files and remembers the
 * document's path; embed() runs a text through the shared embedder, and the tests compare the
 * returned text. Tests of the per-document cap build their own embedder with a small limit
 * instead. The last tests cover the fingerprint of a document's images and the format check by
 * content.
 */
#include "TandroKit/Loading/MarkdownImageEmbedder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tandro;

namespace {

const QByteArray kPNG = QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                                            "1f15c4890000000d49444154789c6360000002000154a24f5d00000000"
                                            "49454e44ae426082");
const QString kPNGData = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(kPNG.toBase64());

// Creates missing parent folders first, as QFile does not. A failed ASSERT leaves only this
// helper, not its caller; when that happens during SetUp, googletest still skips the test body.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class Embedder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // outside/secret.png sits beside the document's folder doc/.
        writeFile(root.filePath("doc/img/a.png"), kPNG);
        writeFile(root.filePath("doc/img/my pic.png"), kPNG);
        writeFile(root.filePath("doc/notimage.png"), "plain text, not an image");
        writeFile(root.filePath("outside/secret.png"), kPNG);
        ASSERT_EQ(::symlink(QFile::encodeName(root.filePath("outside/secret.png")).constData(),
                            QFile::encodeName(root.filePath("doc/link-out.png")).constData()),
                  0);
        // A relative link target is resolved from the link's own folder, so this one ends at
        // doc/img/a.png, inside the tree, while link-out.png above leads out of it.
        ASSERT_EQ(::symlink("img/a.png", QFile::encodeName(root.filePath("doc/link-in.png")).constData()), 0);
        // The README is never written: its text is passed to the embedder directly, and the path
        // gives the folder that links start from and must stay in.
        document = root.filePath("doc/README.md");
    }

    QString embed(const QString &markdown, qint64 cap = LoadingLimits::imageBytes) const
    {
        return MarkdownImageEmbedder::shared()->embedLocalImages(markdown, document, cap);
    }

    QTemporaryDir root;
    QString document;
};

} // namespace

TEST_F(Embedder, EmbedsOnlyImagesInsideTheDocumentsTree)
{
    struct Case {
        QString markdown;
        QString expected;
    };
    const QString abs = root.filePath("doc/img/a.png");
    // The angle brackets around a path with a space go away with the path, while titles, quotes
    // and other attributes stay. Percent escapes are decoded before the lookup, so
    // img/my%20pic.png finds "my pic.png". A closing bracket inside a quoted attribute does not
    // end the tag.
    const Case cases[] = {
        {"![a](img/a.png)", "![a](" + kPNGData + ")"},
        {"![a](./img/a.png \"title\")", "![a](" + kPNGData + " \"title\")"},
        {"![a](<img/my pic.png>)", "![a](" + kPNGData + ")"},
        {"![a](img/my%20pic.png)", "![a](" + kPNGData + ")"},
        {"![a](" + abs + ")", "![a](" + kPNGData + ")"},
        {"![a](file://" + abs + ")", "![a](" + kPNGData + ")"},
        {"<img alt=\"x\" src=\"img/a.png\">", "<img alt=\"x\" src=\"" + kPNGData + "\">"},
        {"<IMG SRC='img/a.png' />", "<IMG SRC='" + kPNGData + "' />"},
        {"<img\nwidth=20 src=img/a.png>", "<img\nwidth=20 src=" + kPNGData + ">"},
        {"<img src=\"img/a.png\" alt=\"a > b\">", "<img src=\"" + kPNGData + "\" alt=\"a > b\">"},
        // Not an img tag: another element, or never closed.
        {"<imgx src=\"img/a.png\">", "<imgx src=\"img/a.png\">"},
        {"<img src=\"img/a.png\"", "<img src=\"img/a.png\""},
        {"[logo]: img/a.png\n\n![x][logo]", "[logo]: " + kPNGData + "\n\n![x][logo]"},
        {"![a](link-in.png)", "![a](" + kPNGData + ")"},
        // Refused: outside the tree (directly, by "..", by a link), not an
        // image by content, missing, remote.
        {"![a](../outside/secret.png)", "![a](../outside/secret.png)"},
        {"![a](" + root.filePath("outside/secret.png") + ")", "![a](" + root.filePath("outside/secret.png") + ")"},
        {"![a](link-out.png)", "![a](link-out.png)"},
        {"![a](notimage.png)", "![a](notimage.png)"},
        {"![a](missing.png)", "![a](missing.png)"},
        {"![a](https://example.com/a.png)", "![a](https://example.com/a.png)"},
        {"![a](//example.com/a.png)", "![a](//example.com/a.png)"},
        {"![a](data:image/png;base64,AAAA)", "![a](data:image/png;base64,AAAA)"},
        {"\\![a](img/a.png)", "\\![a](img/a.png)"},
        // Code is left as written.
        {"`![a](img/a.png)`", "`![a](img/a.png)`"},
        {"```\n![a](img/a.png)\n```\n![b](img/a.png)", "```\n![a](img/a.png)\n```\n![b](" + kPNGData + ")"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.markdown.toStdString());
        EXPECT_EQ(embed(c.markdown), c.expected);
    }
}

// Documents of many unclosed or unterminated tags: each attempt stops at its
// tag, so the scan stays linear (half a megabyte of "<img " took minutes when
// every tag was followed to the end of the text).
TEST_F(Embedder, ManyBrokenTagsAreScannedOnce)
{
    struct Case {
        const char *name;
        QByteArray unit;
    };
    const Case cases[] = {
        {"bare tags", "<img "},
        {"open quotes", "<img src=\""},
        {"unquoted values", "<img alt=x "},
        {"blank runs", "<img          "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Integer division runs left to right: for the 5-byte first unit it is 200000 / 5 * 5 / 2
        // = 100000 repeats, 500000 bytes. Longer units get fewer repeats, so each text is about
        // half a megabyte.
        QByteArray text = c.unit.repeated(200000 / c.unit.size() * 5 / 2);
        text += "\n![a](img/a.png)\n";
        const QString out = embed(QString::fromLatin1(text));
        // The valid image after all the broken tags must still be embedded, so giving up on a tag
        // may not swallow the text behind it. No clock is read: a slower scan shows as a longer
        // run.
        EXPECT_TRUE(out.endsWith("![a](" + kPNGData + ")\n"));
    }
}

TEST_F(Embedder, CapsPerImageAndPerDocument)
{
    // Per image: a cap below the file's size leaves it alone.
    EXPECT_EQ(embed("![a](img/a.png)", kPNG.size() - 1), QStringLiteral("![a](img/a.png)"));
    // The cap is inclusive: a file of exactly that size is still embedded.
    EXPECT_EQ(embed("![a](img/a.png)", kPNG.size()), "![a](" + kPNGData + ")");

    // Per document: three distinct images of 3 KiB each against 7 KiB.
    QByteArray big = kPNG + QByteArray(3 * 1024 - kPNG.size(), '\0');
    for (const char *name : {"b1.png", "b2.png", "b3.png"})
        writeFile(root.filePath(QStringLiteral("doc/") + QLatin1String(name)), big);
    // The cap counts file bytes, not base64 text: two files make 6144 of 7168 bytes and fit,
    // though their base64 form takes 8192. The third would bring the sum to 9216 and stays a link.
    const MarkdownImageEmbedder embedder(7 * 1024);
    const QString out = embedder.embedLocalImages("![1](b1.png) ![2](b2.png) ![3](b3.png)", document);
    EXPECT_EQ(out.count(QStringLiteral("data:image/png")), 2);
    EXPECT_TRUE(out.endsWith(QStringLiteral("![3](b3.png)")));
}

TEST_F(Embedder, ASecondMentionReusesTheFirstRead)
{
    // The same file named twice under two spellings is embedded both times;
    // the per-document cap counts it once.
    QByteArray big = kPNG + QByteArray(4 * 1024 - kPNG.size(), '\0');
    writeFile(root.filePath("doc/big.png"), big);
    // Counted twice, the 4096-byte file would need 8192 of the 7168 bytes and the second link
    // would stay.
    const MarkdownImageEmbedder embedder(7 * 1024);
    const QString out = embedder.embedLocalImages("![1](big.png) ![2](./big.png)", document);
    EXPECT_EQ(out.count(QStringLiteral("data:image/png")), 2);
}

TEST_F(Embedder, FingerprintFollowsTheImagesNotTheirBytes)
{
    const QString markdown = QStringLiteral("![a](img/a.png)");
    const quint64 before = MarkdownImageEmbedder::shared()->localImageFingerprint(markdown, document);
    EXPECT_EQ(before, MarkdownImageEmbedder::shared()->localImageFingerprint(markdown, document));
    // The added text changes the file's size too, so the difference does not hang on the
    // resolution of the file's timestamp.
    writeFile(root.filePath("doc/img/a.png"), kPNG + "more");
    EXPECT_NE(before, MarkdownImageEmbedder::shared()->localImageFingerprint(markdown, document));
}

TEST(ImageFormat, ByContent)
{
    EXPECT_EQ(imageFormatOfContent(kPNG), QStringLiteral("png"));
    EXPECT_EQ(imageFormatOfContent("\xFF\xD8\xFF\xE0"), QStringLiteral("jpeg"));
    EXPECT_EQ(imageFormatOfContent("GIF89a...."), QStringLiteral("gif"));
    // The length is given because a QByteArray made from a plain literal stops at the first NUL,
    // here after five characters; 4 + 4 + 4 + 4 bytes make 16.
    EXPECT_EQ(imageFormatOfContent(QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16)), QStringLiteral("webp"));
    EXPECT_EQ(imageFormatOfContent("<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>"),
              QStringLiteral("svg"));
    EXPECT_EQ(imageFormatOfContent("hello"), QString());
    EXPECT_EQ(imageFormatOfContent(QByteArray()), QString());
}
