// The find bar in the real page: the three switches, invalid expressions,
// counts, next and previous, appended text, and the options report.
#include "tests/TandroKit/Page/ViewerPageFixture.h"

#include "TandroKit/Foundation/Strings.h"
#include "TandroKit/Page/ViewerBridge.h"
#include "TandroKit/Page/ViewerFindBridge.h"
#include "TandroKit/Page/ViewerJumpBridge.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariantMap>

#include <gtest/gtest.h>

using namespace tandro;
using namespace tandro::test;

namespace {

// Types `query` into the open find bar after setting the three switches
// through their buttons, as a reader would.
QString typeQuery(const QString &query, bool caseSensitive, bool wholeWord, bool useRegex)
{
    // JavaScript needs the words true and false, so the switches are spelled out as text for the
    // object literal below.
    const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    // The query goes into the script as a one-element JSON array, since a QJsonDocument holds an
    // array or an object at its top, and the script takes item [0]. JSON also does the escaping:
    // a\w+a arrives as ["a\\w+a"], which JavaScript reads back as the same five characters.
    const QString literal = QString::fromUtf8(QJsonDocument(QJsonArray{query}).toJson(QJsonDocument::Compact));
    // The script is a function body for run(): it awaits, and its const names would clash if
    // repeated in one global scope. The bar must be open already, or querySelector gives null and
    // the script fails. A switch is clicked only when its aria-pressed differs from the wanted
    // state, so the state left by an earlier query doesn't matter. Setting input.value fires no
    // event by itself, hence the dispatched one.
    return QStringLiteral("const bar = document.querySelector('.tbar-search');") +
           QStringLiteral("const wanted = {caseSensitive: ") + flag(caseSensitive) + QStringLiteral(", wholeWord: ") +
           flag(wholeWord) + QStringLiteral(", useRegex: ") + flag(useRegex) +
           QStringLiteral("};"
                          "for (const key of Object.keys(wanted)) {"
                          "  const button = bar.querySelector('.tfind-' + key);"
                          "  if ((button.getAttribute('aria-pressed') === 'true') !== wanted[key]) button.click();"
                          "}"
                          "const input = bar.querySelector('.tfind-input');"
                          "input.value = ") +
           literal +
           QStringLiteral("[0]; input.dispatchEvent(new Event('input'));"
                          // A regular expression is matched in a worker: wait for its answer.
                          "while (bar.classList.contains('tfind-busy'))"
                          "  await new Promise((resolve) => setTimeout(resolve, 10));");
}

// Both constants are expressions, not statements, because read() puts them inside parentheses.
// With the bar closed there is no status element, so this one fails in the page and read() gives
// Undefined.
const char *status = "document.querySelector('.tfind-status').textContent";
// Counts mark elements, not matches: a match that crosses formatting is drawn in several pieces
// and adds one for each.
const char *markCount = "document.querySelectorAll('#tandro-document mark.tfind-match').length";

// Builds a plain text document for show(). It stays untruncated unless the test sets that itself.
PageDocument code(const QString &text)
{
    PageDocument document;
    document.content = text;
    document.type = QStringLiteral("code");
    document.lang = QStringLiteral("plaintext");
    document.path = QStringLiteral("/work/notes.txt");
    return document;
}

} // namespace

