// The viewer page in the real engine: builder scripts in, DOM and posted
// messages out.
#include "TandroKit/Foundation/TandroKitResources.h"
#include "TandroKit/Page/ViewerBridge.h"
#include "TandroKit/Page/ViewerCsvBridge.h"
#include "TandroKit/Page/ViewerDiffBridge.h"
#include "TandroKit/Page/ViewerXSLTBridge.h"

#include "tests/support/TestSupport.h"
#include "tests/support/ViewerPageHarness.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace tandro;
using tandro::test::ViewerPageHarness;

namespace {

// Returns an empty string when the file cannot be opened, so a missing fixture does not fail here.
// The caller has to notice it, as the render-type loop does by asserting that its content is not
// empty.
QString fixture(const QString &name)
{
    QFile file(test::fixturePath(QStringLiteral("viewer-page/") + name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Saves a screenshot for a person to look at when TANDRO_PAGE_SHOTS names a folder.
void shoot(ViewerPageHarness &page, const QString &name)
{
    // An unset and an empty variable are treated alike, so an ordinary run returns here before a
    // grab is made or a folder is created.
    const QString folder = qEnvironmentVariable("TANDRO_PAGE_SHOTS");
    if (folder.isEmpty())
        return;
    // mkpath also creates missing parent folders and succeeds when the folder is already there.
    // The result of the save below is ignored, so a screenshot that could not be written does not
    // fail a test.
    QDir().mkpath(folder);
    page.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace

// The counts below belong to document.md: four body cells, two disabled checkboxes, one struck-out
// passage. Adding a table row or a task item to that fixture means changing the numbers here as
// well. Other tests load the same file for its relative link, its footnote and its text.
TEST(ViewerPageTests, markdownShowsItsParts)
{
    ViewerPageHarness page({ViewerBridge::hostFeaturesScript(true, true, true)});
    ASSERT_TRUE(page.load());
    ASSERT_TRUE(page.runAwaited(*ViewerBridge::awaitRenderScript(fixture("document.md"), "md", "markdown")));
    EXPECT_EQ(page.evaluate("document.querySelector('.markdown-body h1').textContent").toString(), "Viewer fixture");
    // Matches td and not th, so a table with a header row and two rows of two cells gives 4.
    EXPECT_EQ(page.evaluate("document.querySelectorAll('.markdown-body table td').length").toInt(), 4);
    EXPECT_EQ(
        page.evaluate("document.querySelectorAll('.markdown-body input[type=checkbox][disabled]').length").toInt(), 2);
    // Strikethrough may come out as either element, so the selector accepts both and the count
    // must be one in total.
    EXPECT_EQ(page.evaluate("document.querySelectorAll('.markdown-body del, .markdown-body s').length").toInt(), 1);
    EXPECT_TRUE(page.evaluate("!!document.querySelector('.markdown-body a[href=\"https://example.com\"]')").toBool());
    EXPECT_TRUE(page.evaluate("!!document.querySelector('.markdown-body .footnotes')").toBool());
    // One line sets the footnotes apart: their section's border, no rule as well.
    EXPECT_EQ(page.evaluate("[...document.querySelectorAll('.markdown-body hr')].filter((hr) => hr.offsetHeight > 0 && "
                            "hr.nextElementSibling?.classList.contains('footnotes')).length")
                  .toInt(),
              0);
    EXPECT_TRUE(page.evaluate("!!document.querySelector('pre.tandro-fence code .hljs-keyword')").toBool());
    // The diagram is looked for as an img element, not as inline svg. The console's errors are
    // printed with the failure because a diagram that could not be drawn leaves little else in the
    // DOM to explain it.
    EXPECT_TRUE(page.evaluate("!!document.querySelector('.tandro-mermaid img.tandro-mermaid-image')").toBool())
        << page.consoleErrors().join('\n').toStdString();
    shoot(page, "md");
    // Checked last, so that it covers errors logged at any point since the page was loaded, also
    // by the steps above that passed.
    EXPECT_TRUE(page.consoleErrors().isEmpty()) << page.consoleErrors().join('\n').toStdString();
}

namespace {

// An opaque picture, 48 by 32, encoded in memory so that no image file is needed. The width
// matters: the image case compares naturalWidth with 48.
QString pngDataUrl()
{
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(QColor(0x2f, 0x81, 0xf7));
    // The painter is a temporary and is destroyed at the end of this statement, which finishes the
    // painting before the image is saved below. A named painter would still be active on the image
    // at that point.
    QPainter(&image).fillRect(8, 8, 16, 16, QColor(0xff, 0xd3, 0x3d));
    QByteArray bytes;
    // The buffer writes straight into bytes, which therefore has to outlive it and is read once
    // the save is done.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// Plain base64 without a data: prefix, unlike the picture above, because the pdf case hands the
// page the bytes alone. A file that cannot be opened gives an empty string, which the loop over
// the cases reports.
QString pdfBase64()
{
    QFile file(test::fixturePath(QStringLiteral("viewer-page/shapes.pdf")));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().toBase64()) : QString();
}

// Turns each book into one list item holding its title attribute, in document order. The two books
// given below, Dune and Emma, become two li.book elements with Dune first, and the xslt case
// checks just that.
const QString booksXsl =
    QStringLiteral(R"X(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template match="/books"><html><body><h2>Books</h2><ol><xsl:for-each select="book"><li class="book"><xsl:value-of select="@title"/></li></xsl:for-each></ol></body></html></xsl:template>
</xsl:stylesheet>)X");

} // namespace

// One fixture per render type; each is checked in the DOM and photographed.
TEST(ViewerPageTests, eachRenderTypeShowsItsFixture)
{
    // One row of the table: what is sent, as which type and language, and how the page is asked
    // whether it worked. The name serves both as the trace label and as the screenshot's file
    // name. A language of nullopt is passed on to the builder as it is.
    struct Case {
        const char *name;
        QString content;
        QString type;
        std::optional<QString> lang;
        QString check; // a page expression that is true when the fixture shows
    };
    // Stylesheet and source travel as one string, since a render takes a single content argument.
    // The payload is optional and is dereferenced in the table below, so it has to be asserted
    // before the table is built.
    const auto xslt = ViewerXSLTBridge::payload(
        QStringLiteral("<books><book title=\"Dune\"/><book title=\"Emma\"/></books>"), booksXsl);
    ASSERT_TRUE(xslt);
    // The checks carry the exact numbers of their contents. The C++ text has three lines ending in
    // a newline and must give three line elements, not a fourth empty one. Its last line is the
    // closing brace. In the CSV, a quoted field with a line break stays within one cell, and
    // doubled quotes read as single ones.
    const QList<Case> cases{
        {"code", QStringLiteral("int main() {\n    return 0; // done\n}\n"), "code", QStringLiteral("cpp"),
         "document.querySelectorAll('.tandro-code .tandro-line').length === 3 && "
         "!!document.querySelector('.tandro-code .hljs-keyword') && "
         "getComputedStyle(document.querySelector('.tandro-ln')).display !== 'none'"},
        // A language outside highlight.js's common set still highlights.
        {"code-dockerfile", QStringLiteral("FROM debian:12\nRUN make\n"), "code", QStringLiteral("dockerfile"),
         "document.querySelectorAll('.tandro-code .hljs-keyword').length === 2"},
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
    // The cases share one page, so each render also has to clear away the one before. The html and
    // xslt cases both take the first iframe they find, and would read the wrong document if an
    // earlier one were left behind.
    ViewerPageHarness page({ViewerBridge::hostFeaturesScript(true, true, true)});
    ASSERT_TRUE(page.load());
    // Needed by the first case, which checks that the line number element is not hidden by
    // display: none.
    ASSERT_TRUE(page.run(ViewerBridge::lineNumbersScript(true)));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Stops on a fixture that could not be read. Without this an unreadable file would be
        // rendered as an empty document and show up as a puzzling failure of the check expression.
        ASSERT_FALSE(c.content.isEmpty());
        ASSERT_TRUE(page.runAwaited(*ViewerBridge::awaitRenderScript(c.content, c.type, c.lang)));
        EXPECT_TRUE(page.evaluate(c.check).toBool()) << page.consoleErrors().join('\n').toStdString();
        // The body carries the type of the current render. Comparing it in each round shows that
        // the attribute follows the change of type and does not keep an earlier value.
        EXPECT_EQ(page.evaluate("document.body.dataset.renderType").toString(), c.type);
        shoot(page, QString::fromLatin1(c.name));
    }
    // Asked once after the loop, so it speaks for the renders together: none of the fixtures made
    // the page ask for something remote.
    EXPECT_TRUE(page.remoteRequests().isEmpty());
    EXPECT_TRUE(page.consoleErrors().isEmpty()) << page.consoleErrors().join('\n').toStdString();
}

// An SVG file that gives no size of its own (only a viewBox, or percentages)
// fills the view as a whole, as it does when opened on its own: an icon drawn
// on a 24-unit grid is not blown up to the view's width and off its bottom.
// One that gives its size keeps it.
TEST(ViewerPageTests, anSvgWithoutASizeFitsTheView)
{
    // A width of 0 selects the branch for drawings that fit the view, and then the height is not
    // looked at. A ratio of 0 skips the comparison of proportions, for the drawing that has no
    // viewBox to take them from.
    struct Case {
        const char *name;
        const char *attributes;
        int width;    // expected; 0: fits the view
        int height;   // expected; 0: fits the view
        double ratio; // width over height when it fits the view; 0: any
    };
    // With only a width given, the height follows from the viewBox: 90 wide on a 30 by 10 grid
    // gives 90 * 10 / 30 = 30. The percentages case also has a viewBox separated by commas with a
    // negative origin. Its last two numbers, 24 and 12, give the ratio 2.
    const QList<Case> cases{
        {"square icon", R"(viewBox="0 0 24 24")", 0, 0, 1},
        {"tall", R"(viewBox="0 0 10 40")", 0, 0, 0.25},
        {"percentages", R"(width="100%" height="100%" viewBox="-5,0,24,12")", 0, 0, 2},
        {"wide", R"(viewBox="0 0 400 10")", 0, 0, 40},
        {"no viewBox", "", 0, 0, 0},
        {"sized", R"(width="120" height="80" viewBox="0 0 24 24")", 120, 80, 0},
        {"width only", R"(width="90" viewBox="0 0 30 10")", 90, 30, 0},
    };
    ViewerPageHarness page;
    ASSERT_TRUE(page.load());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The comment ahead of the root element contains an svg tag of 5 by 5. Code that took the
        // first svg tag it met for the root would read a size from it, and the cases without a
        // size would fail.
        const QString svg = QStringLiteral("<?xml version=\"1.0\"?>\n<!-- <svg width=\"5\" height=\"5\"> -->\n"
                                           "<svg xmlns=\"http://www.w3.org/2000/svg\" %1><rect width=\"100%\" "
                                           "height=\"100%\" fill=\"teal\"/></svg>")
                                .arg(QString::fromLatin1(c.attributes));
        ASSERT_TRUE(page.runAwaited(*ViewerBridge::awaitRenderScript(svg, "svg", QStringLiteral("xml"))));
        // The four numbers come back as one JSON string, so the picture's box and the view's size
        // are measured in the same evaluation and cannot belong to different layouts.
        const QJsonObject box =
            QJsonDocument::fromJson(page.evaluate("(function(){var i=document.querySelector('.tandro-svg img');"
                                                  "var r=i.getBoundingClientRect();return JSON.stringify({w:r.width,"
                                                  "h:r.height,vw:innerWidth,vh:innerHeight});})()")
                                        .toString()
                                        .toUtf8())
                .object();
        const double w = box["w"].toDouble(), h = box["h"].toDouble();
        const double vw = box["vw"].toDouble(), vh = box["vh"].toDouble();
        if (c.width == 0) {
            // Within the view, touching it on one side, in the drawing's proportions.
            EXPECT_LE(w, vw) << w;
            EXPECT_LE(h, vh) << h;
            // Fitting means that at least one side comes close to the view's edge. The 60 pixels
            // leave room for space around the picture. A picture that was merely small would pass
            // the two upper limits above and fail here.
            EXPECT_TRUE(w >= vw - 60 || h >= vh - 60) << w << "x" << h << " in " << vw << "x" << vh;
            if (c.ratio > 0) {
                // The tolerance is two percent of the ratio itself, so it suits flat and tall
                // drawings alike: 0.8 either way for the ratio 40, but 0.005 for 0.25.
                EXPECT_NEAR(w / h, c.ratio, c.ratio * 0.02) << w << "x" << h;
            }
        } else {
            EXPECT_NEAR(w, c.width, 1);
            EXPECT_NEAR(h, c.height, 1);
        }
    }
}

// Pictures are mostly drawn for a white page: in the dark appearance a
// drawing's or an image's transparent parts show white, as an HTML
// document's canvas does, so black lines on nothing stay visible.
TEST(ViewerPageTests, transparentPicturesShowOnWhiteInEitherAppearance)
{
    // The format has an alpha channel, which the transparent fill needs. The black square covers x
    // from 20 to 40 and y from 10 to 30. Hence the two points probed below: (30, 20) is its centre
    // and (5, 5) lies in the transparent part.
    QImage png(60, 40, QImage::Format_ARGB32);
    png.fill(Qt::transparent);
    QPainter(&png).fillRect(20, 10, 20, 20, Qt::black);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    png.save(&buffer, "PNG");
    const QString image = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
    // The same picture as the PNG, in size and position, so one pair of probe points serves both.
    // The rectangle has no fill attribute and is black by SVG's default.
    const QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"60\" height=\"40\">"
                                       "<rect x=\"20\" y=\"10\" width=\"20\" height=\"20\"/></svg>");
    for (const auto appearance : {ViewerBridge::Appearance::dark, ViewerBridge::Appearance::light}) {
        // A new page for each appearance, with the appearance handed over before load() and not
        // switched on a page that already shows something.
        ViewerPageHarness page({ViewerBridge::appearanceScript(appearance)});
        ASSERT_TRUE(page.load());
        for (const auto &[type, content] : {std::pair{"image", image}, std::pair{"svg", svg}}) {
            SCOPED_TRACE(std::string(type) + (appearance == ViewerBridge::Appearance::dark ? " dark" : " light"));
            ASSERT_TRUE(page.runAwaited(*ViewerBridge::awaitRenderScript(content, type, std::nullopt)));
            // A complete image has been loaded but need not be on the screen yet, which is why the
            // pixels are polled for separately below. The box can be measured from here on.
            ASSERT_TRUE(page.waitFor("document.querySelector('.tandro-media img').complete"));
            const QJsonObject box =
                QJsonDocument::fromJson(page.evaluate("JSON.stringify(document.querySelector('.tandro-media img')"
                                                      ".getBoundingClientRect())")
                                            .toString()
                                            .toUtf8())
                    .object();
            QImage shot;
            // Grabs until the centre of the square is dark. The last grab stays in shot and is the
            // one probed for the corner, so both colours come from the same frame. Page
            // coordinates are used directly as pixel positions, which holds while one CSS pixel is
            // one pixel of the grab.
            ASSERT_TRUE(QTest::qWaitFor([&] {
                shot = page.grab();
                const QColor drawn = shot.pixelColor(int(box["x"].toDouble()) + 30, int(box["y"].toDouble()) + 20);
                return drawn.lightness() < 40; // the picture is painted
            }));
            // A transparent corner of the picture.
            const QColor corner = shot.pixelColor(int(box["x"].toDouble()) + 5, int(box["y"].toDouble()) + 5);
            // Lightness runs from 0 to 255. Above 240 accepts white with slight deviations and
            // rules out a dark page showing through.
            EXPECT_GT(corner.lightness(), 240) << corner.name().toStdString();
        }
    }
}

// The view mode is sent before the text, and the render that follows obeys it. Going back to the
// rendered view takes a second render below, after the mode has been changed again.
TEST(ViewerPageTests, sourceViewShowsTheTextAsNumberedLines)
{
    ViewerPageHarness page;
    ASSERT_TRUE(page.load());
    ASSERT_TRUE(page.run(ViewerBridge::viewModeScript(ViewerBridge::ViewMode::source)));
    ASSERT_TRUE(page.run(ViewerBridge::lineNumbersScript(true)));
    const QString text = fixture("document.md");
    ASSERT_TRUE(page.runAwaited(*ViewerBridge::awaitRenderScript(text, "md", "markdown")));
    EXPECT_FALSE(page.evaluate("!!document.querySelector('.markdown-body')").toBool());
    // Counting newlines gives the number of lines only for a text that ends with one. The
    // comparison below relies on the same thing when it adds a final newline to the joined lines,
    // so document.md has to keep its last newline.
    EXPECT_EQ(page.evaluate("document.querySelectorAll('.tandro-line').length").toInt(), text.count('\n'));
    EXPECT_EQ(page.evaluate("Array.from(document.querySelectorAll('.tandro-lc')).map(function(e){return "
                            "e.textContent}).join('\\n') + '\\n'")
                  .toString(),
              text);
    shoot(page, "source");
    // Sent without a new render: the numbers disappear from lines that are already drawn. The
    // elements stay in the DOM and only their display changes, which is why the computed style is
    // read.
    ASSERT_TRUE(page.run(ViewerBridge::lineNumbersScript(false)));
    EXPECT_EQ(page.evaluate("getComputedStyle(document.querySelector('.tandro-ln')).display").toString(), "none");
    ASSERT_TRUE(page.run(ViewerBridge::viewModeScript(ViewerBridge::ViewMode::rendered)));
    ASSERT_TRUE(page.runAwaited(*ViewerBridge::awaitRenderScript(text, "md", "markdown")));
    EXPECT_TRUE(page.evaluate("!!document.querySelector('.markdown-body h1')").toBool());
}

// A licence text wraps at the view's edge, breaking a word only when it is
// longer than the line; code keeps its lines and scrolls sideways.
TEST(ViewerPageTests, licenceTextsWrapWhereCodeScrolls)
{
    ViewerPageHarness page;
    ASSERT_TRUE(page.load());
    // 44 characters repeated 40 times make a single line of 1760 characters, far wider than the
    // view and with a space at the end of each word to break at.
    const QString words = QStringLiteral("permission is hereby granted free of charge ").repeated(40);
    const QString longWord = QStringLiteral("x").repeated(3000);
    // The first fence holds the prose and the 3000 letter word, the second holds the prose alone.
    // Both fences start with the same long line, so a difference in how they behave comes from the
    // language named on the fence.
    const QString text = QStringLiteral("```licence\n%1\n%2\n```\n\n```text\n%1\n```\n").arg(words, longWord);
    ASSERT_TRUE(page.runAwaited(*ViewerBridge::awaitRenderScript(text, "md", "markdown")));
    // The placeholder is the position of the pre element on the page. The one pixel of slack keeps
    // rounding of the scroll width from counting as overflow.
    const char *overflow = "(function(){var p=document.querySelectorAll('.markdown-body pre')[%1];"
                           "return p.scrollWidth > p.clientWidth + 1;})()";
    // Also proves that the long word is broken: left whole, its 3000 letters would push the first
    // fence beyond the view by themselves.
    EXPECT_FALSE(page.evaluate(QString::fromLatin1(overflow).arg(0)).toBool());
    // The character walk after this compares tops of character boxes. A step down of more than a
    // pixel is a new line, and counts as a cut unless a space or newline comes before it or the
    // character is an x, which occurs only in the long word. The last top must lie below the
    // first, so text that did not wrap cannot pass. It reads the code element's first child as one
    // text node.
    EXPECT_TRUE(page.evaluate(QString::fromLatin1(overflow).arg(1)).toBool());
    // Every line of the wrapped prose ends at a space: no word was cut.
    EXPECT_TRUE(
        page.evaluate("(function(){var code=document.querySelector('.markdown-body pre code');"
                      "var node=code.firstChild,range=document.createRange(),tops=[],cut=0;"
                      "for(var i=0;i<node.length;i++){range.setStart(node,i);range.setEnd(node,i+1);"
                      "var r=range.getClientRects()[0];if(!r)continue;"
                      "if(tops.length&&r.top>tops[tops.length-1]+1&&node.data[i-1]!==' '&&node.data[i-1]!=='\\n'"
                      "&&node.data[i]!=='x')cut++;tops.push(r.top);}return cut===0&&tops[tops.length-1]>tops[0];})()")
            .toBool());
    shoot(page, "licence-wrap");
}

// The page keeps the text of a render under the host's key and draws it
// again in the other view when asked by that key; under another key, or once
// an append changed the text, it refuses before drawing anything.
TEST(ViewerPageTests, aKeptTextIsDrawnAgainOnlyUnderItsKey)
{
    ViewerPageHarness page;
    ASSERT_TRUE(page.load());
    const QString text = fixture("document.md");
    const QString lines = "Array.from(document.querySelectorAll('.tandro-lc')).map(function(e){return "
                          "e.textContent}).join('\\n') + '\\n'";
    // The plain render script yields a promise, and "return" hands it to runAwaited so that the
    // drawing is finished before the next command. The 7 is the key under which the page keeps
    // this text.
    ASSERT_TRUE(page.runAwaited("return " + *ViewerBridge::renderScript(text, "md", "markdown", 7)));
    ASSERT_TRUE(page.run(ViewerBridge::viewModeScript(ViewerBridge::ViewMode::source)));
    // Carries the key, type and language but not the text, so the lines compared below can only
    // come from what the page kept.
    ASSERT_TRUE(page.runAwaited("return " + *ViewerBridge::renderKeptScript(7, "md", "markdown")));
    EXPECT_EQ(page.evaluate(lines).toString(), text);
    ASSERT_TRUE(page.run(ViewerBridge::viewModeScript(ViewerBridge::ViewMode::rendered)));
    ASSERT_TRUE(page.runAwaited("return " + *ViewerBridge::renderKeptScript(7, "md", "markdown")));
    EXPECT_TRUE(page.evaluate("!!document.querySelector('.markdown-body h1')").toBool());

    // Gives the message of the exception, or 'drawn' when there was none. The script runs inside a
    // plain try without awaiting, so the refusal has to be thrown at once. A promise rejected
    // later would not be caught here and would read as 'drawn'.
    const auto refusal = [&](qint64 key) {
        return page
            .evaluate("(function(){try{" + *ViewerBridge::renderKeptScript(key, "md", "markdown") +
                      "return 'drawn';}catch(e){return e.message;}})()")
            .toString();
    };
    // Makes the next check tell something: if the page drew the text in spite of the wrong key, it
    // would do so as source and the heading looked for below would be gone.
    ASSERT_TRUE(page.run(ViewerBridge::viewModeScript(ViewerBridge::ViewMode::source)));
    EXPECT_EQ(refusal(8), QLatin1String(ViewerBridge::keptTextMissing));
    EXPECT_TRUE(page.evaluate("!!document.querySelector('.markdown-body h1')").toBool()) << "nothing was drawn";
    // The appended chunk makes the shown text differ from the one the host knows under key 7, so
    // the key that worked above is refused from here on.
    ASSERT_TRUE(page.run(*ViewerBridge::appendChunkScript("\nmore\n", "md")));
    EXPECT_EQ(refusal(7), QLatin1String(ViewerBridge::keptTextMissing));
    // A render without a key keeps nothing.
    ASSERT_TRUE(page.runAwaited(*ViewerBridge::awaitRenderScript(text, "md", "markdown")));
    EXPECT_EQ(refusal(7), QLatin1String(ViewerBridge::keptTextMissing));
}

// The page keeps the last patch sent with a key, also while no diff is shown,
// and shows it again when asked by that key; under another key, or on a page
// loaded anew, it refuses and leaves what it shows as it was.
TEST(ViewerPageTests, aKeptPatchIsShownAgainOnlyUnderItsKey)
{
    ViewerPageHarness page;
    ASSERT_TRUE(page.load());
    // A context line, a removed one and an added one. The code cells hold the text without the
    // leading space, minus or plus sign, hence "one|two|zwei" below.
    const QString patch = QStringLiteral("--- a/f.txt\n+++ b/f.txt\n@@ -1,2 +1,2 @@\n one\n-two\n+zwei\n");
    const QString rows = "Array.from(document.querySelectorAll('.tdiff .tdiff-code')).map(function(e){return "
                         "e.textContent}).join('|')";
    // Reads the hidden property of the document's own element. The diff and the document take
    // turns: showing one hides the other, and the checks below follow this both ways.
    const QString documentShown = "!document.getElementById('tandro-document').hidden";
    ASSERT_TRUE(page.run(ViewerBridge::viewModeScript(ViewerBridge::ViewMode::source)));
    ASSERT_TRUE(page.runAwaited(*ViewerBridge::awaitRenderScript("one\nzwei\n", "code", QStringLiteral("plaintext"))));
    // The 3 is the key the page keeps the patch under. The later call without a patch takes the
    // diff off the screen but must not drop what was kept, since the patch is asked for by that
    // key afterwards.
    ASSERT_TRUE(page.run(ViewerDiffBridge::textScript(patch, 3)));
    const QString shown = page.evaluate(rows).toString();
    EXPECT_EQ(shown, "one|two|zwei");
    ASSERT_TRUE(page.run(ViewerDiffBridge::textScript(std::nullopt)));
    // Joining no rows gives an empty string, so this says that the diff has no code cells left on
    // the page.
    EXPECT_EQ(page.evaluate(rows).toString(), "");
    EXPECT_TRUE(page.evaluate(documentShown).toBool());
    ASSERT_TRUE(page.run(ViewerDiffBridge::keptTextScript(3)));
    EXPECT_EQ(page.evaluate(rows).toString(), shown);
    EXPECT_FALSE(page.evaluate(documentShown).toBool());

    const auto refusal = [&](qint64 key) {
        return page
            .evaluate("(function(){try{" + ViewerDiffBridge::keptTextScript(key) +
                      "return 'shown';}catch(e){return e.message;}})()")
            .toString();
    };
    // The diff is taken away first, so that the empty rows checked after the refusal show that the
    // wrong key brought nothing back.
    ASSERT_TRUE(page.run(ViewerDiffBridge::textScript(std::nullopt)));
    EXPECT_EQ(refusal(4), QLatin1String(ViewerDiffBridge::keptPatchMissing));
    EXPECT_EQ(page.evaluate(rows).toString(), "") << "nothing was shown";
    // Loading builds the page's state anew and the kept patch goes with it. Key 3 worked a moment
    // ago and must be refused now, so a host has to send the patch again after a reload.
    ASSERT_TRUE(page.load());
    EXPECT_EQ(refusal(3), QLatin1String(ViewerDiffBridge::keptPatchMissing));
}

// A kept text asked for as the page shows it already (the source under a
// diff that comes or goes) stays as it is; drawn as anything else, or for
// another path, it is drawn again.
TEST(ViewerPageTests, aKeptTextShownAlreadyIsNotDrawnAgain)
{
    const QString text = fixture("document.md");
    // An empty command means that nothing is sent between the two renders. The language is the one
    // of the second render; the first always uses markdown, so plaintext is a change.
    struct Case {
        const char *name;
        QString before; // a command sent before the kept render
        std::optional<QString> lang;
        bool redrawn;
    };
    // Line numbers may be switched without a redraw since the lines themselves stay the same. The
    // path and the language count as part of what is shown, so a change of either makes the page
    // draw although the text and the key are unchanged.
    const std::vector<Case> cases = {
        {"the same view", QString(), QStringLiteral("markdown"), false},
        {"line numbers shown", ViewerBridge::lineNumbersScript(true), QStringLiteral("markdown"), false},
        {"another path", ViewerBridge::renderDocPathScript(QStringLiteral("/elsewhere/other.md")),
         QStringLiteral("markdown"), true},
        {"another language", QString(), QStringLiteral("plaintext"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ViewerPageHarness page;
        ASSERT_TRUE(page.load());
        ASSERT_TRUE(page.run(ViewerBridge::viewModeScript(ViewerBridge::ViewMode::source)));
        // Sent before the keyed render, so that the text is drawn as belonging to this path. The
        // case with another path then differs from it, while the others ask again under the same
        // one.
        ASSERT_TRUE(page.run(ViewerBridge::renderDocPathScript(QStringLiteral("/docs/document.md"))));
        ASSERT_TRUE(page.runAwaited("return " + *ViewerBridge::renderScript(text, "md", "markdown", 7)));
        // Keeps hold of the first line's element, not its text. A redraw would make new elements
        // with equal text, which can be told apart only by identity. The trailing 0 makes the
        // script's result a plain number and not a DOM node.
        ASSERT_TRUE(page.run("window.__first = document.querySelector('.tandro-line'); 0"));
        if (!c.before.isEmpty()) {
            ASSERT_TRUE(page.run(c.before));
        }
        ASSERT_TRUE(page.runAwaited("return " + *ViewerBridge::renderKeptScript(7, "md", c.lang)));
        EXPECT_EQ(page.evaluate("window.__first !== document.querySelector('.tandro-line')").toBool(), c.redrawn);
        // Checked for both outcomes: left alone or drawn again, the lines must add up to the
        // complete text.
        EXPECT_EQ(page.evaluate("Array.from(document.querySelectorAll('.tandro-lc')).map(function(e){return "
                                "e.textContent}).join('\\n') + '\\n'")
                      .toString(),
                  text);
    }
}

// Chunks arrive cut at arbitrary points of a line for code, at line ends for
// Markdown and CSV; what is shown is the whole text, and nothing is redrawn.
TEST(ViewerPageTests, appendAddsLinesWithoutRedrawing)
{
    ViewerPageHarness page;
    ASSERT_TRUE(page.load());
    ASSERT_TRUE(
        page.runAwaited(*ViewerBridge::awaitRenderScript("one\ntwo\nthr", "code", QStringLiteral("plaintext"))));
    ASSERT_TRUE(page.run("window.__first = document.querySelector('.tandro-line'); 0"));
    ASSERT_TRUE(page.run(*ViewerBridge::appendChunkScript("ee\nfour\n", "code")));
    ASSERT_TRUE(page.run(*ViewerBridge::appendChunkScript("five", "code")));
    EXPECT_EQ(page.evaluate("Array.from(document.querySelectorAll('.tandro-line')).map(function(e){return "
                            "e.dataset.line + ':' + e.querySelector('.tandro-lc').textContent}).join('|')")
                  .toString(),
              "1:one|2:two|3:three|4:four|5:five");
    // The first line is still the same element, so the chunks were added behind it and the text
    // was not built anew.
    EXPECT_TRUE(page.evaluate("window.__first === document.querySelector('.tandro-line')").toBool());

    ASSERT_TRUE(page.runAwaited(*ViewerBridge::awaitRenderScript("# Top\n\npara one\n", "md", std::nullopt)));
    ASSERT_TRUE(page.run(*ViewerBridge::appendChunkScript("\n## Later\n\npara two\n", "md")));
    EXPECT_EQ(page.evaluate("document.querySelectorAll('.markdown-body h1, .markdown-body h2').length").toInt(), 2);
    EXPECT_EQ(page.evaluate("document.querySelector('.markdown-body h2').dataset.sourceLine").toString(), "5");

    ASSERT_TRUE(page.runAwaited(*ViewerBridge::awaitRenderScript("a,b\n1,2\n", "csv", std::nullopt)));
    ASSERT_TRUE(page.run(*ViewerBridge::appendChunkScript("3,4\n5,6\n", "csv")));
    // The header line is not in the body: one row from the first part and two from the chunk make
    // three. The chunk has no header of its own, and its first line must not be taken for one.
    EXPECT_EQ(page.evaluate("document.querySelectorAll('.tandro-csv tbody tr').length").toInt(), 3);
}

namespace {

// Nothing in the shown document may carry script: no script elements, no
// event-handler attributes, no javascript: addresses.
const char *inertCheck = R"JS((function (doc) {
  var bad = [];
  doc.querySelectorAll('script, iframe iframe, object, embed, form, meta, link[href], base, frame').forEach(function (e) {
    bad.push(e.tagName);
  });
  doc.querySelectorAll('*').forEach(function (e) {
    for (var i = 0; i < e.attributes.length; i++) {
      var a = e.attributes[i];
      if (/^on/i.test(a.name) || /^\s*javascript:/i.test(a.value)) bad.push(e.tagName + '@' + a.name);
    }
  });
  return bad.join(',');
}))JS";

// The check is a function expression, called here with whatever the given expression yields. An
// element and a frame's document both work, as it needs nothing but querySelectorAll. The result
// is a comma-separated list of the offending tags and attributes, empty when there are none, so a
// failure names what got through.
QString inertIn(ViewerPageHarness &page, const QString &documentExpression)
{
    return page.evaluate(QString::fromLatin1(inertCheck) + QLatin1Char('(') + documentExpression + QLatin1Char(')'))
        .toString();
}

} // namespace

// A hostile document renders inert: it runs no script, loads nothing remote
// and posts nothing on its own, even with every host feature on.
TEST(ViewerPageTests, hostileDocumentsRunNothingAndPostNothing)
{
    ViewerPageHarness page({ViewerBridge::hostFeaturesScript(true, true, true)});
    ASSERT_TRUE(page.load());

    ASSERT_TRUE(page.runAwaited(*ViewerBridge::awaitRenderScript(fixture("hostile.md"), "md", "markdown")));
    // That something does not happen cannot be waited for, so the page gets a fixed time in which
    // late handlers, loads or messages would show up.
    QTest::qWait(500);
    EXPECT_EQ(inertIn(page, "document.getElementById('tandro-document')"), QString());
    EXPECT_FALSE(page.evaluate("!!document.querySelector('.markdown-body [style]')").toBool());
    EXPECT_TRUE(page.evaluate("!!document.querySelector('img.tandro-blocked-image')").toBool());
    // Named elements cannot stand in for the host's message handlers.
    EXPECT_TRUE(page.evaluate("!!window.webkit.messageHandlers.zoomChanged").toBool());
    // Opening the details and clicking the image are what a reader might do, and could set off
    // handlers that loading does not. The clicks' results are not asserted; their effect would
    // appear in the messages and requests checked at the end.
    page.click(".markdown-body details summary");
    page.click(".markdown-body img");
    shoot(page, "hostile-md");

    ASSERT_TRUE(
        page.runAwaited(*ViewerBridge::awaitRenderScript(fixture("hostile.html"), "html", QStringLiteral("xml"))));
    QTest::qWait(500);
    // The frame's document can be read from the page because its sandbox keeps the same origin.
    // The check on the outer document does not reach into it, so it has to be run on the frame
    // separately.
    const QString frameDocument = QStringLiteral("document.querySelector('.tandro-html iframe').contentDocument");
    EXPECT_EQ(inertIn(page, frameDocument), QString());
    // The heading still has its text: the document is shown with the harmful parts taken out, and
    // an empty frame would not pass for harmless.
    EXPECT_EQ(
        page.evaluate(frameDocument + QStringLiteral(".getElementById('hostile-heading').textContent")).toString(),
        "Hostile");
    page.click(".tandro-html iframe"); // lands on the heading with the stripped onclick
    shoot(page, "hostile-html");

    ASSERT_TRUE(page.runAwaited(*ViewerBridge::awaitRenderScript(fixture("picture.svg"), "svg", std::nullopt)));
    QTest::qWait(300);

    // Neither list is cleared along the way, so these two checks cover the three documents and the
    // clicks together. The address after them shows that none of it led the page elsewhere.
    EXPECT_EQ(page.postedMessages(), QJsonArray());
    EXPECT_TRUE(page.remoteRequests().isEmpty()) << page.remoteRequests().value(0).toString().toStdString();
    EXPECT_EQ(page.evaluate("location.href").toString(), "tandro-page-test://page/viewer.html");
}

// The page's scripts are plain ASCII: one character beyond Latin-1 has the
// engine hold a whole script as two-byte text, slower to decode and parse.
TEST(ViewerPageTests, thePagesScriptsArePlainAscii)
{
    const QDir folder(TandroKitResources::viewerDirectory());
    const QStringList scripts = folder.entryList({QStringLiteral("*.js")}, QDir::Files);
    // Guards against a loop over nothing: with a wrong or empty folder there would be no script to
    // examine and the test would pass. The two names have to change here if the files are renamed.
    ASSERT_TRUE(scripts.contains(QStringLiteral("viewer.js")));
    ASSERT_TRUE(scripts.contains(QStringLiteral("mermaid.js")));
    for (const QString &name : scripts) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = file.readAll();
        // The position of the first byte above 0x7f, or -1 for none. In UTF-8 a character outside
        // ASCII consists of such bytes, so looking at single bytes is enough and the text need not
        // be decoded.
        qsizetype beyond = -1;
        for (qsizetype i = 0; i < bytes.size() && beyond < 0; ++i)
            if (static_cast<unsigned char>(bytes.at(i)) > 0x7f)
                beyond = i;
        // On a failure, prints up to 60 bytes starting 40 before the find, so that the place can
        // be recognised in a minified file. The maximum keeps the start from going negative when
        // the byte is near the beginning.
        EXPECT_EQ(beyond, -1) << name.toStdString() << ": "
                              << bytes.mid(std::max<qsizetype>(0, beyond - 40), 60).toStdString();
    }
}

// Should anything slip past the sanitizer, the page's policy still refuses
// inline script, handlers, eval and remote loads.
TEST(ViewerPageTests, contentSecurityPolicyHoldsOnItsOwn)
{
    ViewerPageHarness page;
    ASSERT_TRUE(page.load());
    // Writes into the page directly, past the rendering. The image with the source "x" fails to
    // load and would call its onerror. A script set through innerHTML does not run in a browser,
    // so one is also made with createElement, which would run when appended. The zoom values 4 and
    // 5 tell in a failure which of the two got through.
    ASSERT_TRUE(page.run(
        "var root = document.getElementById('tandro-document');"
        "root.innerHTML = '<img src=\"x\" onerror=\"window.webkit.messageHandlers.zoomChanged.postMessage({zoom: 4})\">"
        "<img src=\"https://evil.example/direct.png\">';"
        "var s = document.createElement('script'); s.textContent = "
        "'window.webkit.messageHandlers.zoomChanged.postMessage({zoom: 5})'; root.appendChild(s);"
        "window.__evalBlocked = false; try { eval('1'); } catch (e) { window.__evalBlocked = true; }"
        "window.__functionBlocked = false; try { new Function('return 1'); } catch (e) { window.__functionBlocked = "
        "true; }"));
    QTest::qWait(500);
    EXPECT_EQ(page.postedMessages(), QJsonArray());
    // Both start as false and become true only when the call throws, so a call that went through
    // leaves its flag false and fails here.
    EXPECT_TRUE(page.evaluate("window.__evalBlocked").toBool());
    EXPECT_TRUE(page.evaluate("window.__functionBlocked").toBool());
    EXPECT_TRUE(page.remoteRequests().isEmpty());
}

// The messages the page posts, with exactly the payloads the host validates.
TEST(ViewerPageTests, messagesCarryTheirPayloads)
{
    ViewerPageHarness page({ViewerBridge::hostFeaturesScript(true, true, true)});
    ASSERT_TRUE(page.load());
    // The path comes before the render because the zoom messages further down carry the path that
    // is current when they are sent.
    ASSERT_TRUE(page.run(ViewerBridge::renderDocPathScript(QStringLiteral("/docs/readme.md"))));
    ASSERT_TRUE(page.runAwaited(*ViewerBridge::awaitRenderScript(fixture("document.md"), "md", std::nullopt)));

    auto message = [](const char *name, const QJsonObject &body) {
        return QJsonObject{{"name", QString::fromLatin1(name)}, {"body", body}};
    };
    // Rendering asks the host about the one relative link in the fixture. The web addresses and
    // the links within the page are not in the list, so the host is not asked to resolve them.
    EXPECT_EQ(page.postedMessages(),
              QJsonArray{message("resolveReferences", {{"paths", QJsonArray{"notes/other.md"}}})});
    // Drops the message from the render, so the final comparison starts with the zoom messages.
    page.clearPostedMessages();

    ASSERT_TRUE(page.run(ViewerBridge::applyResolvedReferencesScript({{"notes/other.md", "/docs/notes/other.md"}})));
    EXPECT_EQ(page.evaluate("document.querySelector('a[href=\"notes/other.md\"]').title").toString(),
              "/docs/notes/other.md");

    ASSERT_TRUE(page.run(ViewerBridge::applyZoomScript(1.5))); // the host's own value: not reported back
    // From the host's 1.5 one step of 0.25 leads to 1.75, reported with the first path. The reset
    // reports 1 under the renamed path. After the path is taken away, the step down reports 0.75
    // with no path entry at all. The order of these lines is the order of the expected messages.
    ASSERT_TRUE(page.run(ViewerBridge::zoomInScript()));
    ASSERT_TRUE(page.run(ViewerBridge::renameDocPathScript("/docs/readme.md", "/docs/README.md")));
    ASSERT_TRUE(page.run(ViewerBridge::zoomResetScript()));
    ASSERT_TRUE(page.run(ViewerBridge::renderDocPathScript(std::nullopt)));
    ASSERT_TRUE(page.run(ViewerBridge::zoomOutScript()));
    ASSERT_TRUE(page.run(ViewerBridge::applyZoomScript(1))); // element boxes below are measured unzoomed

    // The same link without and with Control: the second must arrive with metaKey set. Further
    // down Shift is reported separately, and the right button leads to a context menu message that
    // has no modifier entries.
    ASSERT_TRUE(page.click("a[href=\"notes/other.md\"]"));
    ASSERT_TRUE(page.click("a[href=\"notes/other.md\"]", Qt::ControlModifier));
    ASSERT_TRUE(page.click("a[href=\"https://example.org/page\"]", Qt::ControlModifier | Qt::ShiftModifier));
    ASSERT_TRUE(page.click("a[href=\"https://example.org/page\"]", Qt::NoModifier, Qt::RightButton));
    ASSERT_TRUE(page.click(".footnote-ref a")); // same-page anchor: handled in the page
    // Clicks take effect some time after they are sent, so the test waits for the seven expected
    // messages. The condition is "at least", so a surplus message ends the wait too and is then
    // caught by the comparison.
    page.waitFor("JSON.parse(window.__harnessPosted(false)).length >= 7");

    const QJsonArray expected{
        message("zoomChanged", {{"zoom", 1.75}, {"path", "/docs/readme.md"}}),
        message("zoomChanged", {{"zoom", 1}, {"path", "/docs/README.md"}}),
        message("zoomChanged", {{"zoom", 0.75}}),
        message("referenceActivated", {{"href", "notes/other.md"}, {"metaKey", false}, {"shiftKey", false}}),
        message("referenceActivated", {{"href", "notes/other.md"}, {"metaKey", true}, {"shiftKey", false}}),
        message("referenceActivated", {{"href", "https://example.org/page"}, {"metaKey", true}, {"shiftKey", true}}),
        message("referenceContextMenu", {{"href", "https://example.org/page"}}),
    };
    // Compares order, number and bodies exactly. A field added to a message fails here, which is a
    // reminder that the receiving side checks the same shape.
    EXPECT_EQ(page.postedMessages(), expected);
    EXPECT_EQ(page.evaluate("location.href").toString(), "tandro-page-test://page/viewer.html");
}

// Without the interactive page the links stay quiet; display reports still go.
TEST(ViewerPageTests, restrictedPageReportsOnlyItsDisplay)
{
    // The three host features are off, and the messages named here are those about the display.
    // Those about references, which the interactive page posts, are not in the list.
    ViewerPageHarness page({ViewerBridge::hostFeaturesScript(false, false, false)},
                           {"zoomChanged", "findOptionsChanged", "jumpLevelsChanged"});
    ASSERT_TRUE(page.load());
    ASSERT_TRUE(page.runAwaited(*ViewerBridge::awaitRenderScript(fixture("document.md"), "md", std::nullopt)));
    // Both clicks must land, or the silence checked below would prove nothing. The fixture and the
    // links are the ones that do post messages in the test above.
    ASSERT_TRUE(page.click("a[href=\"notes/other.md\"]"));
    ASSERT_TRUE(page.click("a[href=\"https://example.org/page\"]", Qt::NoModifier, Qt::RightButton));
    ASSERT_TRUE(page.run(ViewerBridge::zoomInScript()));
    // A message that ought not to come can arrive late, so a fixed time passes before the list is
    // read.
    QTest::qWait(200);
    // One step up from 1 gives 1.25. There is no path in the body because none was set on this
    // page. The extra parentheses are needed: the preprocessor would otherwise split the macro's
    // arguments at the commas inside the braces.
    EXPECT_EQ(page.postedMessages(),
              (QJsonArray{QJsonObject{{"name", "zoomChanged"}, {"body", QJsonObject{{"zoom", 1.25}}}}}));
}

// The page's zoom stops where the host's stored zoom does (0.5...2.0), so a
// zoom reported from the page reopens as it was.
TEST(ViewerPageTests, pageZoomStaysWithinTheStoredLimits)
{
    ViewerPageHarness page({ViewerBridge::hostFeaturesScript(true, true, true)}, {"zoomChanged"});
    ASSERT_TRUE(page.load());
    ASSERT_TRUE(page.runAwaited(*ViewerBridge::awaitRenderScript(QStringLiteral("# Zoom\n"), "md", std::nullopt)));
    // Five zoom steps and settings leave two messages. 1.75 goes up to 2 and is reported, and the
    // next step up stays at 2 without a report. 0.75 goes down to 0.5 and is reported, and the
    // next step down is silent again. The values set by the host are not reported.
    ASSERT_TRUE(page.run(ViewerBridge::applyZoomScript(1.75)));
    ASSERT_TRUE(page.run(ViewerBridge::zoomInScript()));
    ASSERT_TRUE(page.run(ViewerBridge::zoomInScript())); // at the top already: nothing to report
    ASSERT_TRUE(page.run(ViewerBridge::applyZoomScript(0.75)));
    ASSERT_TRUE(page.run(ViewerBridge::zoomOutScript()));
    ASSERT_TRUE(page.run(ViewerBridge::zoomOutScript()));
    QTest::qWait(200);
    auto zoom = [](double value) {
        return QJsonObject{{"name", "zoomChanged"}, {"body", QJsonObject{{"zoom", value}}}};
    };
    EXPECT_EQ(page.postedMessages(), (QJsonArray{zoom(2), zoom(0.5)}));
    // The limit also holds for values from the host: 3 is applied as 2. The style property is read
    // because a value set by the host produces no message to look at.
    ASSERT_TRUE(page.run(ViewerBridge::applyZoomScript(3)));
    EXPECT_EQ(
        page.evaluate("getComputedStyle(document.documentElement).getPropertyValue('--tandro-zoom').trim()").toString(),
        "2");
}

// Covers one page through a sequence: a restored position, a repeated request, a fresh one, and
// one that is ahead of its text. The steps build on each other, as the page remembers the request
// it handled last.
TEST(ViewerPageTests, scrollPositionAndLineReveal)
{
    QString text;
    for (int i = 1; i <= 400; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    ViewerPageHarness page;
    ASSERT_TRUE(page.load());
    // Sent while the page is still empty. The position cannot be reached yet, so the page has to
    // hold it until the render below gives it enough height.
    ASSERT_TRUE(page.run(ViewerBridge::restoreScrollPositionScript(1500)));
    ASSERT_TRUE(page.runAwaited(*ViewerBridge::awaitRenderScript(text, "code", std::nullopt)));
    EXPECT_NEAR(page.evaluate(ViewerBridge::currentScrollPositionScript()).toDouble(), 1500, 1);

    // Both strings are templates. The line number goes into this one, and the result goes into the
    // next, which asks whether the line's top edge lies within the view.
    const QString lineTop =
        QStringLiteral("document.querySelector('.tandro-line[data-line=\"%1\"]').getBoundingClientRect().top");
    const QString visible = QStringLiteral("(function(){var t=%1;return t>=0&&t<innerHeight;})()");
    // The first number identifies the request and the second is the line. Identity decides whether
    // the page acts, not the line: below, 7 is ignored when it comes again, and 8 works with the
    // same line.
    ASSERT_TRUE(page.run(*ViewerBridge::revealLineScript(LineRevealRequest{7, 300})));
    EXPECT_TRUE(page.evaluate(visible.arg(lineTop.arg(300))).toBool());
    // The same request again changes nothing; a new one reveals again.
    ASSERT_TRUE(page.run("document.scrollingElement.scrollTop = 0; 0"));
    ASSERT_TRUE(page.run(*ViewerBridge::revealLineScript(LineRevealRequest{7, 300})));
    EXPECT_EQ(page.evaluate(ViewerBridge::currentScrollPositionScript()).toDouble(), 0);
    ASSERT_TRUE(page.run(*ViewerBridge::revealLineScript(LineRevealRequest{8, 300})));
    EXPECT_TRUE(page.evaluate(visible.arg(lineTop.arg(300))).toBool());

    // A line beyond the shown text waits for the chunk that brings it.
    ASSERT_TRUE(page.run(*ViewerBridge::revealLineScript(LineRevealRequest{9, 420})));
    ASSERT_TRUE(page.run(*ViewerBridge::appendChunkScript(QStringLiteral("more\n").repeated(40), "code")));
    EXPECT_TRUE(page.evaluate(visible.arg(lineTop.arg(420))).toBool());
}

// A link from another document shows the heading its fragment names, found
// as a link inside the document finds it; a fragment naming nothing leaves
// the page where it was.
TEST(ViewerPageTests, aRevealedFragmentShowsItsHeadingAtTheTop)
{
    // Two headings read alike, so the second Usage gets the id with -1 at the end. The 40
    // paragraphs after each heading put distance between them, and give the last one enough text
    // below it to be scrolled to the top of the view.
    QString text = QStringLiteral("# Title\n\n");
    for (const char *heading : {"Usage", "Caf\u00e9 au lait", "Usage"}) {
        text += QStringLiteral("## %1\n\n").arg(QString::fromUtf8(heading));
        for (int i = 0; i < 40; ++i)
            text += QStringLiteral("Paragraph %1.\n\n").arg(i);
    }
    ViewerPageHarness page;
    ASSERT_TRUE(page.load());
    ASSERT_TRUE(page.runAwaited(*ViewerBridge::awaitRenderScript(text, "md", std::nullopt)));
    const QString top = QStringLiteral("Math.round(document.getElementById('%1').getBoundingClientRect().top)");
    struct Case {
        QString fragment;
        QString id;
    };
    // The id holds the accented letter itself while the fragment has it percent-encoded, so the
    // page has to decode before it looks. The numbered heading is the last of the document, and
    // the plain name must find the first and not the repeat.
    const QList<Case> cases{
        {"usage-1", "user-content-usage-1"},
        {"caf%C3%A9-au-lait", "user-content-café-au-lait"}, // as written in a link, percent-encoded
        {"usage", "user-content-usage"},
    };
    qint64 identifier = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fragment.toStdString());
        // Each case starts from the top, where the headings sought lie further down. The scroll
        // position checked at the end of the round then proves that the page moved.
        ASSERT_TRUE(page.run("document.scrollingElement.scrollTop = 0; 0"));
        ASSERT_TRUE(page.run(*ViewerBridge::revealLineScript(LineRevealRequest{++identifier, 1, {}, c.fragment})));
        EXPECT_NEAR(page.evaluate(top.arg(c.id)).toDouble(), 0, 2);
        EXPECT_GT(page.evaluate(ViewerBridge::currentScrollPositionScript()).toDouble(), 0);
    }
    ASSERT_TRUE(page.run("document.scrollingElement.scrollTop = 0; 0"));
    ASSERT_TRUE(page.run(*ViewerBridge::revealLineScript(LineRevealRequest{++identifier, 1, {}, "nowhere"})));
    EXPECT_EQ(page.evaluate(ViewerBridge::currentScrollPositionScript()).toDouble(), 0);
}

