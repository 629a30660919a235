// Diffs in the real page: the patch inline and side by side, the rendered diff
// of Markdown and CSV, change-block stepping, and no diff shown that is not
// the shown file's.
#include "tests/TandroKit/Page/ViewerPageFixture.h"

#include "TandroKit/Foundation/Strings.h"
#include "TandroKit/Page/ViewerBridge.h"
#include "TandroKit/Page/ViewerDiffBridge.h"
#include "TandroKit/Page/ViewerJumpBridge.h"
#include "TandroKit/Page/ViewerScript.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tandro;
using namespace tandro::test;

namespace {

QString fixture(const QString &name)
{
    QFile file(fixturePath(QStringLiteral("viewer-diff/") + name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(file.readAll());
}

QStringList strings(const QJsonValue &value)
{
    QStringList out;
    for (const QJsonValue &item : value.toArray())
        out << item.toString();
    return out;
}

PageDocument calcDiff(bool sideBySide)
{
    PageDocument document;
    document.content = fixture(QStringLiteral("calc.c"));
    document.type = QStringLiteral("code");
    document.lang = QStringLiteral("c");
    document.source = true;
    document.diffText = fixture(QStringLiteral("calc.c.patch"));
    document.sideBySide = sideBySide;
    document.path = QStringLiteral("/work/repo/calc.c");
    return document;
}

// The line numbers the number cells draw, by the counters as the page's
// styles set them (a script cannot read a drawn count): each table body's
// reset, then in order a row's and each cell's reset, increment and set, and
// the counter a cell's ::before draws. `drawn(cell)` is a cell's number, ''
// where it draws none.
const QString drawnNumbers = QStringLiteral(R"JS(
const counted = new Map();
for (const body of document.querySelectorAll('.tdiff-table > tbody')) {
  const counts = new Map();
  const apply = (value, add) => {
    const words = value === 'none' ? [] : value.split(' ');
    for (let i = 0; i < words.length; i += 2)
      counts.set(words[i], (add ? (counts.get(words[i]) ?? 0) : 0) + Number(words[i + 1]));
  };
  const count = (element) => {
    const style = getComputedStyle(element);
    apply(style.counterReset, false);
    apply(style.counterIncrement, true);
    apply(style.counterSet, false);
  };
  count(body);
  for (const row of body.rows) {
    count(row);
    for (const cell of row.cells) {
      count(cell);
      const shown = /^counter\(([\w-]+)\)$/.exec(getComputedStyle(cell, '::before').content);
      if (shown) counted.set(cell, String(counts.get(shown[1])));
    }
  }
}
const drawn = (cell) => counted.get(cell) ?? '';
)JS");

// Each row of the inline view as "marker|old|new|text|no-newline notice".
const QString inlineRows =
    "(() => {" + drawnNumbers +
    "return Array.from(document.querySelectorAll('.tdiff-inline .tdiff-row')).map(r => ["
    "r.classList.contains('tdiff-add') ? '+' : r.classList.contains('tdiff-del') ? '-' : ' ',"
    "drawn(r.children[0]), drawn(r.children[1]),"
    "r.querySelector('.tdiff-code').textContent, r.querySelector('[data-noeol]') ? 'noeol' : ''].join('|')); })()";

// Each row of the side-by-side view as "left kind|old|text|right kind|new|text".
const QString sideBySideRows =
    "(() => {" + drawnNumbers +
    "return Array.from(document.querySelectorAll('.tdiff-side-by-side .tdiff-row')).map(r => {"
    "  const side = (cell, number) => [cell.classList.contains('tdiff-empty') ? 'empty'"
    "    : cell.classList.contains('tdiff-add') ? 'add' : cell.classList.contains('tdiff-del') ? 'del' : 'ctx',"
    "    drawn(number), cell.classList.contains('tdiff-code') ? cell.textContent : ''];"
    "  return [...side(r.children[1], r.children[0]), ...side(r.children[3], r.children[2])].join('|'); }); })()";

} // namespace

TEST(ViewerPageDiff, InlineShowsChangedAddedRemovedLinesAndMissingFinalNewline)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    ASSERT_TRUE(page.show(calcDiff(false)));

    EXPECT_EQ(
        strings(page.read(inlineRows)),
        (QStringList{" |1|1|int add(int a, int b)|", " |2|2|{|", "-|3||    return a + b;|", "+||3|    return b + a;|",
                     " |4|4|}|", " |5|5||", " |6|6|int sub(int a, int b)|", " |8|8|    return a - b;|", " |9|9|}|",
                     " |10|10||", "-|11||int old_helper(void)|", "+||11|int mul(int a, int b)|", " |12|12|{|",
                     "-|13||    return 0;|", "-|14||}|", "+||13|    return a * b;|", "+||14|}|noeol"}));
    EXPECT_EQ(strings(page.read("Array.from(document.querySelectorAll('.tdiff-hunk-header')).map(h => h.textContent)")),
              (QStringList{"@@ -1,6 +1,6 @@", "@@ -8,7 +8,7 @@ int sub(int a, int b)"}));
    // The changed part of a changed line is marked on both sides.
    EXPECT_EQ(
        strings(page.read("Array.from(document.querySelectorAll('.tdiff-word')).slice(0, 2).map(w => w.textContent)")),
        (QStringList{"a + b", "b + a"}));
    // Numbers, markers and the notice are drawn, not text: what the cells draw.
    EXPECT_EQ(page.read("getComputedStyle(document.querySelector('[data-noeol]'), '::after').content").toString(),
              QStringLiteral("\"⏎̸ %1\"").arg(localized("viewer.ui.diffNoNewline")));
    // A number cell holds no node; one beside no line draws nothing.
    EXPECT_EQ(strings(page.read("Array.from(document.querySelectorAll('.tdiff-row')).slice(1, 4).map(r =>"
                                " [r.children[0], r.children[1], r.children[2]].map(c =>"
                                " getComputedStyle(c, '::before').content).join('|'))")),
              (QStringList{"counter(tdiff-old)|counter(tdiff-new)|none", "counter(tdiff-old)|none|\"-\"",
                           "none|counter(tdiff-new)|\"+\""}));
    EXPECT_EQ(page.read("Array.from(document.querySelectorAll('.tdiff-row > td:not(.tdiff-code)'))"
                        ".filter(c => c.childNodes.length).length")
                  .toInt(),
              0);
    // The diff stands in for the document's own source view.
    EXPECT_TRUE(page.read("document.getElementById('tandro-document').hidden").toBool());

    const QImage shot = page.grab();
    shot.save(QStringLiteral("/tmp/tandro-diff-inline.png"));
    EXPECT_FALSE(shot.isNull());
}

TEST(ViewerPageDiff, SideBySidePairsChangesAndLeavesUnmatchedCellsEmpty)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    ASSERT_TRUE(page.show(calcDiff(true)));

    const QStringList rows = strings(page.read(sideBySideRows));
    ASSERT_EQ(rows.size(), 13);
    EXPECT_EQ(rows[0], "ctx|1|int add(int a, int b)|ctx|1|int add(int a, int b)");
    EXPECT_EQ(rows[2], "del|3|    return a + b;|add|3|    return b + a;");
    EXPECT_EQ(rows[9], "del|11|int old_helper(void)|add|11|int mul(int a, int b)");
    EXPECT_EQ(rows[11], "del|13|    return 0;|add|13|    return a * b;");
    EXPECT_EQ(rows[12], "del|14|}|add|14|}");
    EXPECT_TRUE(
        page.read("!!document.querySelectorAll('.tdiff-row')[12].children[3].querySelector('[data-noeol]')").toBool());
    page.grab().save(QStringLiteral("/tmp/tandro-diff-side-by-side.png"));

