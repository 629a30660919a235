// Long documents in the real page: the first screen comes first and the rest
// fills in, yet find, the heading bar, line reveal and the rendered diff see
// the whole document before every block is painted (code highlighted,
// diagrams drawn); and the pieces render as the whole text would.
#include "tests/TandroKit/Page/ViewerPageFixture.h"

#include "TandroKit/Page/ViewerBridge.h"
#include "TandroKit/Page/ViewerDiffBridge.h"
#include "TandroKit/Page/ViewerJumpBridge.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

using namespace tandro;
using namespace tandro::test;

namespace {

constexpr int sections = 600;

struct LongMarkdown {
    QString text;
    int finalHeadingLine = 0;
    int tailWordLine = 0;
};

// Sections with fenced code that holds heading-like lines, loose lists, a
// raw HTML comment around a heading, and a link whose reference is defined
// on the last line: each would render differently if cut in the wrong place.
LongMarkdown longMarkdown()
{
    LongMarkdown doc;
    int line = 0;
    auto add = [&](const QString &part) {
        doc.text += part;
        line += int(part.count(QLatin1Char('\n')));
    };
    add(QStringLiteral("# Long document\n\nSee [the end][end-ref].\n\n"));
    for (int i = 1; i <= sections; ++i) {
        add(QStringLiteral("## Section %1\n\nText of section %1 with some words to make a paragraph.\n\n"
                           "```cpp\nint f%1() { return %1; }\n# not a heading %1\n```\n\n"
                           "- item a%1\n\n- item b%1\n\n")
                .arg(i));
        if (i == sections / 2)
            add(QStringLiteral("<!--\n## Hidden heading\n\nhidden words\n-->\n\n"));
    }
    doc.finalHeadingLine = line + 1;
    add(QStringLiteral("## Final section\n\n"));
    doc.tailWordLine = line + 1;
    add(QStringLiteral("UniqueTailWord is here.\n\n[end-ref]: https://example.org/end\n"));
    return doc;
}

QString json(const QString &text)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

const char *h2Count = "document.querySelectorAll('#tandro-document h2').length";

// Table rows far from the view are built in later tasks: waits for them.
const char *csvPartsBuilt = "while (document.querySelector('.tandro-csv-pending'))"
                            " await new Promise((r) => setTimeout(r, 10));";

} // namespace

TEST(ViewerPageProgressive, LongMarkdownShowsItsFirstScreenFirstAndRendersAsAWhole)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    const LongMarkdown doc = longMarkdown();
    ASSERT_TRUE(page.send(ViewerJumpBridge::toggleBarModeScript(QStringLiteral("search"))));

    // The render is not awaited: in the frame after it, only the first
    // screen's blocks are there. A search and a line reveal asked for now
    // wait for the whole document.
    const QJsonValue early =
        page.read(QStringLiteral("await (async () => { window.__done = window.tandroViewer.render(%1, 'md', null);"
                                 " await new Promise((r) => requestAnimationFrame(r));"
                                 " const h2 = %2;"
                                 " const input = document.querySelector('.tfind-input');"
                                 " input.value = 'UniqueTailWord'; input.dispatchEvent(new Event('input'));"
                                 " window.tandroViewer.revealLine('r1', %3);"
                                 " return h2; })()")
                      .arg(json(doc.text), QLatin1String(h2Count))
                      .arg(doc.tailWordLine));
    ASSERT_FALSE(page.run(QStringLiteral("await window.__done; await window.tandroViewer.whenSettled();")));
    page.settle(100);

    EXPECT_GT(early.toInt(), 0);
    EXPECT_LT(early.toInt(), sections / 2);
    EXPECT_EQ(page.read(h2Count).toInt(), sections + 1); // the commented-out heading is no heading
    EXPECT_EQ(page.read("document.querySelector('.tfind-status').textContent").toString(), "1 of 1");
    EXPECT_EQ(page.read("document.querySelectorAll('#tandro-document mark.tfind-match').length").toInt(), 1);
    // Revealed: the tail line is in view.
    EXPECT_TRUE(page.read("(() => { const r = document.querySelector('mark.tfind-match').getBoundingClientRect();"
                          " return r.top >= 0 && r.bottom <= innerHeight; })()")
                    .toBool());
    // Not every block is painted yet: code far from the view waits for its colours.
    EXPECT_GT(page.read("document.querySelectorAll('pre.tandro-highlight-pending').length").toInt(), 0);
    EXPECT_GT(page.read("document.querySelectorAll('pre.tandro-fence .hljs-keyword').length").toInt(), 0);

    // Pieces rendered as the whole text renders: fences keep their lines,
    // lists stay whole, the reference defined last resolves, source lines count
    // from the document's start.
    EXPECT_EQ(page.read("document.querySelectorAll('#tandro-document h1').length").toInt(), 1);
    EXPECT_EQ(page.read("document.querySelectorAll('#tandro-document pre.tandro-fence').length").toInt(), sections);
    EXPECT_EQ(page.read("document.querySelectorAll('#tandro-document article ul').length").toInt(), sections);
    EXPECT_EQ(page.read("document.querySelector('a[href=\"https://example.org/end\"]')?.textContent").toString(),
              "the end");
    EXPECT_EQ(page.read("[...document.querySelectorAll('#tandro-document h2')].pop().getAttribute('data-source-line')")
                  .toString(),
              QString::number(doc.finalHeadingLine));
    EXPECT_FALSE(page.read("document.body.textContent.includes('hidden words')").toBool());
    // Code of the last piece gets its colours once it comes into view.
    ASSERT_FALSE(page.run("[...document.querySelectorAll('pre.tandro-fence')].pop().scrollIntoView();"
                          " for (let i = 0; i < 50; i++) await new Promise((r) => requestAnimationFrame(r));"));
    EXPECT_TRUE(page.read("(() => { const pre = [...document.querySelectorAll('pre.tandro-fence')].pop();"
                          " return !pre.classList.contains('tandro-highlight-pending')"
                          " && !!pre.querySelector('.hljs-keyword'); })()")
                    .toBool());

    // The heading bar, opened while a render still fills in, lists the last
    // heading too.
    ASSERT_TRUE(page.send(ViewerJumpBridge::jumpAvailabilityScript({QStringLiteral("heading")})));
    const QJsonValue listed = page.read(
        QStringLiteral("await (async () => { window.__done = window.tandroViewer.render(%1, 'md', null);"
                       " await new Promise((r) => requestAnimationFrame(r));"
                       " const partial = %2 < %3;"
                       " window.tandroViewer.toggleBarMode('heading');"
                       " const items = [...document.querySelectorAll('.tjump-item')].map((e) => e.textContent);"
                       " return partial && items.some((t) => t.includes('Final section')); })()")
            .arg(json(doc.text), QLatin1String(h2Count))
            .arg(sections));
    EXPECT_TRUE(listed.toBool());
    ASSERT_FALSE(page.run(QStringLiteral("await window.__done;")));
}

TEST(ViewerPageProgressive, RenderedDiffMarksTheEndOfALongDocument)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    const LongMarkdown doc = longMarkdown();
    PageDocument document;
    document.content = doc.text;
    document.type = QStringLiteral("md");
    document.path = QStringLiteral("/work/repo/long.md");
    document.diffText = QStringLiteral("--- a/long.md\n+++ b/long.md\n@@ -%1,0 +%2,1 @@\n+UniqueTailWord is here.\n")
                            .arg(doc.tailWordLine - 1)
                            .arg(doc.tailWordLine);
    ASSERT_TRUE(page.show(document));
    EXPECT_EQ(
        page.read("[...document.querySelectorAll('.tdiff-changed-block')].map((e) => e.textContent.trim())").toArray(),
        (QJsonArray{"UniqueTailWord is here."}));
    EXPECT_GT(page.read("document.querySelectorAll('pre.tandro-highlight-pending').length").toInt(), 0);
}