// A long document drawn again on the same page, after another one, comes
// back at the place its reported scroll position was taken: blocks the
// reader never came near are laid out at an estimated height, so the same
// offset in the new drawing would be elsewhere. Whole and in pieces.
TEST(ViewerPageTests, aReportedScrollPositionComesBackAtItsPlaceAfterAnotherDocument)
{
    QString shortText;
    for (int i = 0; i < 300; ++i)
        shortText += QStringLiteral("Paragraph %1 of the text.\n\n").arg(i);
    // The long text begins with the whole short one, so paragraph 240 exists in both and the same
    // expressions find it. Filler is added until the text has 64 * 1024 characters, enough for the
    // page to draw it in pieces, which is checked after the render.
    QString longText = shortText;
    while (longText.size() < 64 * 1024)
        longText += QStringLiteral("Filler paragraph that makes the document long enough for pieces.\n\n");
    QString other;
    for (int i = 0; i < 200; ++i)
        other += QStringLiteral("Other paragraph %1.\n\n").arg(i);
    ViewerPageHarness page;
    ASSERT_TRUE(page.load());
    // Paragraph 240 at the top of the view, as a reader leaves it.
    const QString mark = QStringLiteral("[...document.querySelectorAll('.markdown-body p')]"
                                        ".find((p) => p.textContent === 'Paragraph 240 of the text.')");
    const QString markTop = QStringLiteral("Math.round(%1.getBoundingClientRect().top)").arg(mark);
    for (const bool inPieces : {false, true}) {
        SCOPED_TRACE(inPieces ? "in pieces" : "whole");
        const QString &text = inPieces ? longText : shortText;
        ASSERT_TRUE(page.run(ViewerBridge::renderDocPathScript(QStringLiteral("/docs/README.md"))));
        ASSERT_TRUE(page.runAwaited(*ViewerBridge::awaitRenderScript(text, "md", std::nullopt)));
        EXPECT_EQ(page.evaluate("document.querySelectorAll('.tandro-md-piece').length > 0").toBool(), inPieces);
        ASSERT_TRUE(page.run(mark + QStringLiteral(".scrollIntoView({block: 'start'}); 0")));
        // Two animation frames let the layout settle after the jump, as blocks that come into view
        // replace their estimated height with the real one. The position taken below would
        // otherwise belong to a layout about to change.
        ASSERT_TRUE(page.runAwaited(QStringLiteral(
            "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true")));
        ASSERT_NEAR(page.evaluate(markTop).toDouble(), 0, 1);
        const double position = page.evaluate(ViewerBridge::currentScrollPositionScript()).toDouble();
        // Makes sure that the place is far down. A position near the top would come back right
        // even if the heights above it were estimated wrongly.
        ASSERT_GT(position, 1000);

        ASSERT_TRUE(page.run(ViewerBridge::renderDocPathScript(QStringLiteral("/docs/OTHER.md"))));
        ASSERT_TRUE(page.runAwaited(*ViewerBridge::awaitRenderScript(other, "md", std::nullopt)));
        // Leaves the view at an unrelated place in the other document, so that the paragraph
        // cannot be back at the top just because nothing had moved.
        ASSERT_TRUE(page.run("document.scrollingElement.scrollTop = 500; 0"));

        // The order counts: first the path, then the position, then the text. The position is
        // meant for the render that follows and is tied to the document it was reported for.
        ASSERT_TRUE(page.run(ViewerBridge::renderDocPathScript(QStringLiteral("/docs/README.md"))));
        ASSERT_TRUE(page.run(ViewerBridge::restoreScrollPositionScript(position)));
        ASSERT_TRUE(page.runAwaited(*ViewerBridge::awaitRenderScript(text, "md", std::nullopt)));
        // Polled, because the heights above the paragraph may be corrected after the render has
        // reported its end. The check that follows after 300 milliseconds catches a place that is
        // reached and then lost again.
        EXPECT_TRUE(page.waitFor(QStringLiteral("Math.abs(%1) <= 1").arg(markTop)))
            << page.evaluate(markTop).toDouble();
        // And stays there.
        ASSERT_TRUE(page.runAwaited(QStringLiteral("await new Promise((r) => setTimeout(r, 300)); return true")));
        EXPECT_NEAR(page.evaluate(markTop).toDouble(), 0, 1);
    }
    EXPECT_EQ(page.postedMessages(), QJsonArray());
}