    // Unequal runs: removed lines face empty cells, added lines too.
    PageDocument guide;
    guide.content = fixture(QStringLiteral("guide.md"));
    guide.type = QStringLiteral("md");
    guide.source = true;
    guide.diffText = fixture(QStringLiteral("guide.md.patch"));
    guide.sideBySide = true;
    guide.path = QStringLiteral("/work/repo/guide.md");
    ASSERT_TRUE(page.show(guide));
    const QStringList guideRows = strings(page.read(sideBySideRows));
    EXPECT_EQ(guideRows.filter(QRegularExpression("^del\\|.*\\|empty\\|\\|$")).size(), 3);
    EXPECT_EQ(guideRows.filter(QRegularExpression("^empty\\|\\|\\|add\\|")).size(), 4);
    EXPECT_TRUE(guideRows.contains("del|13|that will go away.|empty||"));
    EXPECT_TRUE(guideRows.contains("empty|||add|20|## Notes"));
}

// Rows whose text holds a NUL (made one by one, not parsed from HTML) are
// numbered as the others, a hunk header holding one starting its hunk's
// counts too.
TEST(ViewerPageDiff, RowsHoldingANulAreNumberedAsTheOthers)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    const QChar nul(0);
    PageDocument document = calcDiff(false);
    document.diffText = QStringLiteral("--- a/calc.c\n+++ b/calc.c\n@@ -1,3 +1,3 @@\n one\n-tw%1o\n+two\n three\n"
                                       "@@ -10,3 +10,4 @@ a se%1ction\n ten\n+new%1line\n eleven\n twelve\n")
                            .arg(nul);
    ASSERT_TRUE(page.show(document));
    EXPECT_EQ(
        strings(page.read(inlineRows)),
        (QStringList{" |1|1|one|", QStringLiteral("-|2||tw%1o|").arg(nul), "+||2|two|", " |3|3|three|", " |10|10|ten|",
                     QStringLiteral("+||11|new%1line|").arg(nul), " |11|12|eleven|", " |12|13|twelve|"}));
    document.sideBySide = true;
    ASSERT_TRUE(page.show(document));
    EXPECT_EQ(
        strings(page.read(sideBySideRows)),
        (QStringList{"ctx|1|one|ctx|1|one", QStringLiteral("del|2|tw%1o|add|2|two").arg(nul), "ctx|3|three|ctx|3|three",
                     "ctx|10|ten|ctx|10|ten", QStringLiteral("empty|||add|11|new%1line").arg(nul),
                     "ctx|11|eleven|ctx|12|eleven", "ctx|12|twelve|ctx|13|twelve"}));
}

// What a copy of rows gives: each line once inline; side by side each
// cell's line on a line of its own, context and changed rows alike, with no
// line numbers, markers or tabs between the cells.
TEST(ViewerPageDiff, CopiedRowsGiveEachCellsLineOnALineOfItsOwn)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    // The selection's text, from the third character of row `from` to the end
    // of row `to`.
    const QString selected = QStringLiteral(
        "(() => { const rows = document.querySelectorAll('.tdiff-row');"
        " const start = document.createTreeWalker(rows[%1].querySelector('.tdiff-code'), NodeFilter.SHOW_TEXT);"
        " const cells = rows[%2].querySelectorAll('.tdiff-code'); const end = cells[cells.length - 1];"
        " const range = document.createRange(); range.setStart(start.nextNode(), 2);"
        " range.setEnd(end, end.childNodes.length);"
        " getSelection().removeAllRanges(); getSelection().addRange(range); return getSelection().toString(); })()");
    ASSERT_TRUE(page.show(calcDiff(false)));
    EXPECT_EQ(page.read(selected.arg(0).arg(3)).toString().toStdString(),
              std::string("t add(int a, int b)\n{\n    return a + b;\n    return b + a;"));
    ASSERT_TRUE(page.show(calcDiff(true)));
    // Context, a changed pair, context.
    EXPECT_EQ(
        page.read(selected.arg(0).arg(3)).toString().toStdString(),
        std::string("t add(int a, int b)\nint add(int a, int b)\n{\n{\n    return a + b;\n    return b + a;\n}\n}"));
    // A changed pair, then context.
    EXPECT_EQ(page.read(selected.arg(9).arg(10)).toString().toStdString(),
              std::string("t old_helper(void)\nint mul(int a, int b)\n{\n{"));
}

// How the lines of the cells `%1` selects wrap, one object per line: whether the
// first line box holds text (not the indentation alone), where the text and
// the continuation lines start, where the marker ends, and how many line
// boxes start inside a word (and which words).
const char *lineWraps = R"JS(
Array.from(document.querySelectorAll('%1')).map((cell) => {
  const code = cell;
  const text = code.textContent;
  const range = document.createRange();
  const boxes = [];
  const walker = document.createTreeWalker(code, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    for (let i = 0; i < node.length; i++) {
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      boxes.push(range.getClientRects()[0] ?? null);
    }
  }
  const first = text.search(/\S/);
  const word = /[A-Za-z0-9_]/;
  let lines = 1;
  let continuationLeft = Infinity;
  let insideWords = 0;
  const brokenWords = [];
  const style = getComputedStyle(cell);
  // The width of the continuation lines: the cell's less its margins.
  const width = cell.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
  for (let i = 1; i < boxes.length; i++) {
    if (!boxes[i] || !boxes[i - 1] || boxes[i].top <= boxes[i - 1].top + 1) continue;
    lines++;
    continuationLeft = Math.min(continuationLeft, boxes[i].left);
    if (!word.test(text[i - 1]) || !word.test(text[i])) continue;
    insideWords++;
    let start = i;
    while (start > 0 && word.test(text[start - 1])) start--;
    let end = i;
    while (end < text.length && word.test(text[end])) end++;
    brokenWords.push({ word: text.slice(start, end), fits: (end - start) * boxes[start].width <= width });
  }
  return {
    lines,
    textOnFirstLine: boxes[first].top <= boxes[0].top + 1,
    textLeft: boxes[first].left,
    continuationLeft,
    // The marker is drawn before the cell's text, in its margin.
    markerRight: (() => {
      const marker = getComputedStyle(cell, '::before');
      return marker.content === '"+"' ? cell.getBoundingClientRect().left + parseFloat(marker.left) + parseFloat(marker.width) : NaN;
    })(),
    insideWords,
    // The words a line box starts inside of, each with whether it would fit
    // a line whole; and how many characters a continuation line holds.
    brokenWords,
    columns: width / boxes[first].width,
  };
})
)JS";

