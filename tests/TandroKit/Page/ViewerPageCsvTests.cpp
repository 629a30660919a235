// CSV tables in the real page: cells are the file's text and nothing else,
// wherever the row lands (first screen, a later part, an appended chunk),
// and number formats change live in every part.
#include "tests/TandroKit/Page/ViewerPageFixture.h"
#include "tests/support/ViewerPageHarness.h"

#include "TandroKit/Page/ViewerBridge.h"
#include "TandroKit/Page/ViewerCsvBridge.h"
#include "TandroKit/Page/ViewerDiffBridge.h"
#include "TandroKit/Page/ViewerJumpBridge.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

using namespace tandro;
using namespace tandro::test;

namespace {

// Cell texts that would become markup, an entity or an attribute if they
// were not escaped, each as the CSV field that holds it.
const QList<QPair<QString, QString>> hostileCells = {
    {QStringLiteral("<img src=x onerror=\"window.__csvInjected=1\">"),
     QStringLiteral("\"<img src=x onerror=\"\"window.__csvInjected=1\"\">\"")},
    {QStringLiteral("<script>window.__csvInjected=1</script>"),
     QStringLiteral("<script>window.__csvInjected=1</script>")},
    {QStringLiteral("a &amp; b & c"), QStringLiteral("a &amp; b & c")},
    {QStringLiteral("' onmouseover='x"), QStringLiteral("' onmouseover='x")},
    {QStringLiteral("</td></tr></tbody></table><b>out</b>"), QStringLiteral("</td></tr></tbody></table><b>out</b>")},
};

QString hostileRows(int firstId)
{
    QString text;
    for (qsizetype i = 0; i < hostileCells.size(); ++i)
        text += QStringLiteral("%1,%2\n").arg(firstId + int(i)).arg(hostileCells.at(i).second);
    return text;
}

QString cellsOfRow(int line)
{
    return QStringLiteral("[...document.querySelector('tr[data-source-line=\"%1\"]').cells].map((c) => c.textContent)")
        .arg(line);
}

// Waits until every part of the table is built.
const char *partsBuilt = "while (document.querySelector('.tandro-csv-pending'))"
                         " await new Promise((r) => setTimeout(r, 10));";

QString json(const QString &text)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

} // namespace

TEST(ViewerPageCsv, CellTextIsNeverMarkupInAnyPart)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    // Hostile rows among the first rows (lines 2-6), in a later part (past
    // the first 200 rows) and in an appended chunk.
    QString csv = QStringLiteral("id,text\n") + hostileRows(1);
    for (int i = 6; i <= 400; ++i)
        csv += QStringLiteral("%1,plain %1\n").arg(i);
    csv += hostileRows(401);
    PageDocument table;
    table.content = csv;
    table.type = QStringLiteral("csv");
    ASSERT_TRUE(page.show(table));
    ASSERT_TRUE(page.send(*ViewerBridge::appendChunkScript(hostileRows(1000), "csv")));
    ASSERT_FALSE(page.run(QString::fromLatin1(partsBuilt)));

    const int lastLine = 1 + 400 + int(hostileCells.size()) + int(hostileCells.size());
    EXPECT_EQ(page.read("[...document.querySelectorAll('.tandro-csv tbody tr')].pop().getAttribute('data-source-line')")
                  .toString(),
              QString::number(lastLine));
    for (const int firstLine : {2, 402, lastLine - int(hostileCells.size()) + 1}) {
        for (qsizetype i = 0; i < hostileCells.size(); ++i) {
            const QJsonArray cells = page.read(cellsOfRow(firstLine + int(i))).toArray();
            ASSERT_EQ(cells.size(), 2) << "line " << firstLine + i;
            EXPECT_EQ(cells.at(1).toString(), hostileCells.at(i).first) << "line " << firstLine + i;
        }
    }
    EXPECT_EQ(
        page.read("document.querySelectorAll('.tandro-csv img, .tandro-csv script, .tandro-csv b').length").toInt(), 0);
    EXPECT_EQ(page.read("document.querySelectorAll('.tandro-csv td[onmouseover]').length").toInt(), 0);
    EXPECT_TRUE(page.read("window.__csvInjected === undefined").toBool());
}