TEST(ViewerPageProgressive, LongCodeAndCsvFillInAndKeepTheirLineNumbers)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    QString code;
    for (int i = 1; i <= 5000; ++i)
        code += QStringLiteral("let value%1 = %1; // line %1\n").arg(i);
    PageDocument source;
    source.content = code;
    source.type = QStringLiteral("code");
    source.lang = QStringLiteral("javascript");
    ASSERT_TRUE(page.show(source));
    EXPECT_EQ(page.read("document.querySelectorAll('.tandro-line').length").toInt(), 5000);
    EXPECT_EQ(page.read("[...document.querySelectorAll('.tandro-line')].pop().getAttribute('data-line')").toString(),
              "5000");
    EXPECT_EQ(page.read("document.querySelector('.tandro-line[data-line=\"4999\"] .tandro-lc').textContent").toString(),
              "let value4999 = 4999; // line 4999");

    QString csv = QStringLiteral("id,name,amount\n");
    for (int i = 1; i < 3000; ++i)
        csv += i == 250 ? QStringLiteral("250,a name much longer than the first rows' names,1750\n")
                        : QStringLiteral("%1,name %1,%2\n").arg(i).arg(i * 7);
    PageDocument table;
    table.content = csv;
    table.type = QStringLiteral("csv");
    ASSERT_TRUE(page.show(table));
    ASSERT_FALSE(page.run(QString::fromLatin1(csvPartsBuilt)));
    EXPECT_EQ(page.read("document.querySelectorAll('.tandro-csv tbody tr').length").toInt(), 2999);
    EXPECT_EQ(page.read("[...document.querySelectorAll('.tandro-csv tbody tr')].pop().getAttribute('data-source-line')")
                  .toString(),
              "3000");
    // The widths of the first rows hold for the rest, so an append lays out
    // only its own rows; a row with more columns brings automatic layout back.
    EXPECT_TRUE(
        page.read("document.querySelector('.tandro-csv table').classList.contains('tandro-csv-fixed')").toBool());
    // A later, longer value widens its column instead of wrapping in it.
    ASSERT_FALSE(page.run(QStringLiteral("document.querySelector('tr[data-source-line=\"251\"]').scrollIntoView();")));
    EXPECT_EQ(page.read("document.querySelector('tr[data-source-line=\"251\"]').offsetHeight").toInt(),
              page.read("document.querySelector('tr[data-source-line=\"252\"]').offsetHeight").toInt());
    EXPECT_TRUE(page.read("(() => { const c = document.querySelector('tr[data-source-line=\"251\"]').cells[1];"
                          " return c.scrollWidth <= c.clientWidth; })()")
                    .toBool());
    if (const QString shots = qEnvironmentVariable("TANDRO_PAGE_SHOTS"); !shots.isEmpty())
        page.grab().save(shots + QStringLiteral("/csv-later-wide-value.png"));
    ASSERT_TRUE(page.send(*ViewerBridge::appendChunkScript(QStringLiteral("3000,name 3000,21000\n"), "csv")));
    ASSERT_FALSE(page.run(QString::fromLatin1(csvPartsBuilt)));
    EXPECT_EQ(page.read("[...document.querySelectorAll('.tandro-csv tbody tr')].pop().getAttribute('data-source-line')")
                  .toString(),
              "3001");
    // A row with more columns than were measured adds a column, shown whole.
    ASSERT_TRUE(page.send(*ViewerBridge::appendChunkScript(QStringLiteral("3001,wide,1,extra\n"), "csv")));
    ASSERT_FALSE(page.run(QString::fromLatin1(csvPartsBuilt)));
    EXPECT_EQ(page.read("[...document.querySelectorAll('.tandro-csv tbody tr')].pop().cells.length").toInt(), 4);
    EXPECT_TRUE(page.read("(() => { const c = [...document.querySelectorAll('.tandro-csv tbody tr')].pop().cells[3];"
                          " return c.clientWidth > 0 && c.scrollWidth <= c.clientWidth"
                          " && c.getBoundingClientRect().height < 40; })()")
                    .toBool());
}

namespace {

// A long Markdown file seen as source: tabs, markup characters, carriage
// returns, NUL, blank lines (where slices are cut) and no final newline.
QString longSource(int lines, int uniqueLine = 0)
{
    QString text;
    for (int i = 1; i <= lines; ++i) {
        switch (i % 7) {
        case 0:
            text += QStringLiteral("\tindented\twith tabs ") + QString::number(i);
            break;
        case 1:
            text += QStringLiteral("<b>markup</b> & \"quotes\" 'single' <!-- c --> </script> ") + QString::number(i);
            break;
        case 2:
            text += QStringLiteral("a carriage return\r");
            break;
        case 3:
            text += QStringLiteral("nul ") + QChar(0) + QStringLiteral(" inside ") + QString::number(i);
            break;
        case 4:
            break;
        case 5:
            text += QStringLiteral("## Heading ") + QString::number(i);
            break;
        default:
            text += QStringLiteral("[a link](https://example.com) **bold** _em_ `code`");
            break;
        }
        if (i == uniqueLine)
            text += QStringLiteral(" NeedleNearTheEnd");
        if (i == lines)
            text += QStringLiteral("the last line, unended");
        if (i < lines)
            text += QLatin1Char('\n');
    }
    return text;
}

// `text` shown as Markdown source.
PageDocument markdownSource(const QString &text)
{
    PageDocument document;
    document.content = text;
    document.type = QStringLiteral("md");
    document.lang = QStringLiteral("markdown");
    document.source = true;
    return document;
}

// The rows of the source view, in order, and whether the blocks hold them all.
const char *sourceRows = "(() => { const rows = [...document.querySelectorAll('#tandro-document .tandro-line')];"
                         " const counted = [...document.querySelectorAll('.tandro-code-block')]"
                         ".reduce((n, b) => n + Number(b.dataset.lines), 0);"
                         " return { rows: rows.map((r) => r.outerHTML), counted }; })()";

} // namespace

// A long source view shows its first lines at once and makes the rest in
// slices apart from the page; once complete it is what the page makes in one
// go (which it does when asked to print while the rest is still coming).
TEST(ViewerPageProgressive, AStagedSourceViewEndsAsOneBuiltWhole)
{
    constexpr int lines = 3000;
    const QString text = longSource(lines);
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    ASSERT_TRUE(page.show(markdownSource(text)));
    const QJsonObject staged = page.read(QString::fromLatin1(sourceRows)).toObject();
    const QJsonArray stagedRows = staged.value(QStringLiteral("rows")).toArray();
    ASSERT_EQ(stagedRows.size(), lines);
    EXPECT_EQ(staged.value(QStringLiteral("counted")).toInt(), lines);
    EXPECT_TRUE(stagedRows.last().toString().contains(QStringLiteral("data-line=\"3000\"")));

    // Drawn again, and printed before any slice after the first screen ran.
    const QJsonObject printed =
        page.read("(() => { " + *ViewerBridge::renderScript(text, QStringLiteral("md"), QStringLiteral("markdown")) +
                  " const first = document.querySelectorAll('#tandro-document .tandro-line').length;"
                  " window.dispatchEvent(new Event('beforeprint'));"
                  " return { first, whole: " +
                  QString::fromLatin1(sourceRows) + " }; })()")
            .toObject();
    EXPECT_LT(printed.value(QStringLiteral("first")).toInt(), lines) << "the first screen comes first";
    const QJsonObject whole = printed.value(QStringLiteral("whole")).toObject();
    EXPECT_EQ(whole.value(QStringLiteral("counted")).toInt(), lines);
    EXPECT_EQ(whole.value(QStringLiteral("rows")).toArray(), stagedRows);
}