// Long lines wrap as an editor wraps them: inside the code column (never
// under the marker), never right after the indentation, the continuation
// starting right of where the line's text starts, and side by side words
// are not broken where a break between them would do.
TEST(ViewerPageDiff, LongLinesWrapInsideTheCodeColumnWithTheirContinuationIndented)
{
    ViewerPageFixture page({}, QSize(760, 500));
    ASSERT_TRUE(page.load());
    const QString token = QStringLiteral("an_identifier_much_longer_than_half_the_view_can_hold_on_one_line_at_all");
    const QString sentence = QStringLiteral(
        "message = \"a sentence of short words that goes on and on until it has to wrap at least twice\"");
    PageDocument document;
    document.content = QStringLiteral("def f():\n        %1\n    %2\n    %2\n").arg(token, sentence);
    document.type = QStringLiteral("code");
    document.lang = QStringLiteral("python");
    document.source = true;
    document.diffText = QStringLiteral("--- a/f.py\n+++ b/f.py\n@@ -1,4 +1,4 @@\n def f():\n-        x\n+        %1\n"
                                       "-    y\n+    %2\n     %2\n")
                            .arg(token, sentence);
    document.path = QStringLiteral("/work/repo/f.py");
    for (const bool sideBySide : {false, true}) {
        SCOPED_TRACE(sideBySide ? "side by side" : "inline");
        document.sideBySide = sideBySide;
        ASSERT_TRUE(page.show(document));
        const QJsonArray lines = page.read(QString::fromLatin1(lineWraps).arg(QStringLiteral(
                                               ".tdiff-code.tdiff-add, .tdiff-row.tdiff-add .tdiff-code")))
                                     .toArray();
        ASSERT_EQ(lines.size(), 2);
        const double ch = page.read("(() => { const probe = document.createElement('span');"
                                    " probe.style.font = getComputedStyle(document.querySelector('.tdiff-code')).font;"
                                    " probe.textContent = '0'.repeat(10); document.body.appendChild(probe);"
                                    " const width = probe.getBoundingClientRect().width / 10; probe.remove();"
                                    " return width; })()")
                              .toDouble();
        for (const QJsonValue &value : lines) {
            const QJsonObject line = value.toObject();
            EXPECT_GE(line["lines"].toInt(), 2) << "the line wraps";
            EXPECT_TRUE(line["textOnFirstLine"].toBool());
            EXPECT_GT(line["continuationLeft"].toDouble(), line["markerRight"].toDouble());
            EXPECT_NEAR(line["continuationLeft"].toDouble(), line["textLeft"].toDouble() + 2 * ch, 1.5);
        }
        EXPECT_EQ(lines[1].toObject()["insideWords"].toInt(), 0) << "the sentence breaks between words";
        // A context line wraps as a changed one does, on each side.
        const QJsonArray context =
            page.read(QString::fromLatin1(lineWraps).arg(QStringLiteral(".tdiff-row:not(.tdiff-add, .tdiff-del) >"
                                                                        " .tdiff-code:not(.tdiff-add, .tdiff-del)")))
                .toArray();
        ASSERT_EQ(context.size(), sideBySide ? 4 : 2);
        for (const QJsonValue &value : context) {
            const QJsonObject line = value.toObject();
            if (line["lines"].toInt() == 1)
                continue; // "def f():"
            EXPECT_TRUE(line["textOnFirstLine"].toBool());
            EXPECT_NEAR(line["continuationLeft"].toDouble(), line["textLeft"].toDouble() + 2 * ch, 1.5);
        }
        EXPECT_EQ(std::count_if(context.begin(), context.end(),
                                [](const QJsonValue &line) { return line.toObject()["lines"].toInt() >= 2; }),
                  sideBySide ? 2 : 1);
        // A short line facing a wrapped one keeps its background down the row.
        EXPECT_EQ(page.read("Array.from(document.querySelectorAll('.tdiff-row > td')).filter(cell =>"
                            " Math.abs(cell.getBoundingClientRect().height"
                            " - cell.parentElement.getBoundingClientRect().height) > 1).length")
                      .toInt(),
                  0);
        page.grab().save(QStringLiteral("/tmp/tandro-diff-wrap-%1.png").arg(sideBySide ? "side-by-side" : "inline"));
    }
}

// Side by side in a view narrower than two sides of readable width, each side
// keeps room for a long word and the diff scrolls sideways inside its box:
// the lines of prose wrap between words, changed, context and word-marked
// lines alike; only the word longer than its side breaks, and the page itself
// reaches no further than the view.
TEST(ViewerPageDiff, InANarrowViewSideBySideWordsFitTheirLineAndOnlyALongerWordBreaks)
{
    ViewerPageFixture page({}, QSize(240, 300));
    ASSERT_TRUE(page.load());
    const QString context = QStringLiteral("The quick brown fox jumps over the lazy dog and then runs home.");
    const QString before = QStringLiteral("Words wrap whole where they fit on the line they are on.");
    const QString after = QStringLiteral("Words wrap whole where they still fit on the line they are on.");
    const QString longWord = QStringLiteral("averyveryveryveryveryveryverylongwordthatfitsnowhere");
    PageDocument document;
    document.content = QStringLiteral("%1\n%2\n%1\n").arg(context, after);
    document.type = QStringLiteral("code");
    document.lang = QStringLiteral("markdown");
    document.source = true;
    document.sideBySide = true;
    document.diffText = QStringLiteral("--- a/n.md\n+++ b/n.md\n@@ -1,3 +1,4 @@\n %1\n-%2\n+%3\n+a %4 b\n %1\n")
                            .arg(context, before, after, longWord);
    document.path = QStringLiteral("/work/repo/n.md");
    ASSERT_TRUE(page.show(document));
    const QJsonArray cells = page.read(QString::fromLatin1(lineWraps).arg(
                                           QStringLiteral(".tdiff-side-by-side td.tdiff-code:not(.tdiff-empty)")))
                                 .toArray();
    ASSERT_EQ(cells.size(), 7); // context twice a side, the changed pair, the added line
    int longWordBreaks = 0;
    for (int i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(i);
        const QJsonObject cell = cells[i].toObject();
        EXPECT_GE(cell["lines"].toInt(), 2) << "each line of prose wraps";
        EXPECT_GE(cell["columns"].toDouble(), 16) << "a side holds a long word whole";
        for (const QJsonValue &broken : cell["brokenWords"].toArray()) {
            EXPECT_FALSE(broken["fits"].toBool())
                << broken["word"].toString().toStdString() << " breaks though it fits";
            longWordBreaks += broken["word"].toString() == longWord;
        }
    }
    EXPECT_GE(longWordBreaks, 1) << "the word longer than its side breaks";
    EXPECT_LE(page.read("document.scrollingElement.scrollWidth").toInt(), 240);
    page.grab().save(QStringLiteral("/tmp/tandro-diff-narrow-side-by-side.png"));
}

// A patch of a binary file, or of a change of mode alone, has no lines: a
// notice says what changed instead.
TEST(ViewerPageDiff, PatchesWithoutLinesShowANoticeInstead)
{
    struct Case {
        QString path;
        QString patch;
        const char *notice;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("/work/repo/logo.png"), fixture(QStringLiteral("logo.png.patch")), ".tdiff-binary",
         localized("viewer.ui.diffBinary")},
        {QStringLiteral("/work/repo/run.sh"),
         QStringLiteral("diff --git a/run.sh b/run.sh\nold mode 100644\nnew mode 100755\n"), ".tdiff-mode",
         localized("viewer.ui.diffModeChanged").arg("100644", "100755")},
    };
    for (const Case &c : cases) {
        ViewerPageFixture page;
        ASSERT_TRUE(page.load());
        PageDocument document;
        document.content = QStringLiteral("x");
        document.type = QStringLiteral("code");
        document.source = true;
        document.diffText = c.patch;
        document.path = c.path;
        ASSERT_TRUE(page.show(document)) << c.notice;

        EXPECT_EQ(page.read(QStringLiteral("document.querySelector('%1')?.textContent").arg(c.notice)).toString(),
                  c.expected);
        EXPECT_EQ(page.read("document.querySelectorAll('.tdiff-row').length").toInt(), 0) << c.notice;
    }
}