// A long file comes in chunks that end at line breaks, also those inside a
// quoted field: the row the text before a chunk ended inside is drawn whole
// once the chunk is in, and every row keeps the line it starts on in the
// file. The table shows what the whole text shows.
TEST(ViewerPageCsv, ChunksCutInsideAQuotedFieldShowWhatTheWholeTextShows)
{
    QString csv = QStringLiteral("id,note,amount\n");
    for (int i = 1; i <= 600; ++i)
        csv += i % 50 == 7
                   ? QStringLiteral("%1,\"a note\nover three lines, with \"\"quotes\"\"\nend %1\",%2\n").arg(i).arg(i)
                   : QStringLiteral("%1,plain %1,%2\n").arg(i).arg(i);
    // Cut after a line break inside the quoted fields of rows 57 (among the
    // first rows), 307 and 507 (in later parts).
    QStringList chunks;
    qsizetype start = 0;
    for (const int id : {57, 307, 507}) {
        const qsizetype end = csv.indexOf(QStringLiteral("a note\n"), csv.indexOf(QStringLiteral("\n%1,").arg(id))) + 7;
        chunks << csv.mid(start, end - start);
        start = end;
    }
    chunks << csv.mid(start);
    const QString rows = QStringLiteral(
        "[...document.querySelectorAll('.tandro-csv tr')].map((r) => r.getAttribute('data-source-line') + ':'"
        " + [...r.cells].map((c) => c.textContent).join('|'))");
    auto shown = [&](const QStringList &parts) {
        ViewerPageFixture page;
        EXPECT_TRUE(page.load());
        PageDocument table;
        table.content = parts.first();
        table.type = QStringLiteral("csv");
        EXPECT_TRUE(page.show(table));
        for (qsizetype i = 1; i < parts.size(); ++i)
            EXPECT_TRUE(page.send(*ViewerBridge::appendChunkScript(parts.at(i), "csv")));
        EXPECT_FALSE(page.run(QString::fromLatin1(partsBuilt)));
        return page.read(rows).toArray();
    };
    const QJsonArray whole = shown({csv});
    ASSERT_EQ(whole.size(), 601);
    EXPECT_EQ(whole.at(57).toString(),
              "60:57|a note\nover three lines, with \"quotes\"\nend 57|57"); // row 7 took two more lines
    EXPECT_EQ(whole.at(600).toString(), "625:600|plain 600|600");
    EXPECT_EQ(shown(chunks), whole);
}

// Number cells keep their text apart from what they show, so a format
// change redraws them wherever they are; other cells stay as they are.
TEST(ViewerPageCsv, NumberFormatChangesReachEveryPart)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    QString csv = QStringLiteral("id,amount,label\n");
    for (int i = 1; i <= 300; ++i)
        csv += QStringLiteral("%1,%2,n%1\n").arg(i).arg(i % 2 ? -1234567 : 7654321);
    PageDocument table;
    table.content = csv;
    table.type = QStringLiteral("csv");
    ASSERT_TRUE(page.show(table));
    // The appended row: a number written with leading zeros (an identifier)
    // keeps its text in every format.
    ASSERT_TRUE(page.send(*ViewerBridge::appendChunkScript(QStringLiteral("301,-0012345,1234\n"), "csv")));
    ASSERT_FALSE(page.run(QString::fromLatin1(partsBuilt)));

    const QString shown = QStringLiteral(
        "[2, 3, 250, 302].map((line) => [...document.querySelector(`tr[data-source-line=\"${line}\"]`).cells]"
        ".slice(1).map((c) => c.textContent + (c.classList.contains('tandro-negative') ? '!' : '')).join(' ')).join(' "
        "| ')");
    EXPECT_EQ(page.read(shown).toString(), "-1,234,567 n1 | 7,654,321 n2 | -1,234,567 n249 | -0012345 1,234");
    ASSERT_TRUE(page.send(ViewerCsvBridge::applyCsvNumberFormatScript(false, CsvNegativeStyle::triangleRed)));
    EXPECT_EQ(page.read(shown).toString(),
              QStringLiteral("\u25B21234567! n1 | 7654321 n2 | \u25B21234567! n249 | -0012345 1234"));
    ASSERT_TRUE(page.send(ViewerCsvBridge::applyCsvNumberFormatScript(true, CsvNegativeStyle::plain)));
    EXPECT_EQ(page.read(shown).toString(), "-1,234,567 n1 | 7,654,321 n2 | -1,234,567 n249 | -0012345 1,234");
}