// A long source view's first screen, drawn before the rest fills in, holds
// lines down past the bottom of the view, however many the view shows: a
// tall view, a small code font, zoomed out; and it is not the whole text.
TEST(ViewerPageProgressive, ALongSourceViewsFirstScreenFillsTheView)
{
    constexpr int lines = 20000;
    const QString text = longSource(lines);
    struct Case {
        const char *name;
        QSize size;
        double zoom;
        std::optional<double> codePoints;
    };
    const Case cases[] = {
        {"a usual view", QSize(900, 600), 1.0, std::nullopt},
        {"a tall view", QSize(900, 2400), 1.0, std::nullopt},
        {"zoomed out", QSize(900, 1200), 0.5, std::nullopt},
        {"a small code font", QSize(900, 1500), 1.0, 7.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ViewerPageFixture page({}, c.size);
        ASSERT_TRUE(page.load());
        ASSERT_TRUE(page.send(ViewerBridge::applyZoomScript(c.zoom)));
        ASSERT_TRUE(page.send(ViewerBridge::applyCodeFontScript(std::nullopt, c.codePoints)));
        ASSERT_TRUE(page.send(ViewerBridge::viewModeScript(ViewerBridge::ViewMode::source)));
        // Looked at once the first screen is painted, while the rest fills in.
        ASSERT_FALSE(page.run(*ViewerBridge::renderScript(text, QStringLiteral("md"), QStringLiteral("markdown")) +
                              " for (let i = 0; i < 2; i++) await new Promise((r) => requestAnimationFrame(r));"
                              " const atBottom = document.elementFromPoint(innerWidth / 2, innerHeight - 2);"
                              " window.__first = { rows: document.querySelectorAll('#tandro-document .tandro-line')"
                              "   .length, filled: !!atBottom?.closest('#tandro-document .tandro-line') };"));
        const QJsonObject first = page.read(QStringLiteral("window.__first")).toObject();
        EXPECT_LT(first.value(QStringLiteral("rows")).toInt(), lines) << "the first screen comes first";
        EXPECT_TRUE(first.value(QStringLiteral("filled")).toBool())
            << first.value(QStringLiteral("rows")).toInt() << " rows leave the view's bottom empty";
    }
}

// A long source view drawn again from the text the page keeps, after its
// rendered view, shows the rows it showed first; a new text from the host,
// or another language, shows rows of its own, and an append goes on after
// the rows shown.
TEST(ViewerPageProgressive, ASourceViewDrawnAgainFromItsKeptTextIsTheSame)
{
    constexpr int lines = 3000;
    const QString text = longSource(lines);
    const QString md = QStringLiteral("md");
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    const auto drawn = [&](ViewerBridge::ViewMode mode, const QString &render) {
        EXPECT_TRUE(page.send(ViewerBridge::viewModeScript(mode)));
        EXPECT_FALSE(page.run("await " + render + "; await window.tandroViewer.whenSettled();"));
        return page.read(QString::fromLatin1(sourceRows)).toObject().value(QStringLiteral("rows")).toArray();
    };
    const auto source = ViewerBridge::ViewMode::source;
    const QJsonArray first = drawn(source, *ViewerBridge::renderScript(text, md, QStringLiteral("markdown"), 7));
    ASSERT_EQ(first.size(), lines);
    drawn(ViewerBridge::ViewMode::rendered, *ViewerBridge::renderKeptScript(7, md, QStringLiteral("markdown")));
    EXPECT_EQ(drawn(source, *ViewerBridge::renderKeptScript(7, md, QStringLiteral("markdown"))), first);

    // Another language colours the same lines otherwise.
    const QJsonArray plain =
        drawn(source, *ViewerBridge::renderKeptScript(7, QStringLiteral("code"), QStringLiteral("plaintext")));
    ASSERT_EQ(plain.size(), lines);
    EXPECT_NE(plain, first);
    EXPECT_FALSE(plain.at(4).toString().contains(QStringLiteral("hljs-section")))
        << plain.at(4).toString().toStdString();

    QString changed = text;
    changed.replace(QStringLiteral("## Heading 2994"), QStringLiteral("## Changed 2994"));
    const QJsonArray other = drawn(source, *ViewerBridge::renderScript(changed, md, QStringLiteral("markdown"), 8));
    ASSERT_EQ(other.size(), lines);
    EXPECT_TRUE(other.at(2993).toString().contains(QStringLiteral("Changed 2994")));
    ASSERT_TRUE(page.send(*ViewerBridge::appendChunkScript(QStringLiteral("\nappended line\n"), md)));
    const QJsonArray appended =
        page.read(QString::fromLatin1(sourceRows)).toObject().value(QStringLiteral("rows")).toArray();
    ASSERT_EQ(appended.size(), lines + 1);
    EXPECT_TRUE(appended.last().toString().contains(QStringLiteral("appended line")));
}

// A long view on its way out leaves the page at once but is torn down only
// once the view that replaced it is whole and the page is idle: torn down
// while the new view was still being made, it held that view up by what the
// teardown costs.
TEST(ViewerPageProgressive, AnOldLongViewIsRemovedOnlyOnceItsSuccessorIsBuilt)
{
    const QString text = longSource(12000);
    ASSERT_GT(text.size(), 256 * 1024) << "long enough to leave rather than be removed at once";
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    ASSERT_TRUE(page.show(markdownSource(text)));

    ASSERT_TRUE(page.send(ViewerBridge::viewModeScript(ViewerBridge::ViewMode::rendered)));
    // Looked at on every frame until the new view is whole.
    ASSERT_FALSE(page.run(*ViewerBridge::renderScript(text, QStringLiteral("md"), QStringLiteral("markdown")) +
                          " const seen = window.__seen = { frames: 0, gone: 0, shown: 0 };"
                          " while (window.tandroViewer.lastRenderTimings().painted === null) {"
                          "   seen.frames++;"
                          "   const leaving = [...document.querySelectorAll('.tandro-leaving')];"
                          "   if (leaving.length !== 1) seen.gone++;"
                          "   if (leaving.some((e) => !e.hidden || e.getBoundingClientRect().height > 0)) seen.shown++;"
                          "   await new Promise((r) => requestAnimationFrame(r));"
                          " }"));
    const QJsonObject seen = page.read(QStringLiteral("window.__seen")).toObject();
    ASSERT_GT(seen.value(QStringLiteral("frames")).toInt(), 4) << "looked at while the new view still fills in";
    EXPECT_EQ(seen.value(QStringLiteral("gone")).toInt(), 0) << "the old view is not torn down meanwhile";
    EXPECT_EQ(seen.value(QStringLiteral("shown")).toInt(), 0) << "nor shown or taking room";

    ASSERT_FALSE(
        page.run(QStringLiteral("await window.tandroViewer.whenSettled(); const started = Date.now();"
                                " while (document.querySelector('.tandro-leaving') && Date.now() - started < 5000)"
                                "   await new Promise((r) => setTimeout(r, 20));")));
    EXPECT_EQ(page.read(QStringLiteral("document.querySelectorAll('.tandro-leaving').length")).toInt(), 0)
        << "torn down once the new view is whole and the page idle";
    EXPECT_TRUE(page.read(QStringLiteral("!!document.querySelector('#tandro-document .markdown-body h2')")).toBool());
}

// A view that takes the place of one the reader saw is painted, and the
// frame after it too, before a long source view goes on filling in apart
// from the page: a slice of that work in front of either frame held the
// switch up by its length. Two switches: a render in place of a long view
// shown, and a diff view taken away from the source under it while that
// source still fills in. The source fills in to its end afterwards.
TEST(ViewerPageProgressive, WorkApartWaitsForTheFramesOfASwitch)
{
    constexpr int lines = 12000;
    const QString text = longSource(lines);
    const QString other = longSource(lines, 5);
    ASSERT_GT(text.size(), 256 * 1024);
    // The source view's lines made so far, at the switch and at each of the
    // two frames after it.
    const QString watch = QStringLiteral(
        " const count = () => Number(document.querySelector('#tandro-document [data-tandro-view=\"code\"]')"
        "   .dataset.lineCount);"
        " const frame = () => new Promise((r) => requestAnimationFrame(r));"
        " const seen = window.__seen = { filling: window.tandroViewer.lastRenderTimings().painted === null,"
        "   atSwitch: count() };"
        " await frame(); seen.first = count();"
        " await frame(); seen.second = count();");
    // A patch long enough to be made in parts.
    QString patch = QStringLiteral("diff --git a/long.txt b/long.txt\n--- a/long.txt\n+++ b/long.txt\n"
                                   "@@ -1,2000 +1,2000 @@\n-old first line\n+new first line\n");
    for (int i = 2; i <= 2000; ++i)
        patch += QStringLiteral(" context line %1\n").arg(i);
    struct Case {
        const char *name;
        std::function<bool(ViewerPageFixture &)> before;
        QString switchScript;
    };
    const std::vector<Case> cases{
        {"a render in place of a long view shown",
         [&](ViewerPageFixture &page) { return page.show(markdownSource(text)); },
         *ViewerBridge::renderScript(other, QStringLiteral("md"), QStringLiteral("markdown"))},
        {"a diff view taken away from the source filling in under it",
         [&](ViewerPageFixture &page) {
             return page.send(ViewerBridge::renderDocPathScript(QStringLiteral("/work/repo/long.txt"))) &&
                    page.send(ViewerBridge::viewModeScript(ViewerBridge::ViewMode::source)) &&
                    page.send(ViewerDiffBridge::textScript(std::optional<QString>(patch))) &&
                    page.send(*ViewerBridge::renderScript(text, QStringLiteral("md"), QStringLiteral("markdown"))) &&
                    !page.run("await new Promise((done) => (function look() { requestAnimationFrame(() => "
                              "document.querySelector('.tdiff[aria-busy]') ? look() : done()); })());");
         },
         ViewerDiffBridge::textScript(std::nullopt)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ViewerPageFixture page;
        ASSERT_TRUE(page.load());
        ASSERT_TRUE(c.before(page));
        ASSERT_FALSE(page.run(c.switchScript + watch));
        const QJsonObject seen = page.read(QStringLiteral("window.__seen")).toObject();
        ASSERT_TRUE(seen.value(QStringLiteral("filling")).toBool()) << "switched while the source fills in";
        const int atSwitch = seen.value(QStringLiteral("atSwitch")).toInt();
        EXPECT_LT(atSwitch, lines);
        EXPECT_EQ(seen.value(QStringLiteral("first")).toInt(), atSwitch) << "nothing made before the first frame";
        EXPECT_EQ(seen.value(QStringLiteral("second")).toInt(), atSwitch) << "nor before the frame after it";
        EXPECT_FALSE(page.run(QStringLiteral("await window.tandroViewer.whenSettled();")));
        EXPECT_FALSE(page.read(QStringLiteral("document.getElementById('tandro-document').hidden")).toBool());
        EXPECT_FALSE(page.read(QStringLiteral("!!document.querySelector('.tdiff')")).toBool());
        EXPECT_EQ(page.read(QString::fromLatin1(sourceRows)).toObject().value(QStringLiteral("counted")).toInt(),
                  lines);
    }
}

// A search typed while a long source view still fills in waits for it and
// finds a line near its end.
TEST(ViewerPageProgressive, FindReachesTheEndOfAStagedSourceView)
{
    constexpr int lines = 3000;
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    ASSERT_TRUE(page.send(ViewerBridge::viewModeScript(ViewerBridge::ViewMode::source)));
    ASSERT_TRUE(page.send(
        *ViewerBridge::renderScript(longSource(lines, lines - 2), QStringLiteral("md"), QStringLiteral("markdown"))));
    ASSERT_TRUE(page.read("window.tandroViewer.lastRenderTimings().painted === null").toBool())
        << "the search is typed while the view still fills in";
    ASSERT_TRUE(page.send(ViewerJumpBridge::toggleBarModeScript(QStringLiteral("search"))));
    ASSERT_FALSE(page.run("const input = document.querySelector('.tbar-search .tfind-input');"
                          " input.value = 'NeedleNearTheEnd'; input.dispatchEvent(new Event('input'));"
                          " const started = Date.now();"
                          " while (!document.querySelector('#tandro-document mark.tfind-match')"
                          "        && Date.now() - started < 30000)"
                          "   await new Promise((r) => setTimeout(r, 20));"));
    EXPECT_EQ(page.read("document.querySelector('.tfind-status').textContent").toString(), "1 of 1");
    EXPECT_EQ(page.read("document.querySelector('mark.tfind-match').closest('.tandro-line').dataset.line").toString(),
              QString::number(lines - 2));
}

// Appended chunks are tables of their own, so an append lays out only its
// rows; the parts must read as one table: columns aligned with the header
// (also after a longer value widens one), stripes alternating across the
// joins, one border line between parts, rows numbered on.
TEST(ViewerPageProgressive, AppendedCsvChunksLineUpAsOneTable)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    QString csv = QStringLiteral("id,name,amount\n");
    for (int i = 1; i <= 300; ++i)
        csv += QStringLiteral("%1,name %1,%2\n").arg(i).arg(i * -7);
    PageDocument table;
    table.content = csv;
    table.type = QStringLiteral("csv");
    ASSERT_TRUE(page.show(table));
    ASSERT_TRUE(page.send(*ViewerBridge::appendChunkScript(
        QStringLiteral("301,a name far longer than any before it,1\n302,n,2\n303,n,3\n"), "csv")));
    ASSERT_TRUE(page.send(*ViewerBridge::appendChunkScript(QStringLiteral("304,n,12345678901\n305,n,5\n"), "csv")));
    ASSERT_FALSE(page.run(QString::fromLatin1(csvPartsBuilt)));
    EXPECT_EQ(page.read("document.querySelectorAll('.tandro-csv .tandro-csv-part').length").toInt(), 3);
    EXPECT_EQ(page.read("[...document.querySelectorAll('.tandro-csv tbody tr')].pop().getAttribute('data-source-line')")
                  .toString(),
              "306");
    // Every cell starts and ends where its header does.
    EXPECT_EQ(page.read("(() => { const head = [...document.querySelectorAll('.tandro-csv th')]"
                        ".map((c) => c.getBoundingClientRect());"
                        " return [...document.querySelectorAll('.tandro-csv tbody tr')].filter((r) =>"
                        " [...r.cells].some((c, i) => { const b = c.getBoundingClientRect();"
                        " return Math.abs(b.left - head[i].left) > 0.5 || Math.abs(b.right - head[i].right) > 0.5; }))"
                        ".length; })()")
                  .toInt(),
              0);
    // Long values fit their widened columns on one line.
    EXPECT_TRUE(
        page.read("[...document.querySelectorAll('.tandro-csv td')].every((c) => c.scrollWidth <= c.clientWidth)")
            .toBool());
    // Stripes alternate, and parts meet as rows within a part do.
    EXPECT_TRUE(page.read("(() => { const rows = [...document.querySelectorAll('.tandro-csv tbody tr')];"
                          " const bg = (r) => getComputedStyle(r).backgroundColor;"
                          " return rows.every((r, i) => i === 0 || bg(r) !== bg(rows[i - 1])); })()")
                    .toBool());
    // No space or second border line where parts meet (the rows of separate
    // tables may overlap by their shared border).
    EXPECT_TRUE(page.read("(() => { const rows = [...document.querySelectorAll('.tandro-csv tbody tr')];"
                          " const gap = (i) => rows[i].getBoundingClientRect().top"
                          " - rows[i - 1].getBoundingClientRect().bottom;"
                          " return [gap(200), gap(300), gap(303)].every((g) => g <= gap(199) + 0.05"
                          " && g >= gap(199) - 1.05); })()")
                    .toBool());
    if (const QString shots = qEnvironmentVariable("TANDRO_PAGE_SHOTS"); !shots.isEmpty()) {
        ASSERT_FALSE(
            page.run(QStringLiteral("document.querySelector('tr[data-source-line=\"296\"]').scrollIntoView();")));
        page.grab().save(shots + QStringLiteral("/csv-appended-parts.png"));
        ASSERT_FALSE(
            page.run(QStringLiteral("document.querySelector('tr[data-source-line=\"196\"]').scrollIntoView();")));
        page.grab().save(shots + QStringLiteral("/csv-first-part-join.png"));
    }
}

TEST(ViewerPageProgressive, DiagramsAreDrawnWhenTheyComeNearTheView)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    QString text;
    for (int i = 0; i < 6; ++i) {
        text += QStringLiteral("## Diagram %1\n\n```mermaid\ngraph LR\n  A%1 --> B%1\n```\n\n").arg(i);
        for (int p = 0; p < 60; ++p)
            text += QStringLiteral("Filler paragraph %1 of diagram %2.\n\n").arg(p).arg(i);
    }
    PageDocument document;
    document.content = text;
    document.type = QStringLiteral("md");
    ASSERT_TRUE(page.show(document));
    const char *drawn = "[...document.querySelectorAll('.tandro-mermaid')].map((b) => "
                        "b.classList.contains('tandro-mermaid-drawn'))";
    const QJsonArray before = page.read(drawn).toArray();
    ASSERT_EQ(before.size(), 6);
    EXPECT_TRUE(before.first().toBool());
    EXPECT_FALSE(before.last().toBool());
    ASSERT_FALSE(page.run(QStringLiteral("[...document.querySelectorAll('.tandro-mermaid')].pop().scrollIntoView();")));
    for (int i = 0; i < 100 && !page.read(drawn).toArray().last().toBool(); ++i)
        page.settle(100);
    EXPECT_TRUE(page.read(drawn).toArray().last().toBool());
}