TEST(ViewerPageDiff, NoDiffOrAnotherFilesDiffLeavesTheDocumentUnmarked)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    ASSERT_TRUE(page.show(calcDiff(false)));
    ASSERT_GT(page.read("document.querySelectorAll('.tdiff-row').length").toInt(), 0);

    // The diff goes away: the source view is back, with nothing of the diff left.
    PageDocument plain = calcDiff(false);
    plain.diffText.reset();
    ASSERT_TRUE(page.show(plain));
    EXPECT_EQ(page.read("document.querySelectorAll('.tdiff, .tdiff-status').length").toInt(), 0);
    EXPECT_FALSE(page.read("document.getElementById('tandro-document').hidden").toBool());
    EXPECT_GT(page.read("document.querySelectorAll('.tandro-line').length").toInt(), 10);

    // A diff that is wanted but not loaded yet is shown as loading, not as
    // a document without changes.
    PageDocument pending = plain;
    pending.diffPending = true;
    ASSERT_TRUE(page.show(pending));
    EXPECT_EQ(page.read("document.querySelector('.tdiff-pending')?.textContent").toString(),
              localized("viewer.ui.diffPending"));
    EXPECT_EQ(page.read("document.querySelectorAll('.tdiff-row, .tdiff-changed-block').length").toInt(), 0);

    // A diff that names another file is not laid over this one.
    PageDocument other = calcDiff(false);
    other.path = QStringLiteral("/work/repo/other.c");
    ASSERT_TRUE(page.show(other));
    EXPECT_EQ(page.read("document.querySelectorAll('.tdiff').length").toInt(), 0);

    // A diff that arrives after the document keeps the page in step.
    ASSERT_TRUE(page.show(plain));
    ASSERT_TRUE(page.send(ViewerDiffBridge::textScript(fixture(QStringLiteral("calc.c.patch")))));
    EXPECT_EQ(page.read("document.querySelectorAll('.tdiff-inline .tdiff-row').length").toInt(), 17);
}

TEST(ViewerPageDiff, RenderedMarkdownDiffMarksTheChangedBlocks)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    PageDocument guide;
    guide.content = fixture(QStringLiteral("guide.md"));
    guide.type = QStringLiteral("md");
    guide.diffText = fixture(QStringLiteral("guide.md.patch"));
    guide.path = QStringLiteral("/work/repo/guide.md");
    ASSERT_TRUE(page.show(guide));

    EXPECT_EQ(strings(page.read("Array.from(document.querySelectorAll('[data-change-block]')).map(e => "
                                "[e.tagName, e.classList.contains('tdiff-removed-block') ? 'removed' : 'changed',"
                                " e.textContent.trim()].join('|'))")),
              (QStringList{"P|changed|Run the new installer.", "DIV|removed|Old section text\nthat will go away.",
                           "H2|changed|Notes", "P|changed|Final words."}));
    // Unchanged blocks (the intro, the list, the table) carry no mark.
    EXPECT_EQ(page.read("document.querySelectorAll('.tdiff-changed-block').length").toInt(), 3);
    EXPECT_EQ(
        page.read("document.querySelectorAll('.tdiff-changed-block table, .tdiff-changed-block li').length").toInt(),
        0);
    page.grab().save(QStringLiteral("/tmp/tandro-diff-rendered.png"));
}

// One changed cell, one changed diagram node: the row that holds the cell is
// marked (not the whole table, nor nothing), and the diagram's block carries
// a mark that shows beside it, not one its own scroll box cuts away.
TEST(ViewerPageDiff, RenderedMarkdownDiffMarksAChangedTableRowAndDiagram)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    PageDocument notes;
    notes.content =
        QStringLiteral("# Plan\n\nIntro text.\n\n| step | owner |\n|---|---|\n| build | ann |\n"
                       "| test | bo |\n| ship | cy |\n\n```mermaid\nflowchart LR\n  A[Start] --> B[Finish]\n"
                       "```\n\nThe end.\n");
    notes.type = QStringLiteral("md");
    notes.diffText = QStringLiteral("--- a/plan.md\n+++ b/plan.md\n@@ -5,11 +5,11 @@\n | step | owner |\n |---|---|\n"
                                    " | build | ann |\n-| test | al |\n+| test | bo |\n | ship | cy |\n \n ```mermaid\n"
                                    " flowchart LR\n-  A[Start] --> B[End]\n+  A[Start] --> B[Finish]\n ```\n \n");
    notes.path = QStringLiteral("/work/repo/plan.md");
    ASSERT_TRUE(page.show(notes));

    EXPECT_EQ(strings(page.read("Array.from(document.querySelectorAll('.tdiff-changed-block')).map(e => "
                                "e.tagName === 'TR' ? Array.from(e.cells).map(c => c.textContent.trim()).join('|') "
                                ": e.className.split(' ')[0])")),
              (QStringList{"test|bo", "tandro-mermaid"}));
    EXPECT_EQ(page.read("document.querySelectorAll('[data-change-block]').length").toInt(), 2);
    // A point of the diagram's bar, left of its box, belongs to the box: the
    // bar is painted there.
    EXPECT_TRUE(page.read("(() => { const box = document.querySelector('.tandro-mermaid');"
                          " box.scrollIntoView({ block: 'center' }); const r = box.getBoundingClientRect();"
                          " return document.elementFromPoint(r.left - 12, r.top + r.height / 2) === box; })()")
                    .toBool());
    // The changed row is coloured, its neighbours are not.
    EXPECT_NE(
        page.read("getComputedStyle(document.querySelector('tr.tdiff-changed-block > td')).backgroundColor").toString(),
        page.read("getComputedStyle(document.querySelector('tbody tr:not(.tdiff-changed-block) > td'))"
                  ".backgroundColor")
            .toString());

    // Lines removed before a table go before it, not into its header.
    PageDocument removedBefore = notes;
    removedBefore.diffText = QStringLiteral("--- a/plan.md\n+++ b/plan.md\n@@ -3,5 +3,3 @@\n Intro text.\n \n"
                                            "-A paragraph that went.\n-\n | step | owner |\n");
    ASSERT_TRUE(page.show(removedBefore));
    EXPECT_EQ(page.read("(() => { const m = document.querySelector('.tdiff-removed-block');"
                        " return m.tagName + '|' + (m.nextElementSibling?.className ?? ''); })()")
                  .toString(),
              "DIV|tandro-table-scroll");
    page.grab().save(QStringLiteral("/tmp/tandro-diff-rendered-table.png"));
}

// The change list names a changed list or table row by its words, the words
// of two items or cells kept apart.
TEST(ViewerPageDiff, ChangeListLabelsKeepTheWordsOfItemsAndCellsApart)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    PageDocument notes;
    notes.content = QStringLiteral("- one\n- two\n\n| a | b |\n|---|---|\n| 1 | 2 |\n");
    notes.type = QStringLiteral("md");
    notes.diffText = QStringLiteral("--- /dev/null\n+++ b/notes.md\n@@ -0,0 +1,6 @@\n+- one\n+- two\n+\n"
                                    "+| a | b |\n+|---|---|\n+| 1 | 2 |\n");
    notes.path = QStringLiteral("/work/repo/notes.md");
    ASSERT_TRUE(page.show(notes));
    ASSERT_TRUE(page.send(ViewerJumpBridge::jumpAvailabilityScript({QStringLiteral("changeBlock")})));
    ASSERT_TRUE(page.send(ViewerJumpBridge::toggleBarModeScript(QStringLiteral("changeBlock"))));
    EXPECT_EQ(
        strings(page.read("[...document.querySelectorAll('.tjump-item .tjump-label')].map((e) => e.textContent)")),
        (QStringList{"one two", "a b", "1 2"}));
}