// The cases share one page and one open bar. Each query sets the three switches anew, so the order
// of the cases carries no meaning.
TEST(ViewerPageFind, SwitchesCountsAndInvalidExpressions)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    // Ignoring case, "alpha" occurs five times here: alone, as Alpha, inside alphabet, inside
    // alpha_x and as ALPHA. The hyphen keeps al-ha out of that count until a dot in an expression
    // matches it, which makes six.
    ASSERT_TRUE(page.show(code(QStringLiteral("alpha Alpha alphabet\nbeta al-ha\nalpha_x ALPHA.\n"))));
    ASSERT_TRUE(page.send(ViewerJumpBridge::toggleBarModeScript(QStringLiteral("search"))));

    // Looked up by key with localized(), so the expectation follows the wording of the string
    // table.
    const QString noMatches = localized("viewer.find.noMatches");
    struct Case {
        const char *query;
        bool caseSensitive, wholeWord, useRegex;
        int count;
        QString status;
    };
    // "ALPHA." is found once as plain text because the document ends its second row of capitals
    // with a real dot, while "al.ha" finds none without the expression switch.
    const Case cases[] = {
        {"alpha", false, false, false, 5, "1 of 5"},
        {"Alpha", true, false, false, 1, "1 of 1"},
        {"alpha", false, true, false, 3, "1 of 3"},   // not in "alphabet" nor "alpha_x"
        {"al.ha", false, false, true, 6, "1 of 6"},   // "al-ha" too
        {"al.ha", false, false, false, 0, noMatches}, // the dot is a dot
        {"ALPHA.", true, false, false, 1, "1 of 1"},
        {"a\\w+a", false, true, true, 3, "1 of 3"}, // alpha, Alpha, ALPHA: whole words only
        {"zzz", false, false, false, 0, noMatches},
    };
    for (const Case &c : cases) {
        // Names the query in a failure message, since the assertions in the loop share the same
        // lines.
        SCOPED_TRACE(c.query);
        // run() returns the page's error, if any, so an empty optional, which tests as false,
        // means the script went through.
        ASSERT_FALSE(page.run(typeQuery(QString::fromUtf8(c.query), c.caseSensitive, c.wholeWord, c.useRegex)));
        EXPECT_EQ(page.read(status).toString(), c.status);
        // A match in these plain rows is drawn as one piece, so the number of marks equals the
        // number in the status.
        EXPECT_EQ(page.read(markCount).toInt(), c.count);
    }

    // An invalid expression is shown as such; nothing throws and nothing is marked.
    ASSERT_FALSE(page.run(typeQuery(QStringLiteral("(alpha"), false, false, true)));
    // The group in "(alpha" is never closed, so the expression cannot be compiled. The status must
    // tell this apart from a valid query without matches.
    EXPECT_EQ(page.read(status).toString(), localized("viewer.find.invalidRegex"));
    EXPECT_TRUE(page.read("document.querySelector('.tbar-search').classList.contains('tfind-invalid')").toBool());
    EXPECT_EQ(page.read(markCount).toInt(), 0);
    // The document's text is untouched by all of it.
    EXPECT_EQ(page.read("document.querySelector('.tandro-line[data-line=\"3\"] .tandro-lc').textContent").toString(),
              "alpha_x ALPHA.");
}

// Works on three matches of "two", one on each line, and follows the current one through the
// status text.
TEST(ViewerPageFind, NextAndPreviousWrapAndHostCommandsReachTheBar)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    ASSERT_TRUE(page.show(code(QStringLiteral("one two\ntwo three\nthree two\n"))));
    ASSERT_TRUE(page.send(ViewerJumpBridge::toggleBarModeScript(QStringLiteral("search"))));
    ASSERT_FALSE(page.run(typeQuery(QStringLiteral("two"), false, false, false)));

    // The list starts with the status right after typing, when the first match is already the
    // current one.
    QStringList seen{page.read(status).toString()};
    // From 1 of 3, two steps forward reach 3, the third wraps to 1, and the step back wraps to 3
    // again. Both ends are thus crossed, once in each direction.
    for (const QString &script : {ViewerFindBridge::findNextScript(), ViewerFindBridge::findNextScript(),
                                  ViewerFindBridge::findNextScript(), ViewerFindBridge::findPrevScript()}) {
        // send() returns only when the page has run the script, so the status read next belongs to
        // this step.
        ASSERT_TRUE(page.send(script));
        seen << page.read(status).toString();
    }
    EXPECT_EQ(seen, (QStringList{"1 of 3", "2 of 3", "3 of 3", "1 of 3", "3 of 3"}));
    // The current match is the one marked as current, on the third line.
    EXPECT_EQ(page.read("document.querySelector('mark.tfind-current').closest('.tandro-line').dataset.line").toString(),
              "3");

    // Closing clears the marks; find next reopens the bar on the same query.
    ASSERT_TRUE(page.send(ViewerJumpBridge::toggleBarModeScript(QStringLiteral("search"))));
    EXPECT_EQ(page.read(markCount).toInt(), 0);
    // No bar is open at this point, so the command has to open one, restore the query and mark the
    // matches again.
    ASSERT_TRUE(page.send(ViewerFindBridge::findNextScript()));
    // The ?. turns a missing bar into null instead of a script error, and the comparison then
    // fails on an empty string.
    EXPECT_EQ(page.read("document.querySelector('.tfind-input')?.value").toString(), "two");
    EXPECT_EQ(page.read(markCount).toInt(), 3);
}

