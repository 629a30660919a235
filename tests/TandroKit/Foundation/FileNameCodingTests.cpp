#include "TandroKit/Files/FileNameDisplay.h"
#include "TandroKit/Foundation/FileNameCoding.h"

#include <gtest/gtest.h>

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
    for (const QByteArray &bytes : names) {
        const QString decoded = decodeFileName(bytes);
        EXPECT_EQ(encodeFileName(decoded), bytes) << bytes.toHex().toStdString();
        if (bytes.isValidUtf8()) {
            EXPECT_EQ(decoded, QString::fromUtf8(bytes)) << "valid UTF-8 reads as usual";
        }
    }
    EXPECT_EQ(decodeFileName("bad\xffname.md"), QStringLiteral("bad") + QChar(0xdcff) + QStringLiteral("name.md"));
    EXPECT_EQ(displayedFileName(decodeFileName("bad\xffname.md")), QStringLiteral("bad\\xFFname.md"));
    EXPECT_EQ(displayedFileName(QStringLiteral("\U0001F600.md")), QStringLiteral("\U0001F600.md"));
}