TEST(ViewerPageDiff, RenderedCsvDiffMarksTheChangedRows)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    PageDocument table;
    table.content = QStringLiteral("name,qty\napple,3\npear,5\nplum,7\nkiwi,2\nlime,4\n");
    table.type = QStringLiteral("csv");
    table.diffText = QStringLiteral(
        "--- a/fruit.csv\n+++ b/fruit.csv\n@@ -1,4 +1,5 @@\n name,qty\n apple,3\n-pear,4\n+pear,5\n plum,7\n+kiwi,2\n");
    table.path = QStringLiteral("/work/repo/fruit.csv");
    ASSERT_TRUE(page.show(table));

    EXPECT_EQ(strings(page.read("Array.from(document.querySelectorAll('tr.tdiff-changed-block')).map(r => "
                                "Array.from(r.cells).map(c => c.textContent.trim()).join('|'))")),
              (QStringList{"pear|5", "kiwi|2"}));

    // A quoted cell over several lines: the rows after it are found by the
    // lines they start on in the file.
    table.content = QStringLiteral("name,note\napple,\"red\nor green\nround\"\npear,sweet\nplum,sour\nkiwi,hairy\n");
    table.diffText =
        QStringLiteral("--- a/fruit.csv\n+++ b/fruit.csv\n@@ -5,3 +5,3 @@\n pear,sweet\n-plum,tart\n+plum,sour\n"
                       " kiwi,hairy\n");
    ASSERT_TRUE(page.show(table));
    EXPECT_EQ(strings(page.read("Array.from(document.querySelectorAll('tr.tdiff-changed-block')).map(r => "
                                "Array.from(r.cells).map(c => c.textContent.trim()).join('|'))")),
              (QStringList{"plum|sour"}));
}

TEST(ViewerPageDiff, ChangeBlocksAreSteppedInOrderAndWrapAround)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    ASSERT_TRUE(page.show(calcDiff(false)));
    // Only offered kinds open.
    ASSERT_TRUE(page.send(ViewerJumpBridge::jumpAvailabilityScript({})));
    ASSERT_TRUE(page.send(ViewerJumpBridge::toggleBarModeScript(QStringLiteral("changeBlock"))));
    EXPECT_EQ(page.read("document.querySelectorAll('.tbar').length").toInt(), 0);

    ASSERT_TRUE(page.send(ViewerJumpBridge::jumpAvailabilityScript({QStringLiteral("changeBlock")})));
    ASSERT_TRUE(page.send(ViewerJumpBridge::toggleBarModeScript(QStringLiteral("changeBlock"))));
    EXPECT_EQ(page.read("document.querySelectorAll('.tjump-item').length").toInt(), 3);
    // Each block is listed with its first row's line.
    const QString blockLines = QStringLiteral("Array.from(document.querySelectorAll('.tjump-item .tjump-detail'),"
                                              " (detail) => detail.textContent.replace(/\\D/g, '')).join(',')");
    EXPECT_EQ(page.read(blockLines).toString(), "3,11,13");

    const QString current =
        QStringLiteral("document.querySelector('.tdiff-current-block')?.getAttribute('data-change-block')");
    QStringList visited;
    for (const char *button : {"next", "next", "next", "next", "previous", "previous"}) {
        ASSERT_FALSE(
            page.run(QStringLiteral("document.querySelector('.tjump-%1').click();").arg(QLatin1String(button))));
        visited << page.read(current).toString();
    }
    EXPECT_EQ(visited, (QStringList{"0", "1", "2", "0", "2", "1"}));
    EXPECT_EQ(page.read("document.querySelector('.tjump-status').textContent").toString(), "2 of 3");
    page.grab().save(QStringLiteral("/tmp/tandro-diff-change-bar.png"));

    // Escape closes the bar; leaving the diff modes takes the bar away too.
    ASSERT_FALSE(page.run("document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}));"));
    EXPECT_EQ(page.read("document.querySelectorAll('.tbar').length").toInt(), 0);
    ASSERT_TRUE(page.send(ViewerJumpBridge::toggleBarModeScript(QStringLiteral("changeBlock"))));
    ASSERT_TRUE(page.send(ViewerJumpBridge::jumpAvailabilityScript({QStringLiteral("heading")})));
    EXPECT_EQ(page.read("document.querySelectorAll('.tbar').length").toInt(), 0);
}

TEST(ViewerPageDiff, FindSearchesTheDiffTextButNotItsLineNumbers)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    ASSERT_TRUE(page.show(calcDiff(false)));
    ASSERT_TRUE(page.send(ViewerJumpBridge::toggleBarModeScript(QStringLiteral("search"))));
    const QString search = QStringLiteral("const input = document.querySelector('.tfind-input');"
                                          "input.value = %1; input.dispatchEvent(new Event('input'));");
    const QString status = QStringLiteral("document.querySelector('.tfind-status').textContent");

    ASSERT_FALSE(page.run(search.arg(QStringLiteral("'return'"))));
    EXPECT_EQ(page.read(status).toString(), "1 of 5"); // removed, added and context lines alike
    // "1" is in the two hunk headers only: line numbers and markers are not text.
    ASSERT_FALSE(page.run(search.arg(QStringLiteral("'1'"))));
    EXPECT_EQ(page.read(status).toString(), "1 of 2");
    ASSERT_FALSE(page.run(search.arg(QStringLiteral("'+'"))));
    EXPECT_EQ(page.read(status).toString(), "1 of 4"); // "a + b", "b + a" and one per hunk header

    // Side by side a context line is found on each side, each hit marked in its cell.
    ASSERT_TRUE(page.show(calcDiff(true)));
    ASSERT_FALSE(page.run(search.arg(QStringLiteral("'return'"))));
    EXPECT_EQ(page.read(status).toString(), "1 of 6");
    EXPECT_EQ(page.read("Array.from(document.querySelectorAll('.tdiff-row > .tdiff-code mark'),"
                        " (mark) => mark.textContent).join('|')")
                  .toString(),
              "return|return|return|return|return|return");
}

// Chunks appended to a rendered diff are marked as the whole text would be,
// without marking the earlier text again: the block that was last and the
// removal marker after it move on with the new rows.
TEST(ViewerPageDiff, AppendedChunksAreMarkedAsTheWholeDocumentWould)
{
    const QString patch =
        QStringLiteral("--- a/fruit.csv\n+++ b/fruit.csv\n@@ -1,6 +1,6 @@\n name,qty\n apple,3\n-pear,4\n"
                       "+pear,5\n plum,7\n-fig,1\n kiwi,2\n+lime,4\n");
    const char *marks = "Array.from(document.querySelectorAll('[data-change-block]')).map(e => "
                        "[e.getAttribute('data-change-block'), e.classList.contains('tdiff-removed-block') ? 'removed' "
                        ": 'changed', e.textContent.trim()].join('|'))";
    PageDocument table;
    table.type = QStringLiteral("csv");
    table.diffText = patch;
    table.path = QStringLiteral("/work/repo/fruit.csv");

    ViewerPageFixture whole;
    ASSERT_TRUE(whole.load());
    table.content = QStringLiteral("name,qty\napple,3\npear,5\nplum,7\nkiwi,2\nlime,4\n");
    ASSERT_TRUE(whole.show(table));
    const QStringList expected = strings(whole.read(QString::fromLatin1(marks)));
    EXPECT_EQ(expected, (QStringList{"0|changed|pear5", "1|removed|fig,1", "2|changed|lime4"}));

    ViewerPageFixture streamed;
    ASSERT_TRUE(streamed.load());
    table.content = QStringLiteral("name,qty\napple,3\npear,5\n");
    ASSERT_TRUE(streamed.show(table));
    ASSERT_TRUE(streamed.send(*ViewerBridge::appendChunkScript(QStringLiteral("plum,7\nkiwi,2\nlime,4\n"), "csv")));
    EXPECT_EQ(strings(streamed.read(QString::fromLatin1(marks))), expected);
    EXPECT_EQ(streamed.read("document.querySelectorAll('.tdiff-removed-block').length").toInt(), 1);
}

