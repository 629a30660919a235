/*
 * Checks which stylesheet named inside an XML text is found, and how XML and a stylesheet are
 * turned into output. The resolver test writes a folder tree and compares the sheet returned with
 * the one on disk; the transformer tests pass both texts directly, so the sheet is not looked up
 * there. Both calls report failure as an empty optional. The last test gives the transformer
 * sheets and a document that try to reach other files and looks for any trace of success.
 */
#include "TandroKit/Loading/XSLStylesheetResolver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tandro;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

const QByteArray kSheet = R"(<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html"/>
  <xsl:template match="/"><ul><xsl:for-each select="//item"><li><xsl:value-of select="."/></li></xsl:for-each></ul></xsl:template>
</xsl:stylesheet>
)";

QString xmlNaming(const QString &href, const QString &type = QStringLiteral("text/xsl"))
{
    // The two-argument form of arg fills both places in one pass, so a percent sign in the type or
    // href is not taken for a placeholder. The instruction stands before the root element, where
    // it counts.
    return QStringLiteral("<?xml version=\"1.0\"?>\n<?xml-stylesheet type=\"%1\" "
                          "href=\"%2\"?>\n<list><item>a</item><item>b</item></list>\n")
        .arg(type, href);
}

} // namespace

TEST(XSLStylesheetResolver, UsesOnlyStylesheetsInsideTheDocumentsTree)
{
    QTemporaryDir root;
    writeFile(root.filePath("doc/style.xsl"), kSheet);
    writeFile(root.filePath("doc/sub/deep.xsl"), kSheet);
    writeFile(root.filePath("outside/evil.xsl"), kSheet);
    ASSERT_EQ(::symlink(QFile::encodeName(root.filePath("outside/evil.xsl")).constData(),
                        QFile::encodeName(root.filePath("doc/link.xsl")).constData()),
              0);
    const QString document = root.filePath("doc/list.xml");
    DefaultFileReader reader;

    struct Case {
        QString xml;
        bool found;
    };
    // Both the type and the place count: text/xsl and application/xslt+xml are accepted, text/css
    // is not, even for an existing sheet. link.xsl lies in doc/ but leads outside, so it is judged
    // by its target.
    const Case cases[] = {
        {xmlNaming("style.xsl"), true},
        {xmlNaming("sub/deep.xsl"), true},
        {xmlNaming("./style.xsl", "application/xslt+xml"), true},
        {xmlNaming(root.filePath("doc/style.xsl")), true},
        {xmlNaming("../outside/evil.xsl"), false},
        {xmlNaming(root.filePath("outside/evil.xsl")), false},
        {xmlNaming("link.xsl"), false},
        {xmlNaming("missing.xsl"), false},
        {xmlNaming("http://example.com/style.xsl"), false},
        {xmlNaming("style.xsl", "text/css"), false},
        {QStringLiteral("<list/>"), false},
        // An instruction after the root element is not part of the prolog.
        {QStringLiteral("<list/>\n<?xml-stylesheet type=\"text/xsl\" href=\"style.xsl\"?>"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.xml.toStdString());
        const auto sheet = XSLStylesheetResolver::resolve(c.xml, document, reader);
        EXPECT_EQ(sheet.has_value(), c.found);
        if (sheet) {
            EXPECT_EQ(sheet->toUtf8(), kSheet);
        }
    }
}

TEST(XSLTransformer, TransformsAndFailsCleanly)
{
    const auto html = XSLTransformer::transform(xmlNaming("style.xsl"), QString::fromUtf8(kSheet));
    ASSERT_TRUE(html);
    EXPECT_TRUE(html->contains(QStringLiteral("<li>a</li>"))) << html->toStdString();
    EXPECT_TRUE(html->contains(QStringLiteral("<li>b</li>"))) << html->toStdString();

    // Output in another encoding comes back as the same text.
    QString latin1Sheet = QString::fromUtf8(kSheet);
    // replace leaves the text alone when nothing matches, so method="html" must stay spelled this
    // way in kSheet. In ISO-8859-1 ü is the single byte FC, not C3 BC as in UTF-8, so output bytes
    // taken for UTF-8 would not give grüße back.
    latin1Sheet.replace(QStringLiteral("method=\"html\""), QStringLiteral("method=\"xml\" encoding=\"ISO-8859-1\""));
    const auto latin1 = XSLTransformer::transform(QStringLiteral("<list><item>grüße</item></list>"), latin1Sheet);
    ASSERT_TRUE(latin1);
    EXPECT_TRUE(latin1->contains(QStringLiteral("<li>grüße</li>"))) << latin1->toStdString();

    EXPECT_FALSE(XSLTransformer::transform(QStringLiteral("<broken"), QString::fromUtf8(kSheet)));
    EXPECT_FALSE(XSLTransformer::transform(QStringLiteral("<a/>"), QStringLiteral("<not-a-stylesheet/>")));
    EXPECT_FALSE(XSLTransformer::transform(QStringLiteral("<a/>"), QStringLiteral("garbage")));
}

// The stylesheet and the document get no file, network or write access:
// document(), external entities, xsl:include and exsl:document all fail
// instead of reading or writing.
TEST(XSLTransformer, DeniesFilesNetworkAndWrites)
{
    QTemporaryDir dir;
    const QString secret = dir.filePath("secret.txt");
    // Well-formed XML, so document() and the entity could take it in if they were allowed to; its
    // absence from the output is then not due to a parse error.
    writeFile(secret, "<s>TOPSECRET</s>");
    const QString secretURL = QStringLiteral("file://") + secret;
    const QString written = dir.filePath("written.html");

    // The x delimiter is needed because the select attribute ends in a bracket followed by a
    // quote, which would close a plain raw string.
    const QString readsFile =
        QStringLiteral(R"x(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template match="/"><out><xsl:value-of select="document('%1')"/></out></xsl:template>
</xsl:stylesheet>)x")
            .arg(secretURL);
    const QString includes =
        QStringLiteral(R"x(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:include href="%1"/>
  <xsl:template match="/"><out/></xsl:template>
</xsl:stylesheet>)x")
            .arg(secretURL);
    // extension-element-prefixes makes exsl:document an instruction; without it the element would
    // be copied to the output and no write attempted.
    const QString writes =
        QStringLiteral(R"x(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:exsl="http://exslt.org/common" extension-element-prefixes="exsl">
  <xsl:template match="/"><exsl:document href="%1"><x>owned</x></exsl:document><out/></xsl:template>
</xsl:stylesheet>)x")
            .arg(written);
    // Prints the document's text, so the content of an expanded entity would show in the output.
    const QString copy =
        QStringLiteral(R"x(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template match="/"><out><xsl:value-of select="."/></out></xsl:template>
</xsl:stylesheet>)x");
    const QString xxe =
        QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY x SYSTEM \"%1\">]>\n<r>&x;</r>").arg(secretURL);

    for (const QString &sheet : {readsFile, includes, writes}) {
        const auto out = XSLTransformer::transform(QStringLiteral("<r/>"), sheet);
        // A failed transform and an output without the secret both pass; what matters is that the
        // content does not come through.
        EXPECT_FALSE(out && out->contains(QStringLiteral("TOPSECRET")));
    }
    EXPECT_FALSE(QFile::exists(written));
    const auto out = XSLTransformer::transform(xxe, copy);
    EXPECT_FALSE(out && out->contains(QStringLiteral("TOPSECRET")));
}