// The header row stays at the top of the view while the rows scroll by,
// lined up with the columns below it (also after a later value widened one
// and with the page scrolled sideways), and goes when the real one is back.
TEST(ViewerPageCsv, HeaderStaysAtTheTopInLineWithTheColumns)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    QString csv = QStringLiteral("id,name,amount,note\n");
    for (int i = 1; i <= 600; ++i)
        csv += QStringLiteral("%1,name %1,%2,%3\n")
                   .arg(i)
                   .arg(i * -13)
                   .arg(i == 450 ? QStringLiteral("a note far longer than the others and long enough that the table is "
                                                  "wider than the view and the page scrolls sideways to show it")
                                 : QStringLiteral("note"));
    PageDocument table;
    table.content = csv;
    table.type = QStringLiteral("csv");
    ASSERT_TRUE(page.show(table));
    const QString copyShown = QStringLiteral("(() => { const h = document.querySelector('.tandro-csv-head');"
                                             " return !!h && getComputedStyle(h).display !== 'none'; })()");
    EXPECT_FALSE(page.read(copyShown).toBool());

    // Every copied cell starts and ends where the column of the row at the
    // top of the view does, and sits at the top.
    const QString misaligned = QStringLiteral(
        "(() => { const copy = [...document.querySelectorAll('.tandro-csv-head td')];"
        " const row = [...document.querySelectorAll('.tandro-csv tbody tr')].find((r) =>"
        " r.getBoundingClientRect().top > 60);"
        " const cells = [...row.cells]; if (copy.length !== cells.length) return JSON.stringify(['count', "
        "copy.length]);"
        " const off = copy.map((c, i) => { const a = c.getBoundingClientRect(), b = cells[i].getBoundingClientRect();"
        " return [Math.abs(a.left - b.left), Math.abs(a.right - b.right), c.textContent]; })"
        " .filter((d) => d[0] > 0.5 || d[1] > 0.5);"
        " const top = copy[0].getBoundingClientRect().top; return JSON.stringify(Math.abs(top) > 0.5 ? ['top', top] : "
        "off); })()");
    for (const int line : {150, 420, 520}) {
        ASSERT_FALSE(
            page.run(QStringLiteral("document.querySelector('tr[data-source-line=\"%1\"]').scrollIntoView(); "
                                    "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));")
                         .arg(line)));
        EXPECT_TRUE(page.read(copyShown).toBool()) << "line " << line;
        // A row brought to the top of the view shows below the copy.
        EXPECT_TRUE(page.read(QStringLiteral("document.querySelector('tr[data-source-line=\"%1\"]')"
                                             ".getBoundingClientRect().top >= document.querySelector("
                                             "'.tandro-csv-head td').getBoundingClientRect().bottom - 1")
                                  .arg(line))
                        .toBool())
            << "line " << line;
        EXPECT_EQ(page.read(misaligned).toString().toStdString(), "[]") << "line " << line;
    }
    // Zoomed, the copy follows the columns' new widths.
    ASSERT_TRUE(page.send(ViewerBridge::applyZoomScript(1.5)));
    ASSERT_FALSE(page.run(QStringLiteral("window.scrollBy(0, 40); "
                                         "await new Promise((r) => requestAnimationFrame(() => "
                                         "requestAnimationFrame(r)));")));
    EXPECT_TRUE(page.read(copyShown).toBool());
    EXPECT_EQ(page.read(misaligned).toString().toStdString(), "[]");
    ASSERT_TRUE(page.send(ViewerBridge::applyZoomScript(1)));
    EXPECT_EQ(
        page.read("[...document.querySelectorAll('.tandro-csv-head td')].map((c) => c.textContent).join()").toString(),
        "id,name,amount,note");
    // The page, not the table, scrolls sideways; the copy moves with the rows.
    ASSERT_FALSE(page.run(QStringLiteral("window.scrollBy(300, 0); "
                                         "await new Promise((r) => requestAnimationFrame(() => "
                                         "requestAnimationFrame(r)));")));
    EXPECT_GT(page.read("window.scrollX").toDouble(), 100);
    EXPECT_EQ(page.read(misaligned).toString().toStdString(), "[]");
    if (const QString shots = qEnvironmentVariable("TANDRO_PAGE_SHOTS"); !shots.isEmpty()) {
        ASSERT_FALSE(page.run(QStringLiteral("window.scrollTo(0, window.scrollY); "
                                             "await new Promise((r) => requestAnimationFrame(r));")));
        page.grab().save(shots + QStringLiteral("/csv-sticky-header.png"));
    }
    ASSERT_FALSE(page.run(QStringLiteral("window.scrollTo(0, 0); "
                                         "await new Promise((r) => requestAnimationFrame(() => "
                                         "requestAnimationFrame(r)));")));
    EXPECT_FALSE(page.read(copyShown).toBool());
}