// A long Markdown file comes in chunks cut at any line, inside a paragraph,
// a list or a table: each chunk draws again the block the text before it
// ended in, and its marks are those the whole document gets.
TEST(ViewerPageDiff, MarkdownChunksCutInsideABlockAreMarkedAsTheWholeDocumentWould)
{
    const char *marks =
        "Array.from(document.querySelectorAll('[data-change-block]')).map(e => "
        "[e.getAttribute('data-change-block'), e.tagName, e.classList.contains('tdiff-removed-block') ? "
        "'removed' : 'changed', e.textContent.trim()].join('|'))";
    PageDocument guide;
    guide.type = QStringLiteral("md");
    guide.diffText = fixture(QStringLiteral("guide.md.patch"));
    guide.path = QStringLiteral("/work/repo/guide.md");
    const QString text = fixture(QStringLiteral("guide.md"));

    ViewerPageFixture whole;
    ASSERT_TRUE(whole.load());
    guide.content = text;
    ASSERT_TRUE(whole.show(guide));
    const QStringList expected = strings(whole.read(QString::fromLatin1(marks)));
    ASSERT_EQ(expected.size(), 4);

    QStringList chunks;
    qsizetype start = 0;
    for (const QString &after : {QStringLiteral("Run the new"), QStringLiteral("- one\n"),
                                 QStringLiteral("| a | b |\n"), QStringLiteral("## Notes\n")}) {
        const qsizetype end = text.indexOf(after, start) + after.size();
        chunks << text.mid(start, end - start);
        start = end;
    }
    chunks << text.mid(start);
    ViewerPageFixture streamed;
    ASSERT_TRUE(streamed.load());
    guide.content = chunks.first();
    ASSERT_TRUE(streamed.show(guide));
    for (qsizetype i = 1; i < chunks.size(); ++i)
        ASSERT_TRUE(streamed.send(*ViewerBridge::appendChunkScript(chunks[i], "md")));
    EXPECT_EQ(strings(streamed.read(QString::fromLatin1(marks))), expected);
    EXPECT_EQ(streamed.read("document.querySelectorAll('.tdiff-removed-block').length").toInt(), 1);
    EXPECT_EQ(streamed.read("document.querySelectorAll('.markdown-body p').length").toInt(),
              whole.read("document.querySelectorAll('.markdown-body p').length").toInt());
}

namespace {

// A long patch of two hunks, as git writes one with the whole file as
// context: indentation by tabs and spaces, markup characters, a carriage
// return and a NUL inside lines, empty lines, changed, removed and added
// lines, and no newline at the end. `rows` gets each line as inlineRows
// reads it back, `headers` each hunk's header.
QString longPatch(QStringList &rows, QStringList &headers)
{
    QStringList body;
    int oldNo = 0;
    int newNo = 0;
    const auto line = [&](QChar kind, const QString &text) {
        body << kind + text;
        const QString oldText = kind == '+' ? QString() : QString::number(++oldNo);
        const QString newText = kind == '-' ? QString() : QString::number(++newNo);
        rows << QStringList{kind, oldText, newText, text, QString()}.join('|');
    };
    for (int i = 1; i <= 1500; ++i) {
        const QString n = QString::number(i);
        const QStringList texts{"\tindented by a tab " + n,
                                "    four spaces <b>&amp;</b> " + n,
                                "plain line " + n + " with \"quotes\" and 'single'",
                                QString(),
                                "carriage\rreturn " + n,
                                i == 777 ? QStringLiteral("a NUL") + QChar(0) + "here" : "line " + n,
                                "x"};
        const QString text = texts[i % int(texts.size())];
        if (i % 50 == 0) {
            line('-', text);
            line('+', text + " changed");
        } else if (i % 120 == 0) {
            line('-', text);
        } else if (i % 130 == 0) {
            line('+', "added " + n);
            line(' ', text);
        } else {
            line(' ', text);
        }
    }
    headers << QStringLiteral("@@ -1,%1 +1,%2 @@").arg(oldNo).arg(newNo);
    const QString first = headers.last() + "\n" + body.join('\n');
    body.clear();
    oldNo = 2000;
    newNo = 2000;
    line(' ', "second hunk");
    line('-', "old end");
    line('+', "new end");
    rows.last().append("noeol");
    headers << QStringLiteral("@@ -2001,2 +2001,2 @@ a section");
    const QString second = headers.last() + "\n" + body.join('\n') + "\n\\ No newline at end of file\n";
    return "diff --git a/long.txt b/long.txt\nindex 1111111..2222222 100644\n--- a/long.txt\n+++ b/long.txt\n" + first +
           "\n" + second;
}

// The patch sent again and made whole at once, as printing makes it: what a
// view made in stages must end as. Another patch first, so nothing written
// for this one is used again.
QString wholeDiffHtml(ViewerPageFixture &page, const QString &patch)
{
    const QString other = "diff --git a/long.txt b/long.txt\n--- a/long.txt\n+++ b/long.txt\n@@ -1 +1 @@\n-a\n+b\n";
    return page
        .read("(() => { window.tandroViewer.setDiffText(" + ViewerScript::jsonArgument(other) +
              ", false); window.tandroViewer.setDiffText(null, false); window.tandroViewer.setDiffText(" +
              ViewerScript::jsonArgument(patch) +
              ", false); window.dispatchEvent(new Event('beforeprint'));"
              " return document.querySelector('.tdiff:not([aria-busy])').outerHTML; })()")
        .toString();
}

// Waits until the diff view is whole: no longer busy.
const QString diffViewBuilt = "await new Promise((done) => (function look() { requestAnimationFrame(() => "
                              "document.querySelector('.tdiff[aria-busy]') ? look() : done()); })());";

// Loads the page for longPatch's file, shown as source: its patch goes in place of it.
bool loadForLongPatch(ViewerPageFixture &page)
{
    return page.load() && page.send(ViewerBridge::renderDocPathScript(QStringLiteral("/work/repo/long.txt"))) &&
           page.send(ViewerBridge::viewModeScript(ViewerBridge::ViewMode::source));
}

} // namespace

// A long patch is shown a screen at a time while the rest is made apart from
// the page; once whole it is exactly what the page makes in one go (which it
// does when asked to print), inline and side by side.
TEST(ViewerPageDiff, AStagedLongDiffEndsAsTheWholeOne)
{
    QStringList expectedRows;
    QStringList headers;
    const QString patch = longPatch(expectedRows, headers);
    for (const bool sideBySide : {false, true}) {
        SCOPED_TRACE(sideBySide ? "side by side" : "inline");
        ViewerPageFixture page;
        ASSERT_TRUE(page.load());
        const auto layout = sideBySide ? ViewerDiffBridge::Layout::sideBySide : ViewerDiffBridge::Layout::inlineLayout;
        ASSERT_TRUE(page.send(ViewerBridge::renderDocPathScript(QStringLiteral("/work/repo/long.txt"))));
        ASSERT_TRUE(page.send(ViewerBridge::viewModeScript(ViewerBridge::ViewMode::source)));
        ASSERT_TRUE(page.send(ViewerDiffBridge::layoutScript(layout)));
        // Shown at once: the first screen, the rest still being made.
        const QJsonValue first =
            page.read("(() => { window.tandroViewer.setDiffText(" + ViewerScript::jsonArgument(patch) +
                      ", false); return [!!document.querySelector('.tdiff[aria-busy]'),"
                      " document.querySelectorAll('.tdiff-row').length]; })()");
        EXPECT_TRUE(first.toArray().at(0).toBool());
        EXPECT_GT(first.toArray().at(1).toInt(), 20);
        EXPECT_LT(first.toArray().at(1).toInt(), expectedRows.size());
        ASSERT_FALSE(page.run("await new Promise((done) => (function look() { requestAnimationFrame(() => "
                              "document.querySelector('.tdiff[aria-busy]') ? look() : done()); })());"));
        const QString staged = page.read("document.querySelector('.tdiff').outerHTML").toString();
        // Every change block can be gone to, those of the parts made later too.
        ASSERT_TRUE(page.send(ViewerJumpBridge::jumpAvailabilityScript({QStringLiteral("changeBlock")})));
        ASSERT_TRUE(page.send(ViewerJumpBridge::toggleBarModeScript(QStringLiteral("changeBlock"))));
        const int blocks = page.read("new Set(Array.from(document.querySelectorAll('.tdiff [data-change-block]'),"
                                     " (row) => row.getAttribute('data-change-block'))).size")
                               .toInt();
        EXPECT_GT(blocks, 40);
        EXPECT_EQ(page.read("document.querySelectorAll('.tjump-item').length").toInt(), blocks);
        // Each listed with its line.
        EXPECT_EQ(page.read("Array.from(document.querySelectorAll('.tjump-item'))"
                            ".filter((item) => !/\\d/.test(item.querySelector('.tjump-detail')?.textContent)).length")
                      .toInt(),
                  0);
        ASSERT_FALSE(page.run("document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}));"));
        if (!sideBySide) {
            EXPECT_EQ(strings(page.read(inlineRows)), expectedRows);
            EXPECT_EQ(strings(page.read("Array.from(document.querySelectorAll('.tdiff-hunk-header'))"
                                        ".map(h => h.textContent)")),
                      headers);
        }

        const QString whole = wholeDiffHtml(page, patch);
        EXPECT_FALSE(whole.isEmpty());
        EXPECT_EQ(staged, whole);
    }
}