// A document's links to its own headings lead to them: headings carry the
// ids GitHub gives them (repeats numbered) behind a prefix, which links
// leave out; a name written in raw HTML is found as written. An id cannot
// take the name of one of the page's globals.
TEST(ViewerPageTests, linksToHeadingsOfTheDocumentScrollToThem)
{
    // The ids follow from the headings: lower case, punctuation dropped, each space turned into a
    // hyphen. "C++ & Co." loses its signs and keeps the spaces on both sides of the ampersand,
    // which gives "c--co" with two hyphens.
    QString text = QStringLiteral("# Contents\n\n- [Usage](#usage)\n- [Usage again](#usage-1)\n- [C++ & Co.](#c--co)\n"
                                  "- [Anchor](#old-anchor)\n\n");
    for (const char *heading : {"Usage", "C++ & Co.", "Usage", "Location"}) {
        // The raw HTML anchor goes in front of the last heading. Its name is matched without the
        // prefix that the generated ids carry, as the last pair of the table below shows.
        if (QLatin1String(heading) == QLatin1String("Location"))
            text += QStringLiteral("<a name=\"old-anchor\"></a>\n\n");
        text += QStringLiteral("## %1\n\n").arg(QLatin1String(heading));
        for (int i = 0; i < 40; ++i)
            text += QStringLiteral("Paragraph %1 under %2.\n\n").arg(i).arg(QLatin1String(heading));
    }
    ViewerPageHarness page({ViewerBridge::hostFeaturesScript(true, true, true)});
    ASSERT_TRUE(page.load());
    ASSERT_TRUE(page.runAwaited(*ViewerBridge::awaitRenderScript(text, "md", std::nullopt)));
    EXPECT_EQ(
        page.evaluate("[...document.querySelectorAll('.markdown-body h2')].map((h) => h.id).join(' ')").toString(),
        "user-content-usage user-content-c--co user-content-usage-1 user-content-location");
    // A heading called Location would get the id "location" without the prefix. This makes sure
    // that window.location is still the browser's own object, with an address that is a string.
    EXPECT_EQ(page.evaluate("typeof window.location.href").toString(), "string");
    const QString top = QStringLiteral("Math.round(document.querySelector('%1').getBoundingClientRect().top)");
    for (const auto &[link, target] : std::vector<std::pair<QString, QString>>{{"#usage-1", "#user-content-usage-1"},
                                                                               {"#c--co", "#user-content-c--co"},
                                                                               {"#usage", "#user-content-usage"},
                                                                               {"#old-anchor", "a[name=old-anchor]"}}) {
        SCOPED_TRACE(link.toStdString());
        // Back to the top, where the contents are, so that the link can be clicked and its target
        // starts below the view. The wait for a top of at most 1 therefore cannot succeed before
        // the page has scrolled.
        ASSERT_TRUE(page.run("document.scrollingElement.scrollTop = 0; 0"));
        ASSERT_TRUE(page.click(QStringLiteral("a[href=\"%1\"]").arg(link)));
        ASSERT_TRUE(page.waitFor(top.arg(target) + QStringLiteral(" <= 1")));
        EXPECT_GT(page.evaluate(ViewerBridge::currentScrollPositionScript()).toDouble(), 100);
    }
    // Links within the document are dealt with by the page. With the host features on, a click on
    // another kind of link would have been posted, so the list must be empty here.
    EXPECT_EQ(page.postedMessages(), QJsonArray());
}

