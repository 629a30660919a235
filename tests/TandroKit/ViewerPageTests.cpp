// The viewer page in the real engine: builder scripts in, DOM and posted
// messages out.
#include "TandroKit/ViewerBridge.h"
#include "TandroKit/ViewerCsvBridge.h"
#include "TandroKit/ViewerXSLTBridge.h"

#include "tests/support/TestSupport.h"
#include "tests/support/ViewerPageHarness.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QPainter>

#include <gtest/gtest.h>

using namespace tandro;
using tandro::test::ViewerPageHarness;

namespace {

// Gives an empty string when the file cannot be opened. The test of all render types checks for
// that before it renders.
QString fixture(const QString &name)
{
    QFile file(test::fixturePath(QStringLiteral("viewer-page/") + name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Saves a screenshot for a person to look at when TANDRO_PAGE_SHOTS names a folder.
void shoot(ViewerPageHarness &page, const QString &name)
{
    const QString folder = qEnvironmentVariable("TANDRO_PAGE_SHOTS");
    if (folder.isEmpty())
        return;
    // Saving an image does not create missing folders.
    QDir().mkpath(folder);
    page.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace

TEST(ViewerPageTests, markdownShowsItsParts)
{
    ViewerPageHarness page({ViewerBridge::hostFeaturesScript(true, true, true)});
    ASSERT_TRUE(page.load());
    // The checks below read the DOM straight away, so the render has to be finished first, diagram
    // included.
    ASSERT_TRUE(page.runAwaited(*ViewerBridge::awaitRenderScript(fixture("document.md"), "md", "markdown")));
    EXPECT_EQ(page.evaluate("document.querySelector('.markdown-body h1').textContent").toString(), "Viewer fixture");
    EXPECT_EQ(page.evaluate("document.querySelectorAll('.markdown-body table td').length").toInt(), 4);
    EXPECT_EQ(
        page.evaluate("document.querySelectorAll('.markdown-body input[type=checkbox][disabled]').length").toInt(), 2);
    EXPECT_EQ(page.evaluate("document.querySelectorAll('.markdown-body del, .markdown-body s').length").toInt(), 1);
    EXPECT_TRUE(page.evaluate("!!document.querySelector('.markdown-body a[href=\"https://example.com\"]')").toBool());
    EXPECT_TRUE(page.evaluate("!!document.querySelector('.markdown-body .footnotes')").toBool());
    EXPECT_TRUE(page.evaluate("!!document.querySelector('pre.tandro-fence code .hljs-keyword')").toBool());
    // The diagram is expected as an image element. Console messages are printed on failure because
    // a diagram that did not draw leaves little else to go by.
    EXPECT_TRUE(page.evaluate("!!document.querySelector('.tandro-mermaid img.tandro-mermaid-image')").toBool())
        << page.consoleErrors().join('\n').toStdString();
    shoot(page, "md");
    EXPECT_TRUE(page.consoleErrors().isEmpty()) << page.consoleErrors().join('\n').toStdString();
}

namespace {

// Draws the picture in memory, so no fixture file is needed. Its width of 48 is the number that
// the image case expects as the natural width in the page.
QString pngDataUrl()
{
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(QColor(0x2f, 0x81, 0xf7));
    // The painter is a temporary that ends with this statement, so painting is over before the
    // image is saved.
    QPainter(&image).fillRect(8, 8, 16, 16, QColor(0xff, 0xd3, 0x3d));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer must be open for writing before the image is saved into it; the encoded bytes
    // then land in `bytes`.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// PDF content is handed to the page as Base64 text. A file that cannot be opened gives an empty
// string, which the test reports before rendering.
QString pdfBase64()
{
    QFile file(test::fixturePath(QStringLiteral("viewer-page/shapes.pdf")));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().toBase64()) : QString();
}

// Writes one list item of class "book" for each book element, with its title attribute as text.
// The xslt case counts these items and reads the first.
const QString booksXsl =
    QStringLiteral(R"X(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template match="/books"><html><body><h2>Books</h2><ol><xsl:for-each select="book"><li class="book"><xsl:value-of select="@title"/></li></xsl:for-each></ol></body></html></xsl:template>
</xsl:stylesheet>)X");

} // namespace

// One fixture per render type; each is checked in the DOM and photographed.
TEST(ViewerPageTests, eachRenderTypeShowsItsFixture)
{
    // `type` serves twice: it is passed to the render script and compared with the render type
    // that the page records on its body.
    struct Case {
        const char *name;
        QString content;
        QString type;
        std::optional<QString> lang;
        QString check; // a page expression that is true when the fixture shows
    };
    const auto xslt = ViewerXSLTBridge::payload(
        QStringLiteral("<books><book title=\"Dune\"/><book title=\"Emma\"/></books>"), booksXsl);
    // The payload is dereferenced in the list below, so it has to be checked before that list is
    // built.
    ASSERT_TRUE(xslt);
    // The code text has three line ends and shows three lines: the last one opens no fourth. A
    // line break inside a quoted CSV field stays in its cell, so the table keeps three rows. The
    // SVG must appear through an image element, with no svg element in the page itself. The HTML
    // frame's sandbox value lets the page read the frame's document but, without allow-scripts,
    // runs no scripts in it.
    const QList<Case> cases{
        {"code", QStringLiteral("int main() {\n    return 0; // done\n}\n"), "code", QStringLiteral("cpp"),
         "document.querySelectorAll('.tandro-code .tandro-line').length === 3 && "
         "!!document.querySelector('.tandro-code .hljs-keyword') && "
         "getComputedStyle(document.querySelector('.tandro-ln')).display !== 'none'"},
        {"csv", fixture("table.csv"), "csv", QStringLiteral("csv"),
         "document.querySelectorAll('.tandro-csv thead th').length === 4 && "
         "document.querySelectorAll('.tandro-csv tbody tr').length === 3 && "
         "document.querySelector('.tandro-csv tbody tr td.tandro-num').textContent === '1,234,567' && "
         "getComputedStyle(document.querySelector('.tandro-csv td.tandro-num')).textAlign === 'right' && "
         "document.querySelectorAll('.tandro-csv tbody tr')[1].cells[3].textContent === 'line one\\nline two' && "
         "document.querySelectorAll('.tandro-csv tbody tr')[2].cells[3].textContent === 'say \"hi\"'"},
        {"mmd", fixture("diagram.mmd"), "mmd", std::nullopt,
         "!!document.querySelector('.tandro-mermaid-file img.tandro-mermaid-image') && "
         "document.querySelector('.tandro-mermaid-file img').naturalWidth > 0"},
        {"svg", fixture("picture.svg"), "svg", QStringLiteral("xml"),
         "document.querySelector('.tandro-svg img').naturalWidth === 120 && !document.querySelector('svg')"},
        {"image", pngDataUrl(), "image", std::nullopt,
         "document.querySelector('.tandro-image img').naturalWidth === 48"},
        {"html", fixture("page.html"), "html", QStringLiteral("xml"),
         "(function(){var f=document.querySelector('.tandro-html iframe');var d=f&&f.contentDocument;"
         "return !!d && d.querySelector('h1').textContent === 'Restricted HTML' && f.getAttribute('sandbox') === "
         "'allow-same-origin' && f.offsetHeight > 60;})()"},
        {"xslt", *xslt, ViewerXSLTBridge::renderType, std::nullopt,
         "(function(){var d=document.querySelector('.tandro-html iframe').contentDocument;"
         "return d.querySelectorAll('li.book').length === 2 && d.querySelector('li').textContent === 'Dune';})()"},
        {"pdf", pdfBase64(), "pdf", std::nullopt,
         "document.querySelectorAll('.tandro-pdf canvas.tandro-pdf-page').length === 1 && "
         "document.querySelector('.tandro-pdf canvas').width > 100"},
    };
    // One page serves all cases in turn, so each render must also replace what the one before it
    // left. An svg element left behind would fail the SVG case, for example.
    ViewerPageHarness page({ViewerBridge::hostFeaturesScript(true, true, true)});
    ASSERT_TRUE(page.load());
    // Set before the first render because the code case checks that the line number cells are
    // displayed.
    ASSERT_TRUE(page.run(ViewerBridge::lineNumbersScript(true)));
    for (const Case &c : cases) {
        // Adds the case name to every failure below. A failed ASSERT ends the whole test, while a
        // failed check only marks it and lets the remaining cases run.
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.content.isEmpty());
        ASSERT_TRUE(page.runAwaited(*ViewerBridge::awaitRenderScript(c.content, c.type, c.lang)));
        EXPECT_TRUE(page.evaluate(c.check).toBool()) << page.consoleErrors().join('\n').toStdString();
        EXPECT_EQ(page.evaluate("document.body.dataset.renderType").toString(), c.type);
        shoot(page, QString::fromLatin1(c.name));
    }
    // Checked after all cases: nothing that was rendered may have made the page ask for a remote
    // resource.
    EXPECT_TRUE(page.remoteRequests().isEmpty());
    EXPECT_TRUE(page.consoleErrors().isEmpty()) << page.consoleErrors().join('\n').toStdString();
}

TEST(ViewerPageTests, sourceViewShowsTheTextAsNumberedLines)
{
    ViewerPageHarness page;
    ASSERT_TRUE(page.load());
    // The mode is set before the render that it should shape. Going back to the rendered view
    // further down is likewise followed by a new render.
    ASSERT_TRUE(page.run(ViewerBridge::viewModeScript(ViewerBridge::ViewMode::source)));
    ASSERT_TRUE(page.run(ViewerBridge::lineNumbersScript(true)));
    const QString text = fixture("document.md");
    ASSERT_TRUE(page.runAwaited(*ViewerBridge::awaitRenderScript(text, "md", "markdown")));
    EXPECT_FALSE(page.evaluate("!!document.querySelector('.markdown-body')").toBool());
    // Holds only for a text that ends with a line break: "a\nb\n" has two breaks and two lines.
    EXPECT_EQ(page.evaluate("document.querySelectorAll('.tandro-line').length").toInt(), text.count('\n'));
    // Joins the text of all lines and puts back the final break, so the result must equal the
    // source character for character, blank lines and indentation included.
    EXPECT_EQ(page.evaluate("Array.from(document.querySelectorAll('.tandro-lc')).map(function(e){return "
                            "e.textContent}).join('\\n') + '\\n'")
                  .toString(),
              text);
    shoot(page, "source");
    // Takes effect on the lines already shown; no render comes between this call and the check.
    ASSERT_TRUE(page.run(ViewerBridge::lineNumbersScript(false)));
    EXPECT_EQ(page.evaluate("getComputedStyle(document.querySelector('.tandro-ln')).display").toString(), "none");
    ASSERT_TRUE(page.run(ViewerBridge::viewModeScript(ViewerBridge::ViewMode::rendered)));
    ASSERT_TRUE(page.runAwaited(*ViewerBridge::awaitRenderScript(text, "md", "markdown")));
    EXPECT_TRUE(page.evaluate("!!document.querySelector('.markdown-body h1')").toBool());
}

// Chunks arrive cut at arbitrary points of a line for code, at line ends for
// Markdown and CSV; what is shown is the whole text, and nothing is redrawn.
TEST(ViewerPageTests, appendAddsLinesWithoutRedrawing)
{
    ViewerPageHarness page;
    ASSERT_TRUE(page.load());
    ASSERT_TRUE(
        page.runAwaited(*ViewerBridge::awaitRenderScript("one\ntwo\nthr", "code", QStringLiteral("plaintext"))));
    // Keeps a reference to the first line's element for the comparison below. The closing 0 makes
    // the script's result a plain number and not a page element.
    ASSERT_TRUE(page.run("window.__first = document.querySelector('.tandro-line'); 0"));
    ASSERT_TRUE(page.run(*ViewerBridge::appendChunkScript("ee\nfour\n", "code")));
    ASSERT_TRUE(page.run(*ViewerBridge::appendChunkScript("five", "code")));
    EXPECT_EQ(page.evaluate("Array.from(document.querySelectorAll('.tandro-line')).map(function(e){return "
                            "e.dataset.line + ':' + e.querySelector('.tandro-lc').textContent}).join('|')")
                  .toString(),
              "1:one|2:two|3:three|4:four|5:five");
    // Compares the element itself, not its text: a list rebuilt with the same content would fail
    // here.
    EXPECT_TRUE(page.evaluate("window.__first === document.querySelector('.tandro-line')").toBool());

    ASSERT_TRUE(page.runAwaited(*ViewerBridge::awaitRenderScript("# Top\n\npara one\n", "md", std::nullopt)));
    ASSERT_TRUE(page.run(*ViewerBridge::appendChunkScript("\n## Later\n\npara two\n", "md")));
    EXPECT_EQ(page.evaluate("document.querySelectorAll('.markdown-body h1, .markdown-body h2').length").toInt(), 2);
    EXPECT_EQ(page.evaluate("document.querySelector('.markdown-body h2').dataset.sourceLine").toString(), "5");

    ASSERT_TRUE(page.runAwaited(*ViewerBridge::awaitRenderScript("a,b\n1,2\n", "csv", std::nullopt)));
    ASSERT_TRUE(page.run(*ViewerBridge::appendChunkScript("3,4\n5,6\n", "csv")));
    // One row from the first text and two from the chunk. The header is taken from the first text
    // alone, so "3,4" counts as data.
    EXPECT_EQ(page.evaluate("document.querySelectorAll('.tandro-csv tbody tr').length").toInt(), 3);
}