// A render's timings say when its first diagram had the library and when it
// was put in place, between the text painted and the render finished; a
// later render without a diagram in view keeps none of those times.
TEST(ViewerPageProgressive, RenderTimingsPlaceTheFirstDiagramBetweenTextAndFinish)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    const char *timings = "(() => { const t = window.tandroViewer.lastRenderTimings();"
                          " return [t.painted, t.diagramLibrary, t.firstDiagram, t.finished]; })()";
    PageDocument document;
    document.type = QStringLiteral("md");
    document.content = QStringLiteral("# Notes\n\n```mermaid\ngraph LR\n  A --> B\n```\n");
    ASSERT_TRUE(page.show(document));
    const QJsonArray drawn = page.read(timings).toArray();
    ASSERT_EQ(drawn.size(), 4);
    for (const QJsonValue &time : drawn)
        ASSERT_TRUE(time.isDouble()) << "every step has its time";
    for (qsizetype i = 1; i < drawn.size(); ++i)
        EXPECT_LE(drawn.at(i - 1).toDouble(), drawn.at(i).toDouble()) << "step " << i << " comes after the one before";

    QString farBelow = QStringLiteral("# Notes\n\n");
    for (int p = 0; p < 300; ++p)
        farBelow += QStringLiteral("Filler paragraph %1.\n\n").arg(p);
    farBelow += QStringLiteral("```mermaid\ngraph LR\n  C --> D\n```\n");
    for (const QString &text : {QStringLiteral("# Plain\n\nNo diagram.\n"), farBelow}) {
        document.content = text;
        ASSERT_TRUE(page.show(document));
        const QJsonArray plain = page.read(timings).toArray();
        ASSERT_EQ(plain.size(), 4);
        EXPECT_TRUE(plain.at(0).isDouble());
        EXPECT_TRUE(plain.at(1).isNull()) << "no diagram of this render waited for the library";
        EXPECT_TRUE(plain.at(2).isNull()) << "no diagram of this render was drawn";
        EXPECT_TRUE(plain.at(3).isDouble());
    }
}