// A long patch already parsed, shown in the other layout, is again shown a
// screen at a time and ends as the whole one in that layout.
TEST(ViewerPageDiff, ALongDiffShownInTheOtherLayoutIsStagedAndEndsAsTheWholeOne)
{
    QStringList expectedRows;
    QStringList headers;
    const QString patch = longPatch(expectedRows, headers);
    ViewerPageFixture page;
    ASSERT_TRUE(loadForLongPatch(page));
    ASSERT_TRUE(page.send(ViewerDiffBridge::layoutScript(ViewerDiffBridge::Layout::inlineLayout)));
    ASSERT_TRUE(page.send(ViewerDiffBridge::textScript(std::optional<QString>(patch))));
    ASSERT_FALSE(page.run(diffViewBuilt));

    const QJsonValue first =
        page.read("(() => { " + ViewerDiffBridge::layoutScript(ViewerDiffBridge::Layout::sideBySide) +
                  " return [!!document.querySelector('.tdiff-side-by-side[aria-busy]'),"
                  " document.querySelectorAll('.tdiff-side-by-side .tdiff-row').length]; })()");
    EXPECT_TRUE(first.toArray().at(0).toBool());
    EXPECT_GT(first.toArray().at(1).toInt(), 20);
    EXPECT_LT(first.toArray().at(1).toInt(), expectedRows.size() / 2);
    ASSERT_FALSE(page.run(diffViewBuilt));
    const QString staged = page.read("document.querySelector('.tdiff').outerHTML").toString();
    const QString whole = wholeDiffHtml(page, patch);
    EXPECT_FALSE(whole.isEmpty());
    EXPECT_EQ(staged, whole);
}

// A long patch hidden and shown again, in either layout, is made from what
// its first views wrote and shows what they showed, every change block
// listed; a patch with other text shows its own rows.
TEST(ViewerPageDiff, ALongDiffShownAgainShowsWhatItShowedFirst)
{
    QStringList expectedRows;
    QStringList headers;
    const QString patch = longPatch(expectedRows, headers);
    ViewerPageFixture page;
    ASSERT_TRUE(loadForLongPatch(page));
    ASSERT_TRUE(page.send(ViewerJumpBridge::jumpAvailabilityScript({QStringLiteral("changeBlock")})));
    const auto shown = [&](ViewerDiffBridge::Layout layout, const QString &text) {
        EXPECT_TRUE(page.send(ViewerDiffBridge::layoutScript(layout)));
        EXPECT_TRUE(page.send(ViewerDiffBridge::textScript(std::optional<QString>(text))));
        EXPECT_FALSE(page.run(diffViewBuilt));
        EXPECT_TRUE(page.send(ViewerJumpBridge::toggleBarModeScript(QStringLiteral("changeBlock"))));
        const int listed = page.read("document.querySelectorAll('.tjump-item').length").toInt();
        EXPECT_FALSE(page.run("document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}));"));
        const QString html = page.read("document.querySelector('.tdiff').outerHTML").toString();
        EXPECT_TRUE(page.send(ViewerDiffBridge::textScript(std::nullopt)));
        return std::pair{html, listed};
    };
    using L = ViewerDiffBridge::Layout;
    const auto inlineFirst = shown(L::inlineLayout, patch);
    const auto sideFirst = shown(L::sideBySide, patch);
    EXPECT_GT(inlineFirst.second, 40);
    EXPECT_EQ(sideFirst.second, inlineFirst.second);
    // Compared whole: a printed difference would be a view's megabyte.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const auto inlineAgain = shown(L::inlineLayout, patch);
        EXPECT_TRUE(inlineAgain.first == inlineFirst.first);
        EXPECT_EQ(inlineAgain.second, inlineFirst.second);
        const auto sideAgain = shown(L::sideBySide, patch);
        EXPECT_TRUE(sideAgain.first == sideFirst.first);
        EXPECT_EQ(sideAgain.second, sideFirst.second);
    }
    EXPECT_TRUE(wholeDiffHtml(page, patch) == sideFirst.first);

    QString other = patch;
    other.replace(QStringLiteral("plain line"), QStringLiteral("other line"));
    const auto otherShown = shown(L::sideBySide, other);
    EXPECT_TRUE(otherShown.first.contains(QStringLiteral("other line 2 with")));
    EXPECT_FALSE(otherShown.first.contains(QStringLiteral("plain line")));
    EXPECT_TRUE(otherShown.first == wholeDiffHtml(page, other));
}

