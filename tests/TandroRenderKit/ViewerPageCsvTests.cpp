// CSV tables in the real page: cells are the file's text and nothing else,
// wherever the row lands (first screen, a later part, an appended chunk),
// and number formats change live in every part.
#include "tests/TandroRenderKit/ViewerPageFixture.h"

#include "TandroKit/Page/ViewerBridge.h"
#include "TandroKit/Page/ViewerCsvBridge.h"

#include <QJsonArray>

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
    page.settle(200);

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
    ASSERT_TRUE(page.send(*ViewerBridge::appendChunkScript(QStringLiteral("301,-0012345,1234\n"), "csv")));

    const QString shown = QStringLiteral(
        "[2, 3, 250, 302].map((line) => [...document.querySelector(`tr[data-source-line=\"${line}\"]`).cells]"
        ".slice(1).map((c) => c.textContent + (c.classList.contains('tandro-negative') ? '!' : '')).join(' ')).join(' "
        "| ')");
    EXPECT_EQ(page.read(shown).toString(), "-1,234,567 n1 | 7,654,321 n2 | -1,234,567 n249 | -12,345 1,234");
    ASSERT_TRUE(page.send(ViewerCsvBridge::applyCsvNumberFormatScript(false, CsvNegativeStyle::triangleRed)));
    EXPECT_EQ(page.read(shown).toString(),
              QStringLiteral("\u25B21234567! n1 | 7654321 n2 | \u25B21234567! n249 | \u25B20012345! 1234"));
    ASSERT_TRUE(page.send(ViewerCsvBridge::applyCsvNumberFormatScript(true, CsvNegativeStyle::plain)));
    EXPECT_EQ(page.read(shown).toString(), "-1,234,567 n1 | 7,654,321 n2 | -1,234,567 n249 | -12,345 1,234");
}