// A header cell lines up with its column: right above numbers (an empty
// cell does not change that), left above text or a column of both; the
// copy kept at the top of the view does the same.
TEST(ViewerPageCsv, HeaderTakesItsColumnsAlignment)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    QString csv = QStringLiteral("name,amount,mixed,gaps\n");
    for (int i = 1; i <= 300; ++i)
        csv += QStringLiteral("row %1,%2,%3,%4\n")
                   .arg(i)
                   .arg(i * -7)
                   .arg(i == 2 ? QStringLiteral("n/a") : QString::number(i))
                   .arg(i % 3 ? QString::number(i) : QString());
    PageDocument table;
    table.content = csv;
    table.type = QStringLiteral("csv");
    ASSERT_TRUE(page.show(table));
    const char *aligns = "[...document.querySelectorAll('%1')].map((c) => getComputedStyle(c).textAlign).join()";
    EXPECT_EQ(page.read(QString::fromLatin1(aligns).arg("thead th")).toString(), "left,right,left,right");
    if (const QString shots = qEnvironmentVariable("TANDRO_PAGE_SHOTS"); !shots.isEmpty()) {
        for (const auto appearance : {ViewerBridge::Appearance::light, ViewerBridge::Appearance::dark}) {
            ASSERT_TRUE(page.send(ViewerBridge::appearanceScript(appearance)));
            page.grab().save(shots + QStringLiteral("/csv-header-%1.png")
                                         .arg(appearance == ViewerBridge::Appearance::dark ? "dark" : "light"));
        }
    }
    ASSERT_FALSE(page.run(QStringLiteral("document.querySelector('tr[data-source-line=\"250\"]').scrollIntoView(); "
                                         "await new Promise((r) => requestAnimationFrame(() => "
                                         "requestAnimationFrame(r)));")));
    EXPECT_EQ(page.read(QString::fromLatin1(aligns).arg(".tandro-csv-head td")).toString(), "left,right,left,right");
}