// A match the find bar would cover is revealed below it, in a small view
// where the bar spans most of the width: one already on screen under the
// bar is brought out as one off screen is.
TEST(ViewerPageFind, RevealedMatchIsClearOfTheBar)
{
    // The empty first argument adds no start-up scripts; the size is what this test needs, since a
    // narrow view leaves little room beside the bar.
    ViewerPageFixture page({}, QSize(400, 300));
    ASSERT_TRUE(page.load());
    QString text;
    // One line in ten holds the word, so match n is on line n * 10 and the 200 lines give 20
    // matches.
    for (int line = 1; line <= 200; ++line)
        text += line % 10 ? QStringLiteral("line %1 of the text\n").arg(line)
                          : QStringLiteral("line %1 holds the needle\n").arg(line);
    ASSERT_TRUE(page.show(code(text)));
    ASSERT_TRUE(page.send(ViewerJumpBridge::toggleBarModeScript(QStringLiteral("search"))));
    ASSERT_FALSE(page.run(typeQuery(QStringLiteral("needle"), false, false, false)));
    // True when the two rectangles don't overlap: the mark lies wholly below, above, right or left
    // of the bar, and touching edges count as clear. It is wrapped in a function called on the
    // spot because read() takes a single expression.
    const QString clear = QStringLiteral(
        "(() => { const bar = document.querySelector('.tbar').getBoundingClientRect();"
        " const mark = document.querySelector('mark.tfind-current').getBoundingClientRect();"
        " return mark.top >= bar.bottom || mark.bottom <= bar.top || mark.left >= bar.right || mark.right <= bar.left;"
        " })()");
    for (int step = 0; step < 4; ++step) {
        // The next match's line is put under the bar, then find next.
        const int current = page.read(status).toString().section(' ', 0, 0).toInt();
        // The number is the first word of the status, 1 in "1 of 20". Any text that doesn't start
        // with a number converts to 0, so this stops the test before a wrong line is worked out.
        ASSERT_GT(current, 0);
        ASSERT_FALSE(page.run(QStringLiteral("const row = document.querySelector('.tandro-line[data-line=\"%1\"]');"
                                             " window.scrollBy(0, row.getBoundingClientRect().top - 20);"
                                             " await new Promise((r) => requestAnimationFrame(r));")
                                  .arg((current % 20 + 1) * 10)));
        ASSERT_TRUE(page.send(ViewerFindBridge::findNextScript()));
        EXPECT_EQ(
            page.read("document.querySelector('mark.tfind-current').closest('.tandro-line').dataset.line").toString(),
            QString::number((current % 20 + 1) * 10));
        // Checked after the line number above, so a mark that is clear of the bar but on the wrong
        // row doesn't pass for a good one.
        EXPECT_TRUE(page.read(clear).toBool()) << "step " << step;
    }
    // Closed, the bar leaves no room behind.
    ASSERT_TRUE(page.send(ViewerJumpBridge::toggleBarModeScript(QStringLiteral("search"))));
    // "auto" is the initial value in CSS, so it shows that no scroll padding is left on the root
    // element.
    EXPECT_EQ(page.read("getComputedStyle(document.documentElement).scrollPaddingTop").toString(), "auto");
}

// The search is already running when the text grows, so the page has to extend its results without
// a new query.
TEST(ViewerPageFind, MatchesInAppendedTextAreCountedAndMarked)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    PageDocument document = code(QStringLiteral("first omega\nsecond line\n"));
    // show() passes both values to the page ahead of the render: the text is partial, with two
    // lines so far.
    document.truncated = true;
    document.lineCount = 2;
    ASSERT_TRUE(page.show(document));
    ASSERT_TRUE(page.send(ViewerJumpBridge::toggleBarModeScript(QStringLiteral("search"))));
    ASSERT_FALSE(page.run(typeQuery(QStringLiteral("omega"), false, false, false)));
    ASSERT_EQ(page.read(status).toString(), "1 of 1");

    ASSERT_TRUE(page.send(
        *ViewerBridge::appendChunkScript(QStringLiteral("third omega\nfourth OMEGA\n"), QStringLiteral("code"))));
    // send() waits for the append script alone. The pause gives the page time to update the search
    // after it.
    page.settle(100);
    // The total grows from 1 to 3, OMEGA included as case is ignored, while the current match
    // stays the first.
    EXPECT_EQ(page.read(status).toString(), "1 of 3");
    EXPECT_EQ(page.read(markCount).toInt(), 3);
    EXPECT_EQ(page.read("Array.from(document.querySelectorAll('mark.tfind-match')).map(m => "
                        "m.closest('.tandro-line').dataset.line)")
                  .toArray()
                  .toVariantList(),
              (QVariantList{"1", "3", "4"}));
}

