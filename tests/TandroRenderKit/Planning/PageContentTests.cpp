/*
 * Checks how content is turned into the string for the page: text passes through unchanged, while
 * bytes become a base64 data URL whose type follows the bytes even when the file name says
 * otherwise.
 */
#include "TandroRenderKit/Planning/PageContent.h"

#include <gtest/gtest.h>

using namespace tandro;

TEST(PageContent, BinaryContentIsADataURLTypedByItsBytes)
{
    const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    const QByteArray gif("GIF89a", 6);
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *prefix;
    };
    const Case cases[] = {
        {"/a.png", png, "data:image/png;base64,"},
        {"/photo.jpg", png, "data:image/png;base64,"}, // named as one type, holding another
        {"/a.gif", gif, "data:image/gif;base64,"},
        {"/doc.pdf", QByteArray("%PDF-1.4"), "data:application/pdf;base64,"},
    };
    for (const Case &c : cases) {
        const QString url = PageContent::dataURL(FileType(QString::fromLatin1(c.name)), c.bytes);
        EXPECT_TRUE(url.startsWith(QString::fromLatin1(c.prefix))) << c.name << " gave " << url.left(40).toStdString();
        // Together with the prefix check this shows that the bytes arrive whole and unaltered.
        EXPECT_TRUE(url.endsWith(QString::fromLatin1(c.bytes.toBase64()))) << c.name;
    }
    EXPECT_EQ(PageContent::text(QStringLiteral("# text"), std::nullopt, FileType(QStringLiteral("/a.md"))),
              QStringLiteral("# text"));
    // Given bytes, text() returns the data URL; with nullopt above it returns the string.
    EXPECT_TRUE(PageContent::text({}, png, FileType(QStringLiteral("/a.png"))).startsWith(QStringLiteral("data:")));
}