// Rows far from the view are built in later tasks. A search and a line
// reveal asked for before they are all in wait for them and then see every
// row; the rendered diff marks a changed row that was built late.
TEST(ViewerPageCsv, RowsBuiltLateAreFoundRevealedAndMarked)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    constexpr int rows = 20000;
    constexpr int changedLine = rows - 5;
    const int changedId = changedLine - 1;
    QString csv = QStringLiteral("id,name,amount in cents of the row\n");
    for (int i = 1; i <= rows; ++i)
        csv += i == changedId ? QStringLiteral("%1,UniqueCell,1\n").arg(i)
                              : QStringLiteral("%1,name %1,%2\n").arg(i).arg(i * 3);
    const QString patch =
        QStringLiteral("--- a/big.csv\n+++ b/big.csv\n@@ -%1,1 +%1,1 @@\n-%2,name %2,%3\n+%2,UniqueCell,1\n")
            .arg(changedLine)
            .arg(changedId)
            .arg(changedId * 3);
    ASSERT_TRUE(page.send(ViewerDiffBridge::textScript(patch)));
    ASSERT_TRUE(page.send(ViewerBridge::renderDocPathScript(QStringLiteral("/work/repo/big.csv"))));
    ASSERT_TRUE(page.send(ViewerJumpBridge::toggleBarModeScript(QStringLiteral("search"))));

    // Once the parts are placed (before any far one is built: a mutation is
    // heard before the next task), search and reveal.
    const QJsonValue unbuiltThen =
        page.read(QStringLiteral("await new Promise((resolve) => {"
                                 " const root = document.getElementById('tandro-document');"
                                 " const observer = new MutationObserver(() => {"
                                 "   const unbuilt = document.querySelectorAll('.tandro-csv-pending').length;"
                                 "   if (!unbuilt) return;"
                                 "   observer.disconnect();"
                                 "   try { const input = document.querySelector('.tfind-input');"
                                 "   input.value = 'UniqueCell'; input.dispatchEvent(new Event('input'));"
                                 "   window.tandroViewer.revealLine('r1', %2);"
                                 "   resolve(unbuilt); } catch (e) { resolve(String(e)); }"
                                 " });"
                                 " observer.observe(root, { childList: true, subtree: true });"
                                 " window.__done = window.tandroViewer.render(%1, 'csv', null); })")
                      .arg(json(csv))
                      .arg(changedLine));
    EXPECT_GT(unbuiltThen.toInt(), 5) << unbuiltThen.toString().toStdString();
    ASSERT_FALSE(page.run(QStringLiteral("await window.__done;") + QString::fromLatin1(partsBuilt)));
    page.settle(100);

    EXPECT_EQ(page.read("document.querySelectorAll('.tandro-csv tbody tr').length").toInt(), rows);
    // The table was drawn while the patch view hid the document: its columns
    // are still sized by their contents, the same in every part.
    EXPECT_EQ(page.read("(() => { const head = [...document.querySelectorAll('.tandro-csv th')]"
                        ".map((c) => c.getBoundingClientRect());"
                        " return [1, 10, 500, 5000, 19990].map((line) =>"
                        " document.querySelector(`tr[data-source-line=\"${line}\"]`)).filter((r) =>"
                        " [...r.cells].some((c, i) => { const b = c.getBoundingClientRect();"
                        " return c.scrollWidth > c.clientWidth || b.height > 30"
                        " || Math.abs(b.left - head[i].left) > 0.5 || Math.abs(b.right - head[i].right) > 0.5; }))"
                        ".length; })()")
                  .toInt(),
              0);
    EXPECT_EQ(page.read("document.querySelector('.tfind-status').textContent").toString(), "1 of 1");
    EXPECT_EQ(page.read("document.querySelector('mark.tfind-match')?.closest('tr')?.getAttribute('data-source-line')")
                  .toString(),
              QString::number(changedLine));
    EXPECT_EQ(page.read("document.querySelector('.tandro-revealed')?.getAttribute('data-source-line')").toString(),
              QString::number(changedLine));
    EXPECT_TRUE(page.read(QStringLiteral("(() => { const r = document.querySelector('tr[data-source-line=\"%1\"]')"
                                         ".getBoundingClientRect(); return r.top >= 0 && r.bottom <= innerHeight; })()")
                              .arg(changedLine))
                    .toBool());
    EXPECT_EQ(page.read("[...document.querySelectorAll('.tdiff-changed-block')].map((e) => e.textContent).join('|')")
                  .toString()
                  .toStdString(),
              QStringLiteral("%1UniqueCell1").arg(QLocale(QLocale::English).toString(changedId)).toStdString());
}

// A long table's far rows are still being built when another document is
// opened or the page is printed (which builds them all at once): the build
// that was going on stops without a word.
TEST(ViewerPageCsv, ABuildOvertakenByAnotherDocumentOrAPrintStopsQuietly)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    QString csv = QStringLiteral("id,name,amount\n");
    for (int i = 1; i <= 60000; ++i)
        csv += QStringLiteral("%1,name %1,%2\n").arg(i).arg(i * 7);
    ASSERT_FALSE(page.run(QStringLiteral("window.__errors = [];"
                                         // The engine's own note on resize observers is no error of the page's.
                                         " addEventListener('error', (e) => /^ResizeObserver/.test(e.message) ||"
                                         " window.__errors.push(e.message));"
                                         " addEventListener('unhandledrejection',"
                                         " (e) => window.__errors.push(String(e.reason)));")));
    const struct {
        const char *name;
        const char *overtake;
        const char *after;
    } cases[] = {
        {"another document", "window.tandroViewer.render('# Next', 'md', null);",
         "document.querySelector('.markdown-body h1')?.textContent === 'Next'"},
        {"a print", "dispatchEvent(new Event('beforeprint'));", "!document.querySelector('.tandro-csv-pending')"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Overtaken once the build has gone on for a while, between two of its tasks.
        const QJsonValue pending = page.read(QStringLiteral("await (async () => {"
                                                            " await window.tandroViewer.render(%1, 'csv', null);"
                                                            " await new Promise((r) => setTimeout(r, 40));"
                                                            " const pending = document.querySelectorAll("
                                                            "'.tandro-csv-pending').length; %2 return pending; })()")
                                                 .arg(json(csv), QLatin1String(c.overtake)));
        EXPECT_GT(pending.toInt(), 5);
        page.settle(300);
        EXPECT_TRUE(page.read(QLatin1String(c.after)).toBool());
        EXPECT_EQ(page.read("JSON.stringify(window.__errors)").toString().toStdString(), "[]");
    }
}