// A long document's pieces are boxes of their own; the space between two
// blocks is the same whether a piece ends between them or not.
TEST(ViewerPageProgressive, PiecesOfALongDocumentKeepTheSpacingOfTheWhole)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    QString text;
    for (int i = 0; i < 1000; ++i)
        text += QStringLiteral("## Part %1\n\nA paragraph of part %1.\n\nAnother paragraph.\n\n---\n\n"
                               "| a | b |\n|---|---|\n| %1 | x |\n\n- one\n- two\n\n")
                    .arg(i);
    PageDocument document;
    document.content = text;
    document.type = QStringLiteral("md");
    ASSERT_TRUE(page.show(document));
    // Gaps between consecutive blocks, by kind of pair; a pair that meets
    // across two pieces is told apart.
    // Each piece is measured while it is in view (laid out for real).
    const QJsonValue gaps = page.read(QStringLiteral(
        "await (async () => { const gaps = {}; let pieces = 0;"
        " const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));"
        " const add = (previous, block, key) => {"
        "   const gap = Math.round(block.getBoundingClientRect().top - previous.getBoundingClientRect().bottom);"
        "   (gaps[key] = gaps[key] || new Set()).add(gap); };"
        " for (const piece of document.querySelectorAll('.tandro-md-piece')) {"
        "   piece.scrollIntoView(); await frame(); pieces++;"
        "   const before = piece.previousElementSibling;"
        "   const last = before.classList.contains('tandro-md-piece') ? before.lastElementChild : before;"
        "   const blocks = [...piece.children];"
        "   add(last, blocks[0], last.tagName + '>' + blocks[0].tagName + ' across');"
        "   for (let i = 1; i < blocks.length; i++) add(blocks[i - 1], blocks[i], blocks[i - 1].tagName + '>' + "
        "blocks[i].tagName); }"
        " return { pieces, gaps: Object.fromEntries(Object.entries(gaps).map(([k, v]) => [k, [...v]])) }; })()"));
    EXPECT_GT(gaps[QStringLiteral("pieces")].toInt(), 5);
    const QJsonObject byPair = gaps[QStringLiteral("gaps")].toObject();
    const QJsonArray within = byPair.value(QStringLiteral("UL>H2")).toArray();
    const QJsonArray across = byPair.value(QStringLiteral("UL>H2 across")).toArray();
    ASSERT_EQ(within.size(), 1) << QJsonDocument(byPair).toJson().toStdString();
    EXPECT_EQ(across, within) << QJsonDocument(byPair).toJson().toStdString();
    for (auto it = byPair.begin(); it != byPair.end(); ++it)
        EXPECT_EQ(it.value().toArray().size(), 1) << it.key().toStdString();
    if (const QString shots = qEnvironmentVariable("TANDRO_PAGE_SHOTS"); !shots.isEmpty()) {
        ASSERT_FALSE(page.run(
            QStringLiteral("document.querySelectorAll('.tandro-md-piece')[3].scrollIntoView(); scrollBy(0, -200);")));
        page.settle(300);
        page.grab().save(shots + QStringLiteral("/markdown-piece-join.png"));
    }
}