// Matches are marked on the rows they are in: in every block of a long
// file, on appended lines, and in a row that continues a line grown past the
// merge limit (a row of its own in the last block).
TEST(ViewerPageFind, MatchesAreMarkedOnTheirOwnRows)
{
    QString lines;
    for (int i = 1; i <= 1200; ++i)
        lines += (i == 1 || i == 499 || i == 500 || i == 501 || i == 1200 ? QStringLiteral("line %1 needle\n")
                                                                          : QStringLiteral("line %1\n"))
                     .arg(i);
    // In "continued row" neither text has a line break, so the chunk carries on the first line:
    // 307,200 characters plus 9 plus 102,400 make 409,609. The expected "#1" is an index from
    // zero, the second row in the page.
    const struct {
        const char *name;
        QString content;
        QStringList appends;
        QString rows; // the data-line of each marked row, or its row index when
                      // unnumbered
    } cases[] = {
        {"blocks", lines, {}, QStringLiteral("1,499,500,501,1200")},
        {"appended lines",
         QStringLiteral("one\ntwo needle\n"),
         {QStringLiteral("three\nfour needle\n")},
         QStringLiteral("2,4")},
        {"continued row",
         QString(300 * 1024, QLatin1Char('a')),
         {QStringLiteral("b needle ") + QString(100 * 1024, QLatin1Char('b'))},
         QStringLiteral("#1")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a page of its own, so rows and an open bar from the case before cannot
        // affect the row indexes.
        ViewerPageFixture page;
        ASSERT_TRUE(page.load());
        PageDocument document = code(c.content);
        // Only a document that still gets chunks is announced as truncated.
        document.truncated = !c.appends.isEmpty();
        ASSERT_TRUE(page.show(document));
        for (const QString &chunk : c.appends)
            ASSERT_TRUE(page.send(*ViewerBridge::appendChunkScript(chunk, QStringLiteral("code"))));
        // Here the chunks are in place before the bar opens, unlike the test above, where the
        // search comes first.
        page.settle(100);
        ASSERT_TRUE(page.send(ViewerJumpBridge::toggleBarModeScript(QStringLiteral("search"))));
        ASSERT_FALSE(page.run(typeQuery(QStringLiteral("needle"), false, false, false)));
        page.settle(100);
        // The word occurs once in each listed row, so the number of matches is the number of
        // commas plus one: four commas give 5, and "#1" gives 1.
        const int expected = int(c.rows.count(QLatin1Char(',')) + 1);
        EXPECT_EQ(page.read(status).toString(), QStringLiteral("1 of %1").arg(expected));
        // A row whose .tandro-ln has an empty or missing data-ln is reported by its index with a
        // leading #, so it can't be mistaken for a line number.
        EXPECT_EQ(page.read("Array.from(document.querySelectorAll('mark.tfind-"
                            "match'), (m) => {"
                            "  const row = m.closest('.tandro-line');"
                            "  return row.querySelector('.tandro-ln').dataset.ln ? "
                            "row.dataset.line"
                            "    : '#' + "
                            "Array.from(document.querySelectorAll('.tandro-line'))."
                            "indexOf(row);"
                            "}).join(',')")
                      .toString(),
                  c.rows);
    }
}

// Checks how rendered text is joined for searching: inline elements run together, separate blocks
// don't.
TEST(ViewerPageFind, RenderedTextIsSearchedAcrossFormattingButNotAcrossBlocks)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    PageDocument document;
    document.content = QStringLiteral("Some **bold** text here.\n\nParagraph end\n\nstart of next.\n");
    document.type = QStringLiteral("md");
    document.path = QStringLiteral("/work/readme.md");
    ASSERT_TRUE(page.show(document));
    ASSERT_TRUE(page.send(ViewerJumpBridge::toggleBarModeScript(QStringLiteral("search"))));

    // The match starts inside the bold element and ends in the plain text after it, so it counts
    // once although it needs two marks.
    ASSERT_FALSE(page.run(typeQuery(QStringLiteral("bold text"), false, false, false)));
    EXPECT_EQ(page.read(status).toString(), "1 of 1");
    EXPECT_EQ(page.read(markCount).toInt(), 2); // one piece in <strong>, one after it
    // "end" closes one paragraph and "start" opens the next; this would match if their texts were
    // joined with nothing between.
    ASSERT_FALSE(page.run(typeQuery(QStringLiteral("endstart"), false, false, false)));
    EXPECT_EQ(page.read(status).toString(), localized("viewer.find.noMatches"));
    // The end of a block must also count as the end of a word, or the whole word search would miss
    // this one.
    ASSERT_FALSE(page.run(typeQuery(QStringLiteral("end"), false, true, false)));
    EXPECT_EQ(page.read(status).toString(), "1 of 1");
}