// Copying a selection that reaches over rows not built yet copies them too;
// rows after the selection are left for later.
TEST(ViewerPageCsv, CopyTakesSelectedRowsNotBuiltYet)
{
    ViewerPageHarness page;
    ASSERT_TRUE(page.load());
    QString csv = QStringLiteral("id,name\n");
    for (int i = 1; i <= 15000; ++i)
        csv += QStringLiteral("%1,name %1\n").arg(i);
    // Selected from row 100 to the 11th part, before those parts are built.
    ASSERT_TRUE(page.runAwaited(
        QStringLiteral("await new Promise((resolve) => {"
                       " const root = document.getElementById('tandro-document');"
                       " const observer = new MutationObserver(() => {"
                       "   const unbuilt = document.querySelectorAll('.tandro-csv-pending');"
                       "   if (!unbuilt.length) return;"
                       "   observer.disconnect();"
                       "   const range = document.createRange();"
                       "   range.setStart(document.querySelector('tr[data-source-line=\"100\"]'), 0);"
                       "   range.setEnd(unbuilt[10], 0);"
                       "   getSelection().removeAllRanges(); getSelection().addRange(range);"
                       "   document.addEventListener('copy', () => {"
                       "     window.__unbuiltAtCopy = document.querySelectorAll('.tandro-csv-pending').length;"
                       "     window.__copied = getSelection().toString(); });"
                       "   resolve();"
                       " });"
                       " observer.observe(root, { childList: true, subtree: true });"
                       " window.tandroViewer.render(%1, 'csv', null); });")
            .arg(json(csv))));
    page.view()->page()->triggerAction(QWebEnginePage::Copy);
    ASSERT_TRUE(page.waitFor(QStringLiteral("typeof window.__copied === 'string'")));
    if (page.evaluate("window.__unbuiltAtCopy").toInt() == 0)
        GTEST_SKIP() << "every part was built before the copy";
    EXPECT_TRUE(page.evaluate("window.__copied.includes('100\\tname 100') && window.__copied.includes('name 2400')"
                              " && window.__copied.includes('name 10000') && !window.__copied.includes('name 12000')")
                    .toBool());
}

// The copy of the header row takes the columns' new widths as soon as they
// change (zoom, the code font), not at the next scroll.
TEST(ViewerPageCsv, HeaderCopyFollowsZoomAndFontWithoutAScroll)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    QString csv = QStringLiteral("id,name,amount,note\n");
    for (int i = 1; i <= 400; ++i)
        csv += QStringLiteral("%1,name %1,%2,note %1\n").arg(i).arg(i * -13);
    PageDocument table;
    table.content = csv;
    table.type = QStringLiteral("csv");
    ASSERT_TRUE(page.show(table));
    const QString twoFrames =
        QStringLiteral("await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));");
    ASSERT_FALSE(page.run(QStringLiteral("document.querySelector('tr[data-source-line=\"150\"]').scrollIntoView(); ") +
                          twoFrames));
    // Each copied cell against the cell of the same column in a row below it.
    const QString misaligned =
        QStringLiteral("(() => { const copy = [...document.querySelectorAll('.tandro-csv-head td')];"
                       " const row = [...document.querySelectorAll('.tandro-csv tbody tr')].find((r) =>"
                       " r.getBoundingClientRect().top > 80);"
                       " if (!copy.length || !row) return 'no copy or row';"
                       " return JSON.stringify(copy.map((c, i) => { const a = c.getBoundingClientRect(),"
                       " b = row.cells[i].getBoundingClientRect();"
                       " return [Math.round(a.left - b.left), Math.round(a.right - b.right), a.right - b.right]; })"
                       " .filter((d) => Math.abs(d[2]) > 0.5)); })()");
    ASSERT_EQ(page.read(misaligned).toString().toStdString(), "[]");
    const QStringList changes{
        ViewerBridge::applyZoomScript(1.5),  ViewerBridge::applyZoomScript(0.75),
        ViewerBridge::applyZoomScript(1.25), ViewerBridge::applyZoomScript(1.75),
        ViewerBridge::applyZoomScript(2),    ViewerBridge::applyCodeFontScript(std::nullopt, 19),
        ViewerBridge::applyZoomScript(1),
    };
    for (const QString &change : changes) {
        ASSERT_TRUE(page.send(change));
        ASSERT_FALSE(page.run(twoFrames));
        EXPECT_EQ(page.read(misaligned).toString().toStdString(), "[]") << change.toStdString();
    }
}