// A README's table of contents names its headings by the ids GitHub makes
// from the text as it reads: an escaped underscore is an underscore, an
// entity its character, and a heading right after a link definition is no
// repeat. Short or long (drawn in pieces), each link reaches its heading.
TEST(ViewerPageTests, aTableOfContentsReachesHeadingsWrittenWithEscapesAndEntities)
{
    // The links are written as an author would write them: the underscore without an escape, the
    // accented letter percent-encoded. The headings below spell the same names differently in
    // Markdown.
    const QString contents = QStringLiteral("# Contents\n\n- [NO_PROXY](#no_proxy)\n- [Caf\u00e9](#caf%C3%A9)\n"
                                            "- [Install](#install)\n\n");
    QString body;
    // The third entry puts a link definition directly on the line before its heading. The id
    // expected for it is plain "install", with no number at the end, so the heading must be
    // counted once.
    for (const char *heading : {"### NO\\_PROXY", "## Caf&eacute;", "[docs]: https://example.org/docs\n## Install"}) {
        body += QStringLiteral("%1\n\n").arg(QLatin1String(heading));
        for (int i = 0; i < 40; ++i)
            body += QStringLiteral("Paragraph %1 of the section, with words enough to fill a line or two.\n\n").arg(i);
    }
    QString filler;
    for (int i = 0; i < 600; ++i)
        filler += QStringLiteral("Filler paragraph %1 before the sections, long enough to need pieces.\n\n").arg(i);
    // One page for both: the long document is drawn while the view is still
    // far down the short one, so its contents are jumped from right after
    // they come into view.
    ViewerPageHarness page({ViewerBridge::hostFeaturesScript(true, true, true)});
    ASSERT_TRUE(page.load());
    for (const bool inPieces : {false, true}) {
        SCOPED_TRACE(inPieces ? "in pieces" : "whole");
        // The filler goes between the contents and the sections, so in the long document the links
        // lead from the first piece to headings far behind it, past text that may not have been
        // laid out.
        const QString text = inPieces ? contents + filler + body : contents + body;
        ASSERT_TRUE(page.runAwaited(*ViewerBridge::awaitRenderScript(text, "md", std::nullopt)));
        EXPECT_EQ(page.evaluate("document.querySelectorAll('.tandro-md-piece').length > 0").toBool(), inPieces);
        const QString top =
            QStringLiteral("Math.round(document.getElementById('user-content-%1').getBoundingClientRect().top)");
        for (const QString &id : {QStringLiteral("no_proxy"), QStringLiteral("caf\u00e9"), QStringLiteral("install")}) {
            SCOPED_TRACE(id.toStdString());
            ASSERT_TRUE(page.run("document.scrollingElement.scrollTop = 0; 0"));
            // The link and the id differ for this one heading: the address in the contents is
            // percent-encoded, while the element's id has the letter itself. The selector must
            // match the href as it is written.
            const QString href =
                id == QStringLiteral("caf\u00e9") ? QStringLiteral("#caf%C3%A9") : QLatin1Char('#') + id;
            ASSERT_TRUE(page.click(QStringLiteral("a[href=\"%1\"]").arg(href)));
            // Within a pixel in both directions, so a jump that overshoots the heading is caught
            // as well. Blocks passed on the way may still change height, hence the waiting.
            ASSERT_TRUE(page.waitFor(QStringLiteral("Math.abs(%1) <= 1").arg(top.arg(id))))
                << page.evaluate(top.arg(id)).toDouble();
        }
    }
    EXPECT_EQ(page.postedMessages(), QJsonArray());
}