// Raw HTML that leaves an element open holds what follows it, up to its end
// tag, in a long document as in a short one: a piece may not end inside it.
// And a tag the browser would read the rest of the text into, mentioned in
// prose, shows as text with everything after it, in a short document and in
// a long one alike.
TEST(ViewerPageProgressive, RawHtmlHoldsWhatFollowsItAcrossPieces)
{
    const auto sections = [](int from, int count) {
        QString text;
        for (int i = from; i < from + count; ++i)
            text +=
                QStringLiteral("## Section %1\n\n%2\n\n").arg(i).arg(QStringLiteral("Filler words. ").repeated(150));
        return text;
    };
    struct Case {
        const char *name;
        QString text;
        const char *holds; // true when the document shows what the whole text shows
    };
    const std::vector<Case> cases = {
        {"details box",
         sections(0, 10) + QStringLiteral("<details>\n<summary>More</summary>\n\n") + sections(50, 20) +
             QStringLiteral("</details>\n\n") + sections(100, 10),
         "(() => { const box = document.querySelector('details');"
         " return box.querySelectorAll('h2').length === 20 && !box.textContent.includes('Section 100'); })()"},
        {"fenced code in a table",
         sections(0, 10) + QStringLiteral("<table>\n<tr>\n<td>\n\n") + sections(50, 10) +
             QStringLiteral("```js\nlet a;\n```\n\n") + sections(60, 10) +
             QStringLiteral("</td>\n</tr>\n</table>\n\n") + sections(100, 10),
         "(() => { const cell = document.querySelector('td');"
         " return !!cell.querySelector('pre.tandro-fence') && cell.querySelectorAll('h2').length === 20; })()"},
        {"definition list",
         sections(0, 10) + QStringLiteral("<dl>\n<dt>Term</dt>\n<dd>\n\n") + sections(50, 20) +
             QStringLiteral("</dd>\n</dl>\n\n") + sections(100, 10),
         "document.querySelector('dd').querySelectorAll('h2').length === 20"},
        {"centred block",
         sections(0, 10) + QStringLiteral("<div align=\"center\">\n\n") + sections(50, 20) +
             QStringLiteral("</div>\n\n") + sections(100, 10),
         "document.querySelector('.markdown-body div[align]').querySelectorAll('h2').length === 20"},
    };
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.text.size(), 64 * 1024);
        PageDocument document;
        document.type = QStringLiteral("md");
        document.content = c.text;
        ASSERT_TRUE(page.show(document));
        EXPECT_GT(page.read("document.querySelectorAll('.tandro-md-piece').length").toInt(), 1);
        EXPECT_EQ(page.read("document.querySelectorAll('#tandro-document h2').length").toInt(), 40);
        EXPECT_TRUE(page.read(QLatin1String(c.holds)).toBool());
    }

    const QStringList tags = {"script",   "style",     "xmp",      "iframe", "noembed",
                              "noframes", "plaintext", "textarea", "title"};
    for (const QString &tag : tags) {
        SCOPED_TRACE(tag.toStdString());
        const QString mention = QStringLiteral("Put the <%1> tag in the page's head.\n\n").arg(tag);
        const QString shortText = mention + QStringLiteral("## After\n\nText after the tag.\n");
        PageDocument document;
        document.type = QStringLiteral("md");
        document.content = shortText;
        ASSERT_TRUE(page.show(document));
        EXPECT_EQ(page.read("document.querySelector('.markdown-body').innerText.trim()").toString(),
                  QStringLiteral("Put the <%1> tag in the page's head.\n\nAfter\n\nText after the tag.").arg(tag));
        document.content = sections(0, 10) + mention + sections(50, 40);
        ASSERT_TRUE(page.show(document));
        EXPECT_EQ(page.read("document.querySelectorAll('#tandro-document h2').length").toInt(), 50);
        EXPECT_EQ(page.read("[...document.querySelectorAll('#tandro-document h2')].pop().textContent").toString(),
                  "Section 89");
        EXPECT_TRUE(page.read(QStringLiteral("document.querySelector('.markdown-body').textContent.includes(%1)")
                                  .arg(json(QStringLiteral("Put the <%1> tag").arg(tag))))
                        .toBool());
    }
}

// Markdown without raw HTML skips the sanitizer; what it shows must be what
// the sanitizer would have made of it. Each text is shown once as it is and
// once followed by a raw HTML comment, which sends it through the sanitizer
// (that drops the comment).
TEST(ViewerPageProgressive, MarkdownWithoutRawHtmlShowsWhatTheSanitizerWouldKeep)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    const QStringList cases = {
        QStringLiteral("[run](javascript:alert(1)) [vb](vbscript:x) [file](file:///etc/passwd)"),
        QStringLiteral("[odd](foo:bar) [data](data:text/html;base64,PHNjcmlwdD4=) [mail](mailto:a@b.c)"),
        QStringLiteral("![remote](https://example.com/a.png \"tip\") ![rel](pics/a.png)"),
        QStringLiteral("![inline](data:image/png;base64,iVBORw0KGgo=) ![blob](blob:abc)"),
        QStringLiteral("[t](https://x.org \"a --> b\") [u](https://x.org \"a ]> b\") ![v](a.png \"</style>\")"),
        QStringLiteral("![alt with -->](a.png) <https://auto.link/x> www.linkified.org"),
        QStringLiteral("- [ ] open\n- [x] done\n\n| l | r |\n|:--|--:|\n| 1 | 2 |"),
        QStringLiteral("```js\"><img src=x onerror=alert(1)>\nx\n```\n\n```\nplain <b>\n```"),
        QStringLiteral("&lt;script&gt; `<script>` **bold** ~~gone~~ \\<i>"),
    };
    for (const QString &markdown : cases) {
        auto shown = [&](const QString &text) {
            PageDocument document;
            document.content = text;
            document.type = QStringLiteral("md");
            EXPECT_TRUE(page.show(document));
            return page.read(QStringLiteral("document.querySelector('.markdown-body').innerHTML.trim()")).toString();
        };
        const QString plain = shown(markdown);
        const QString sanitized = shown(markdown + QStringLiteral("\n\n<!-- comment -->\n"));
        EXPECT_EQ(plain, sanitized) << markdown.toStdString();
        EXPECT_FALSE(plain.contains(QRegularExpression(
                         QStringLiteral("href=\"(javascript|vbscript|file):| src=\"(?!data:image/|blob:)"))) ||
                     plain.contains(QStringLiteral("onerror=\"")))
            << plain.toStdString();
    }
}

// A long document's later pieces are written by a worker and, while it has
// none ready, by the page. What the page shows must not depend on who wrote a
// piece: the worker (warm from a first render), the page alone (no worker),
// or the page after the worker failed to start. The pieces hold every kind of
// block whose HTML depends on a rule: addresses the sanitizer rewrites,
// images it blocks (their titles name the reason), fence languages, raw HTML
// (sanitized), a nesting too deep to draw, references and footnotes defined
// at the end, inline footnotes.
namespace {

// Counts the messages of the Markdown worker in `window.__pieces`. The page
// writes pieces itself while the worker has none ready: its slices wait
// until the worker sent a few (their next task is held back until then), so
// the worker writes pieces however busy the machine.
const char *workerWritesFirst = "const Real = window.Worker; window.__pieces = 0; window.__held = [];"
                                " const post = MessagePort.prototype.postMessage;"
                                " MessagePort.prototype.postMessage = function (...args) {"
                                "   if (!window.__worker || window.__pieces >= 4) return post.apply(this, args);"
                                "   window.__held.push(() => post.apply(this, args)); };"
                                " window.Worker = class extends Real { constructor(url, options) { super(url, options);"
                                " window.__worker = true;"
                                " this.addEventListener('message', () => {"
                                "   if (++window.__pieces >= 4) for (const send of window.__held.splice(0)) send(); });"
                                " } };";

} // namespace