TEST(ViewerPageFind, OptionsStartFromTheHostAndChangesAreReported)
{
    // The fixture adds default find options first and this script after them, so the test also
    // relies on the later one winning.
    ViewerPageFixture page(
        {ViewerFindBridge::initialFindOptionsScript({.caseSensitive = false, .wholeWord = true, .useRegex = false})});
    ASSERT_TRUE(page.load());
    ASSERT_TRUE(page.show(code(QStringLiteral("find me\n"))));
    ASSERT_TRUE(page.send(ViewerJumpBridge::toggleBarModeScript(QStringLiteral("search"))));
    // aria-pressed is an attribute, so the states come back as the strings "true" and "false", not
    // as booleans.
    EXPECT_EQ(page.read("['caseSensitive','wholeWord','useRegex'].map(k => document.querySelector('.tfind-' + "
                        "k).getAttribute('aria-pressed'))")
                  .toArray()
                  .toVariantList(),
              (QVariantList{"false", "true", "false"}));
    // Applying the host's own options must not be reported back to it as a change.
    EXPECT_EQ(page.messageCount(QStringLiteral("findOptionsChanged")), 0);

    ASSERT_FALSE(page.run(
        "document.querySelector('.tfind-useRegex').click(); document.querySelector('.tfind-caseSensitive').click();"));
    // Messages reach the host asynchronously, so the count is waited for. Two clicks give two
    // messages.
    ASSERT_TRUE(waitUntil([&] { return page.messageCount(QStringLiteral("findOptionsChanged")) == 2; }));
    const auto messages = page.messages();
    QVariantMap last;
    // Other kinds of message may be recorded as well, so the loop keeps the last one with this
    // name.
    for (const auto &message : messages) {
        if (message.first == QLatin1String("findOptionsChanged"))
            last = message.second.toMap();
    }
    // A report carries the full set of options: wholeWord is there and still true although its
    // button was not clicked.
    EXPECT_EQ(last, (QVariantMap{{"caseSensitive", true}, {"wholeWord", true}, {"useRegex", true}}));

    // The three switches are on by now, so typeQuery clicks none of them and only enters the text.
    ASSERT_FALSE(page.run(typeQuery(QStringLiteral("me"), true, true, true)));
    page.grab().save(QStringLiteral("/tmp/tandro-find-bar.png"));
}

// A regular expression that backtracks without end is stopped with a message
// in the bar; the page stays responsive and the next search works.
TEST(ViewerPageFind, CatastrophicExpressionIsStoppedWithAMessage)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    // The expression used below needs the run of a's to reach the end, but a "b" follows it.
    // Before giving up, a backtracking engine tries each way to split the run between the inner
    // and outer +: 3 letters have 4 ways (3, 2+1, 1+2, 1+1+1), and one more letter doubles the
    // number.
    ASSERT_TRUE(page.show(code(QString(40000, QLatin1Char('a')) + QStringLiteral("b\nsecond line\n"))));
    ASSERT_TRUE(page.send(ViewerJumpBridge::toggleBarModeScript(QStringLiteral("search"))));

    // While the expression runs, the page still answers at once.
    ASSERT_FALSE(page.run(QStringLiteral("const input = document.querySelector('.tfind-input');"
                                         "document.querySelector('.tfind-useRegex').click();"
                                         "input.value = '(a+)+$'; input.dispatchEvent(new Event('input'));")));
    // The script above returns without waiting, which typeQuery would not do, so the bar can still
    // be seen busy here.
    EXPECT_TRUE(page.read("document.querySelector('.tbar-search').classList.contains('tfind-busy')").toBool());
    // The wait runs inside the page, on its own timers, until the busy class is gone.
    ASSERT_FALSE(
        page.run(QStringLiteral("while (document.querySelector('.tbar-search').classList.contains('tfind-busy'))"
                                "  await new Promise((resolve) => setTimeout(resolve, 10));")));
    EXPECT_EQ(page.read(status).toString(), localized("viewer.find.searchStopped"));
    // A stopped search shares the look of an invalid expression; the status text is what tells
    // them apart.
    EXPECT_TRUE(page.read("document.querySelector('.tbar-search').classList.contains('tfind-invalid')").toBool());
    EXPECT_EQ(page.read(markCount).toInt(), 0);

    // The expression switch is still on, so only the query changes. The one match, "second", shows
    // that searching works again after the stop.
    ASSERT_FALSE(page.run(typeQuery(QStringLiteral("sec\\w+"), false, false, true)));
    EXPECT_EQ(page.read(status).toString(), "1 of 1");
    EXPECT_EQ(page.read(markCount).toInt(), 1);
}