// Formats and font sizes are first given to the harness before the load and later changed on the
// page as it stands. The table is rendered once, so the later cell texts show that existing cells
// are rewritten.
TEST(ViewerPageTests, codeFontAndCsvFormatChangeLive)
{
    ViewerPageHarness page({ViewerBridge::codeFontSizeScript(9), ViewerCsvBridge::csvNumberGroupingScript(false),
                            ViewerCsvBridge::csvNegativeStyleScript(CsvNegativeStyle::triangle)});
    ASSERT_TRUE(page.load());
    ASSERT_TRUE(page.runAwaited(*ViewerBridge::awaitRenderScript(fixture("table.csv"), "csv", std::nullopt)));
    // Joins the first four number cells and puts an exclamation mark after those with the negative
    // class. One string then shows both the text of a cell and whether it is marked as negative.
    const QString cells = QStringLiteral(
        "Array.from(document.querySelectorAll('.tandro-csv td.tandro-num')).slice(0, 4).map(function(c){return "
        "c.textContent + (c.classList.contains('tandro-negative') ? '!' : '')}).join(' ')");
    EXPECT_EQ(page.evaluate(cells).toString(), QString::fromUtf8("1234567 0.5 ▲9876.25 ▲0.125"));
    // The size is given in points and read in CSS pixels, 96 to the inch against 72: 9 becomes 9 *
    // 96 / 72 = 12 pixels, and the 15 used below becomes 20.
    EXPECT_EQ(page.evaluate("getComputedStyle(document.querySelector('.tandro-csv')).fontSize").toString(), "12px");

    // Grouping is switched on and the style adds red to the triangle. The class appears with the
    // two styles that use red; the plain triangle above left it off, and the last style brings
    // back the minus sign.
    ASSERT_TRUE(page.run(ViewerCsvBridge::applyCsvNumberFormatScript(true, CsvNegativeStyle::triangleRed)));
    EXPECT_EQ(page.evaluate(cells).toString(), QString::fromUtf8("1,234,567 0.5 ▲9,876.25! ▲0.125!"));
    ASSERT_TRUE(page.run(ViewerCsvBridge::applyCsvNumberFormatScript(true, CsvNegativeStyle::red)));
    EXPECT_EQ(page.evaluate(cells).toString(), QString::fromUtf8("1,234,567 0.5 -9,876.25! -0.125!"));
    shoot(page, "csv-red");

    ASSERT_TRUE(page.runAwaited(*ViewerBridge::awaitRenderScript("int x;\n", "code", QStringLiteral("c"))));
    // The family name contains a quotation mark and what looks like a further declaration. It has
    // to stay inside the quoted name: the computed family still begins with the quoted DejaVu Sans
    // Mono, and the size sent with it takes effect.
    ASSERT_TRUE(page.run(ViewerBridge::applyCodeFontScript(QStringLiteral("DejaVu Sans Mono\"; color: red"), 15)));
    EXPECT_EQ(page.evaluate("getComputedStyle(document.querySelector('.tandro-code')).fontSize").toString(), "20px");
    EXPECT_TRUE(page.evaluate("getComputedStyle(document.querySelector('.tandro-code')).fontFamily")
                    .toString()
                    .startsWith("\"DejaVu Sans Mono"));
    // Two missing values restore the page's own default of 13 pixels. Neither the 20 from the last
    // call nor the 12 that the page was loaded with remains.
    ASSERT_TRUE(page.run(ViewerBridge::applyCodeFontScript(std::nullopt, std::nullopt)));
    EXPECT_EQ(page.evaluate("getComputedStyle(document.querySelector('.tandro-code')).fontSize").toString(), "13px");
}