// A long patch of several files, the long one first or last: once made it
// names each file and holds each file's rows in order, inline and side by
// side alike.
TEST(ViewerPageDiff, ALongPatchOfSeveralFilesEndsWithEveryFile)
{
    QStringList longRows;
    QStringList headers;
    const QString longFile = longPatch(longRows, headers);
    const QString shortFile =
        "diff --git a/notes.txt b/notes.txt\n--- a/notes.txt\n+++ b/notes.txt\n@@ -1,2 +1,2 @@\n-one\n+uno\n two\n";
    const QStringList shortRows{"-|1||one|", "+||1|uno|", " |2|2|two|"};
    const struct {
        const char *name;
        QString patch;
        QStringList files;
        QStringList rows;
    } cases[] = {
        {"long first", longFile + shortFile, {"long.txt", "notes.txt"}, longRows + shortRows},
        {"long last", shortFile + longFile, {"notes.txt", "long.txt"}, shortRows + longRows},
    };
    // The long file's side-by-side rows when its patch is shown alone.
    int sideBySideLongRows = 0;
    {
        ViewerPageFixture page;
        ASSERT_TRUE(page.load());
        ASSERT_TRUE(page.send(ViewerBridge::renderDocPathScript(QStringLiteral("/work/repo/long.txt"))));
        ASSERT_TRUE(page.send(ViewerBridge::viewModeScript(ViewerBridge::ViewMode::source)));
        ASSERT_TRUE(page.send(ViewerDiffBridge::layoutScript(ViewerDiffBridge::Layout::sideBySide)));
        sideBySideLongRows =
            page.read("(() => { window.tandroViewer.setDiffText(" + ViewerScript::jsonArgument(longFile) +
                      ", false); window.dispatchEvent(new Event('beforeprint'));"
                      " return document.querySelectorAll('.tdiff-row').length; })()")
                .toInt();
        ASSERT_GT(sideBySideLongRows, 1000);
    }
    for (const auto &c : cases) {
        for (const bool sideBySide : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (sideBySide ? ", side by side" : ", inline"));
            ViewerPageFixture page;
            ASSERT_TRUE(page.load());
            ASSERT_TRUE(page.send(ViewerBridge::renderDocPathScript(QStringLiteral("/work/repo/long.txt"))));
            ASSERT_TRUE(page.send(ViewerBridge::viewModeScript(ViewerBridge::ViewMode::source)));
            ASSERT_TRUE(page.send(ViewerDiffBridge::layoutScript(sideBySide ? ViewerDiffBridge::Layout::sideBySide
                                                                            : ViewerDiffBridge::Layout::inlineLayout)));
            ASSERT_TRUE(page.send(ViewerDiffBridge::textScript(c.patch)));
            ASSERT_FALSE(page.run("await new Promise((done) => (function look() { requestAnimationFrame(() => "
                                  "document.querySelector('.tdiff[aria-busy]') ? look() : done()); })());"));
            EXPECT_EQ(strings(page.read("Array.from(document.querySelectorAll('.tdiff-file-name'))"
                                        ".map(h => h.textContent)")),
                      c.files);
            if (!sideBySide) {
                EXPECT_EQ(strings(page.read(inlineRows)), c.rows);
            } else {
                // Each file's rows stand in their own file's section, as many
                // as the file's patch alone makes.
                const QString counts = page.read("Array.from(document.querySelectorAll('.tdiff-file')).map(s => "
                                                 "s.querySelectorAll('.tdiff-row').length).join(',')")
                                           .toString();
                const QString longCount = QString::number(sideBySideLongRows);
                EXPECT_EQ(counts, c.files.first() == "long.txt" ? longCount + ",2" : "2," + longCount);
            }
        }
    }
}

// The numbers drawn are the lines' numbers, counted from each hunk's start in
// the order of the rows, whatever part of a long patch a row stands in:
// what the page's styles count is what this test counts, and the view drawn
// with the test's numbers written in the number cells looks exactly like the
// view the page drew, at the start of a part and at a later hunk.
TEST(ViewerPageDiff, LineNumbersCountOnFromEachHunkAcrossTheParts)
{
    QStringList expectedRows;
    QStringList headers;
    const QString patch = longPatch(expectedRows, headers);
    // Each number cell's number by the rows' order: a hunk header starts both
    // counts, a cell beside a line counts it; a cell beside none draws none.
    // Answers the first cells whose drawn number is not that one, each as
    // "row:side:drawn!=counted".
    const QString countedHere = "(() => {" + drawnNumbers + R"JS(
      let old = 0, next = 0;
      const wrong = [];
      for (const row of document.querySelectorAll('.tdiff tr')) {
        if (row.classList.contains('tdiff-hunk')) {
          const start = /^@@ -(\d+)(?:,\d+)? \+(\d+)/.exec(row.textContent);
          old = Number(start[1]) - 1;
          next = Number(start[2]) - 1;
          continue;
        }
        const sideBySide = row.cells.length === 4;
        const cells = sideBySide ? [row.cells[0], row.cells[2]] : [row.cells[0], row.cells[1]];
        const lines = sideBySide
          ? [row.cells[1], row.cells[3]].map((cell) => !cell.classList.contains('tdiff-empty'))
          : [!row.classList.contains('tdiff-add'), !row.classList.contains('tdiff-del')];
        const numbers = [lines[0] ? String(++old) : '', lines[1] ? String(++next) : ''];
        cells.forEach((cell, i) => {
          if (numbers[i]) cell.dataset.counted = numbers[i];
          if (drawn(cell) !== numbers[i]) wrong.push(`${row.sectionRowIndex}:${i}:${drawn(cell)}!=${numbers[i]}`);
        });
      }
      return wrong.slice(0, 10).join(' ');
    })())JS";
    const QString countedStyle = QStringLiteral(
        "const style = document.createElement('style'); style.id = 'counted';"
        " style.textContent = '.tdiff-row > td[data-counted]::before { content: attr(data-counted) !important; }';"
        " document.head.appendChild(style);");
    for (const bool sideBySide : {false, true}) {
        SCOPED_TRACE(sideBySide ? "side by side" : "inline");
        ViewerPageFixture page;
        ASSERT_TRUE(loadForLongPatch(page));
        ASSERT_TRUE(page.send(ViewerDiffBridge::layoutScript(sideBySide ? ViewerDiffBridge::Layout::sideBySide
                                                                        : ViewerDiffBridge::Layout::inlineLayout)));
        ASSERT_TRUE(page.send(ViewerDiffBridge::textScript(std::optional<QString>(patch))));
        ASSERT_FALSE(page.run(diffViewBuilt));
        ASSERT_GT(page.read("document.querySelectorAll('.tdiff-part').length").toInt(), 4);
        EXPECT_EQ(page.read(countedHere).toString().toStdString(), "");

        // A part's first rows below the last of the part before it, a later
        // part's, the second hunk's.
        for (const char *where :
             {"document.querySelectorAll('.tdiff-part')[0]", "document.querySelectorAll('.tdiff-part')[3]",
              "Array.from(document.querySelectorAll('.tdiff-hunk')).pop()"}) {
            SCOPED_TRACE(where);
            ASSERT_FALSE(page.run(QStringLiteral("%1.scrollIntoView({block: 'center'});").arg(QLatin1String(where))));
            const QImage drawnShot = page.grab();
            ASSERT_FALSE(page.run(countedStyle));
            const QImage countedShot = page.grab();
            ASSERT_FALSE(page.run("document.getElementById('counted').remove();"));
            EXPECT_FALSE(drawnShot.isNull());
            EXPECT_TRUE(drawnShot == countedShot);
            if (drawnShot != countedShot) {
                drawnShot.save(QStringLiteral("/tmp/tandro-diff-numbers-drawn.png"));
                countedShot.save(QStringLiteral("/tmp/tandro-diff-numbers-counted.png"));
            }
        }
    }
}

// A diff asked for and not shown (its patch too large) is said over the
// document, which stays in view; the next diff or none takes the note away.
TEST(ViewerPageDiff, ADiffNotShownIsSaidOverTheDocument)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    PageDocument document = calcDiff(false);
    document.diffText.reset();
    ASSERT_TRUE(page.show(document));
    ASSERT_TRUE(page.send(ViewerDiffBridge::textScript(std::nullopt, false, QStringLiteral("Too large to show."))));
    EXPECT_EQ(page.read("document.querySelector('.tdiff-status')?.textContent").toString(), "Too large to show.");
    EXPECT_FALSE(page.read("document.getElementById('tandro-document').hidden").toBool());
    EXPECT_TRUE(page.read("!!document.querySelector('#tandro-document .tandro-line')").toBool());
    EXPECT_TRUE(page.read("!document.querySelector('.tdiff')").toBool());

    ASSERT_TRUE(page.show(calcDiff(false)));
    EXPECT_TRUE(page.read("!document.querySelector('.tdiff-status')").toBool());
    ASSERT_TRUE(page.send(ViewerDiffBridge::textScript(std::nullopt, false, QStringLiteral("Too large to show."))));
    ASSERT_TRUE(page.send(ViewerDiffBridge::textScript(std::nullopt)));
    EXPECT_TRUE(page.read("!document.querySelector('.tdiff-status')").toBool());
}