TEST(ViewerPageProgressive, LongMarkdownShowsTheSameWhoeverWritesItsPieces)
{
    QString text = QStringLiteral("# Pieces\n\n");
    for (int i = 0; i < 300; ++i) {
        text += QStringLiteral(
                    "## Section %1\n\nA paragraph with *some* `code`, a [reference][r1] and [another][R2].\n\n"
                    "A shared note[^shared] and one of its own^[Note **%1**.]\n\n"
                    "![remote](https://example.com/%1.png \"tip\") ![rel](pics/%1.png) ![out](../../x%1.png) "
                    "![abs](/etc/x%1.png) ![inline](data:image/png;base64,iVBORw0KGgo=)\n\n"
                    "[run](javascript:alert(%1)) [mail](mailto:a@b.c) <https://auto.link/%1> www.linkified.org\n\n"
                    "```cpp\nint f%1() { return %1; }\n```\n\n```C++\nx\n```\n\n```Objective-C\ny\n```\n\n"
                    "```TEXT\nplain\n```\n\n```nosuchlanguage\n<b>%1</b>\n```\n\n```\nbare\n```\n\n"
                    "```js\"><img src=x onerror=alert(1)>\nz\n```\n\n"
                    "| l | c | r |\n|:--|:-:|--:|\n| %1 | two | 3 |\n\n- [ ] open\n- [x] done\n\n"
                    "1. first\n2. second\n   > quoted\n\n---\n\n")
                    .arg(i);
        if (i == 60)
            text += QStringLiteral("<div class=\"note\"><b>raw</b> <img src=\"https://x.org/y.png\"> "
                                   "<a href=\"javascript:alert(2)\">x</a></div>\n\n"
                                   "<table><tr><td>raw table</td></tr></table>\n\n");
        if (i == 80)
            text += QString(QLatin1Char('>')).repeated(120) + QStringLiteral(" too deep\n\n");
    }
    text += QStringLiteral("[r1]: https://example.org/r1 \"First\"\n[r2]: <https://example.org/r 2>\n\n"
                           "[^shared]: The shared note.\n");
    ASSERT_GT(text.size(), 64 * 1024);
    PageDocument document;
    document.content = text;
    document.type = QStringLiteral("md");
    document.path = QStringLiteral("/work/repo/docs/pieces.md");

    // `setUp` runs in the page before it renders the document `renders` times.
    auto shown = [&](const QString &setUp, int renders = 1) {
        ViewerPageFixture page;
        EXPECT_TRUE(page.load());
        EXPECT_FALSE(page.run(setUp));
        for (int i = 0; i < renders; ++i) {
            EXPECT_FALSE(page.run(QStringLiteral("window.__pieces = 0;")));
            EXPECT_TRUE(page.show(document));
        }
        return std::tuple{page.read("document.querySelector('.markdown-body').innerHTML").toString(),
                          page.read("window.__pieces ?? -1").toInt(), page.read("!!window.__failed").toBool()};
    };
    const auto [byWorker, messages, workerFailed] = shown(QLatin1String(workerWritesFirst), 2);
    const auto [byPage, unused, noWorker] = shown(QStringLiteral("window.Worker = undefined;"));
    const auto [afterFailure, none, failed] =
        shown(QStringLiteral("const Real = window.Worker; window.__pieces = 0;"
                             " window.Worker = class extends Real { constructor(url, options) { "
                             " super(URL.createObjectURL(new Blob(['throw new Error(\\'broken\\');'])), options);"
                             " this.addEventListener('message', () => window.__pieces++);"
                             " this.addEventListener('error', () => window.__failed = true); } };"));
    EXPECT_GT(messages, 3);
    EXPECT_FALSE(workerFailed);
    EXPECT_EQ(none, 0);
    EXPECT_TRUE(failed);
    ASSERT_FALSE(byPage.isEmpty());
    EXPECT_EQ(byWorker, byPage);
    EXPECT_EQ(afterFailure, byPage);
    // The rules held: nothing that runs or reaches out, every piece there.
    EXPECT_FALSE(byPage.contains(
        QRegularExpression(QStringLiteral("href=\"(javascript|vbscript|file):| src=\"(?!data:image/)|onerror=\""))));
    EXPECT_TRUE(byPage.contains(QStringLiteral("raw table")));
    EXPECT_TRUE(byPage.contains(QStringLiteral("tandro-render-note")));
    EXPECT_TRUE(byPage.contains(QStringLiteral("href=\"https://example.org/r1\" title=\"First\"")));
    EXPECT_GT(byPage.count(QStringLiteral("tandro-highlight-pending")), 0);
    EXPECT_TRUE(byPage.contains(QStringLiteral(">Section 299</h2>")));
    // One footnote list, after the last section, numbered over the whole
    // document: the shared note first, then each section's own.
    EXPECT_EQ(byPage.count(QStringLiteral("<section class=\"footnotes\">")), 1);
    EXPECT_GT(byPage.lastIndexOf(QStringLiteral("<section class=\"footnotes\">")),
              byPage.indexOf(QStringLiteral(">Section 299</h2>")));
    EXPECT_EQ(byPage.count(QStringLiteral("class=\"footnote-item\"")), 301);
    EXPECT_TRUE(byPage.contains(QStringLiteral("<li id=\"fn1\" class=\"footnote-item\"><p>The shared note.")));
    EXPECT_TRUE(
        byPage.contains(QStringLiteral("<li id=\"fn301\" class=\"footnote-item\"><p>Note <strong>299</strong>.")));
    EXPECT_TRUE(
        byPage.contains(QStringLiteral("<a href=\"#fn301\" id=\"fnref301\" rel=\"noreferrer noopener\">[301]</a>")));
    EXPECT_TRUE(
        byPage.contains(QStringLiteral("<a href=\"#fn1\" id=\"fnref1:299\" rel=\"noreferrer noopener\">[1:299]</a>")));
    EXPECT_TRUE(byPage.contains(QStringLiteral("href=\"#fnref1:299\"")));
}

// Task items in the pieces the page writes itself, and no footnote: the
// worker, which reads those pieces only for their headings, writes the rest.
TEST(ViewerPageProgressive, TaskItemsEarlyInALongDocumentKeepTheWorkerWriting)
{
    QString text;
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("## Section %1\n\n- [ ] a task %1\n- [x] one done\n\n%2\n\n")
                    .arg(i)
                    .arg(QStringLiteral("Filler words for a paragraph. ").repeated(8));
    PageDocument document;
    document.content = text;
    document.type = QStringLiteral("md");
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    ASSERT_FALSE(page.run(QLatin1String(workerWritesFirst)));
    ASSERT_TRUE(page.show(document));
    EXPECT_GT(page.read("window.__pieces").toInt(), 3);
    EXPECT_EQ(page.read("document.querySelectorAll('.markdown-body li.task-list-item').length").toInt(), 600);
}

// A switch back to the rendered view of the text the page keeps builds the
// document from the HTML its last render wrote, without parsing the Markdown
// or asking the worker again, and shows what that render showed: the same
// blocks, and a chunk appended after it numbers its heading on over the
// whole text. Another path (images are judged by it) or a new text from the
// host has the Markdown parsed again.
TEST(ViewerPageProgressive, ARenderedViewDrawnAgainFromItsKeptTextIsTheSame)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    ASSERT_FALSE(page.run(QStringLiteral("window.__jobs = 0; const post = Worker.prototype.postMessage;"
                                         " Worker.prototype.postMessage = function (data) {"
                                         "   if (typeof data?.text === 'string') window.__jobs++;"
                                         "   return post.apply(this, arguments); };")));
    const LongMarkdown doc = longMarkdown();
    const QString md = QStringLiteral("md");
    const QString lang = QStringLiteral("markdown");
    ASSERT_TRUE(page.send(ViewerBridge::renderDocPathScript(QStringLiteral("/work/repo/long.md"))));
    const QString article = QStringLiteral("document.querySelector('#tandro-document .markdown-body').innerHTML");
    const auto drawn = [&](const QString &render) {
        EXPECT_FALSE(page.run("await " + render +
                              "; await window.tandroViewer.whenSettled();"
                              " for (let i = 0; i < 3; i++) await new Promise((r) => requestAnimationFrame(r));"));
        return page.read(article).toString();
    };
    const auto keptInView = [&](ViewerBridge::ViewMode mode) {
        EXPECT_TRUE(page.send(ViewerBridge::viewModeScript(mode)));
        return drawn(*ViewerBridge::renderKeptScript(7, md, lang));
    };
    const QString first = drawn(*ViewerBridge::renderScript(doc.text, md, lang, 7));
    ASSERT_TRUE(first.contains(QStringLiteral(">Final section</h2>")));
    const int jobs = page.read(QStringLiteral("window.__jobs")).toInt();
    ASSERT_GT(jobs, 0) << "the worker wrote pieces of the first render";

    keptInView(ViewerBridge::ViewMode::source);
    EXPECT_EQ(keptInView(ViewerBridge::ViewMode::rendered), first);
    EXPECT_EQ(page.read(QStringLiteral("window.__jobs")).toInt(), jobs) << "no worker asked again";
    EXPECT_EQ(page.read(h2Count).toInt(), sections + 1);

    ASSERT_TRUE(page.send(*ViewerBridge::appendChunkScript(QStringLiteral("\n## Section 1\n\nAppended.\n"), md)));
    ASSERT_FALSE(page.run(QStringLiteral("await window.tandroViewer.whenSettled();")));
    EXPECT_EQ(
        page.read(QStringLiteral("Array.from(document.querySelectorAll('#tandro-document h2')).pop().id")).toString(),
        QStringLiteral("user-content-section-1-1"));

    // Each of these has the Markdown parsed again (the worker asked for its pieces).
    const auto parsedAgain = [&](const QString &before, const QString &render) {
        const int asked = page.read(QStringLiteral("window.__jobs")).toInt();
        EXPECT_TRUE(before.isEmpty() || page.send(before));
        drawn(render);
        EXPECT_GT(page.read(QStringLiteral("window.__jobs")).toInt(), asked) << qPrintable(render.left(60));
        EXPECT_EQ(page.read(h2Count).toInt(), sections + 1);
    };
    parsedAgain({}, *ViewerBridge::renderScript(doc.text, md, lang, 8));
    ASSERT_TRUE(page.send(ViewerBridge::viewModeScript(ViewerBridge::ViewMode::source)));
    drawn(*ViewerBridge::renderKeptScript(8, md, lang));
    ASSERT_TRUE(page.send(ViewerBridge::viewModeScript(ViewerBridge::ViewMode::rendered)));
    parsedAgain(ViewerBridge::renderDocPathScript(QStringLiteral("/work/other/long.md")),
                *ViewerBridge::renderKeptScript(8, md, lang));
}

// The worker is replaced after a few long documents (a worker keeps what it
// parsed for a while) and let go once idle; the document after either is
// whole. The idle wait is cut short: its timer is run when asked.
TEST(ViewerPageProgressive, TheMarkdownWorkerIsReplacedAfterAFewDocumentsAndLetGoWhenIdle)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    ASSERT_FALSE(page.run(QStringLiteral("const Real = window.Worker; window.__made = 0; window.__ended = 0;"
                                         " window.Worker = class extends Real { constructor(url, options) {"
                                         " super(url, options); window.__made++; }"
                                         " terminate() { window.__ended++; super.terminate(); } };"
                                         " const realTimeout = window.setTimeout; window.__idle = [];"
                                         " window.setTimeout = (fn, ms, ...rest) => ms === 10000"
                                         " ? (window.__idle.push(fn), 0) : realTimeout(fn, ms, ...rest);")));
    const LongMarkdown doc = longMarkdown();
    PageDocument document;
    document.content = doc.text;
    document.type = QStringLiteral("md");
    QJsonArray made;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(page.show(document));
        made.append(page.read("[window.__made, window.__ended]"));
        EXPECT_EQ(page.read(h2Count).toInt(), sections + 1);
    }
    EXPECT_EQ(made, (QJsonArray{QJsonArray{1, 0}, QJsonArray{1, 0}, QJsonArray{1, 1}, QJsonArray{2, 1}}));

    // Idle: the latest wait ends the worker; a long document after it makes another.
    ASSERT_FALSE(page.run(QStringLiteral("window.__idle.pop()();")));
    EXPECT_EQ(page.read("[window.__made, window.__ended]"), (QJsonArray{2, 2}));
    ASSERT_TRUE(page.show(document));
    EXPECT_EQ(page.read("[window.__made, window.__ended]"), (QJsonArray{3, 2}));
    EXPECT_EQ(page.read(h2Count).toInt(), sections + 1);
}

// A render that replaces a long document while its later pieces are being
// written shows only itself.
TEST(ViewerPageProgressive, ALongDocumentReplacedWhileFillingInLeavesNothingBehind)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    const LongMarkdown doc = longMarkdown();
    QString other = doc.text;
    other.replace(QStringLiteral("## Section"), QStringLiteral("## Other"));
    ASSERT_FALSE(page.run(QStringLiteral("const first = window.tandroViewer.render(%1, 'md', null);"
                                         " while (window.tandroViewer.lastRenderTimings().firstScreen === null)"
                                         " await new Promise((r) => setTimeout(r, 1));"
                                         " const second = window.tandroViewer.render(%2, 'md', null);"
                                         " window.__results = [await first, await second];")
                              .arg(json(doc.text), json(other))));
    EXPECT_EQ(page.read("window.__results").toArray(), (QJsonArray{false, true}));
    EXPECT_EQ(page.read("document.querySelectorAll('.markdown-body').length").toInt(), 1);
    EXPECT_EQ(page.read(h2Count).toInt(), sections + 1);
    EXPECT_EQ(page.read("document.body.textContent.includes('Section 1')").toBool(), false);
    EXPECT_EQ(page.read(QStringLiteral("document.body.textContent.includes('Other %1')").arg(sections)).toBool(), true);
}

// A document with a diagram far below loads the diagram library while its
// text is read, so the diagram is drawn without that wait when it comes near.
TEST(ViewerPageProgressive, DiagramLibraryLoadsAheadOfTheFirstDiagram)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    QString text = QStringLiteral("# Notes\n\n");
    for (int p = 0; p < 300; ++p)
        text += QStringLiteral("Filler paragraph %1.\n\n").arg(p);
    text += QStringLiteral("~~~ mermaid\ngraph LR\n  A --> B\n~~~\n");
    PageDocument document;
    document.content = text;
    document.type = QStringLiteral("md");
    ASSERT_TRUE(page.show(document));
    for (int i = 0; i < 100 && !page.read("!!window.tandroMermaid").toBool(); ++i)
        page.settle(100);
    EXPECT_TRUE(page.read("!!window.tandroMermaid").toBool());
    EXPECT_FALSE(
        page.read("document.querySelector('.tandro-mermaid').classList.contains('tandro-mermaid-drawn')").toBool());
}
