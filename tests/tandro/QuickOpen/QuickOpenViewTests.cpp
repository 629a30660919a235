/*
 * Checks quick open from the outside in three layers: the panel's geometry and the row text
 * through static functions that need no view, then a whole view with its model over a fake
 * environment. Each view test fills a shared state object first, builds the view on it, and then
 * delivers candidates or types into the field. What comes back is read from the model, the list
 * and the notice. Results that arrive through the event loop are waited for, while a step checked
 * without a wait must take effect within the call itself.
 */
#include "tandro/QuickOpen/QuickOpenPanelController.h"
#include "tandro/QuickOpen/QuickOpenRowDelegate.h"
#include "tandro/QuickOpen/QuickOpenView.h"

#include "TandroKit/Foundation/FileNameCoding.h"
#include "TandroKit/Foundation/Strings.h"
#include "tests/tandro/QuickOpen/FakeQuickOpenEnvironment.h"

#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tandro {
namespace {

using test::FakeQuickOpenEnvironment;
using test::FakeQuickOpenState;

TEST(QuickOpenPlacement, CentredWithItsTop22PercentDownAndShrunkToASmallWindow)
{
    // The margin is 16 on every side. For 800 by 300 the top is 0.22 * 300 = 66, so 300 - 66 - 16
    // = 218 of the wanted 400 stay in height. For 500 by 400 the width becomes 500 - 32 = 468. For
    // 20 by 20 both sizes stop at 0 instead of going negative, and the top 4.4 is cut to 4.
    struct Case {
        QSize anchor;
        QSize content;
        QRect expected;
    };
    const QList<Case> cases{
        {{1200, 800}, {640, 200}, {280, 176, 640, 200}},
        {{500, 400}, {640, 200}, {16, 88, 468, 200}}, // narrower than the panel
        {{800, 300}, {640, 400}, {80, 66, 640, 218}}, // lower than the panel
        {{20, 20}, {640, 200}, {10, 4, 0, 0}},        // nothing fits
    };
    for (const Case &c : cases)
        EXPECT_EQ(QuickOpenPanelController::placement(c.anchor, c.content), c.expected) << c.anchor.width();
    // The list gets what is left below the top offset, the margin and the 60 taken by the rest of
    // the panel, capped at 360. An anchor of 400 leaves 236; one of 80 would leave 80 - 17 - 16 -
    // 60 = -13, which must come out as 0.
    EXPECT_EQ(QuickOpenPanelController::listHeightLimit(2000, 60), 360);
    EXPECT_EQ(QuickOpenPanelController::listHeightLimit(400, 60), 400 - 88 - 16 - 60);
    EXPECT_EQ(QuickOpenPanelController::listHeightLimit(80, 60), 0);
}

TEST(QuickOpenRows, ALongPathIsCutAtItsHeadAndItsHighlightsFollow)
{
    const QFontMetrics metrics(QFont{});
    const QString path = QStringLiteral("very/long/folder/names/that/go/on/and/on/until/the/file.md");
    // The width is measured with the same metrics the function receives, so the test does not
    // depend on the font. The 2 spare pixels keep the text from failing to fit by a rounding.
    const int width = metrics.horizontalAdvance(QStringLiteral("…the/file.md")) + 2;
    const QList<int> positions{0, int(path.size()) - 7, int(path.size()) - 1}; // "v", "f" of file, "d"
    const auto [shown, moved] = QuickOpenRowDelegate::elideHead(path, positions, metrics, width);
    ASSERT_TRUE(shown.startsWith(QChar(0x2026))) << shown.toStdString();
    ASSERT_TRUE(shown.endsWith("file.md"));
    // Highlights are re-based from the end, since the tail is what survives: "file.md" has 7
    // characters, so its "f" stays 7 from the end in both strings. Position 0 was cut away and
    // must be dropped, not moved onto the ellipsis.
    EXPECT_EQ(moved, (QList<int>{int(shown.size()) - 7, int(shown.size()) - 1}));

    // With room to spare, text and positions come back untouched.
    const auto [whole, same] = QuickOpenRowDelegate::elideHead("a/b.md", {2}, metrics, 1000);
    EXPECT_EQ(whole, "a/b.md");
    EXPECT_EQ(same, QList<int>{2});
}

// A tracked name that is not UTF-8 (its bytes kept as lone surrogates) or
// holds a control character shows escaped, and a match on such a character
// emphasises its whole escape.
TEST(QuickOpenRows, NamesShowEscapedWithTheirHighlights)
{
    // Positions count whole code points, not UTF-16 units: in the last case the emoji is a
    // surrogate pair yet takes only position 0, and position 1 is the undecodable byte, whose
    // four-character escape fills 1 to 4. Positions behind an escape shift by its length less one:
    // the "m" at 7 moves to 10 behind "\xE9", and the "b" at 2 moves to 9 behind the eight
    // characters of "<U+000A>".
    struct Case {
        QString text;
        QList<int> positions;
        QString shown;
        QList<int> moved;
    };
    const QString notUtf8 = decodeFileName("d/caf\xe9.md");
    const Case cases[] = {
        {"plain/a.md", {0, 6}, "plain/a.md", {0, 6}},
        {notUtf8, {2, 5, 6}, "d/caf\\xE9.md", {2, 5, 6, 7, 8, 9}},
        {notUtf8, {0, 7}, "d/caf\\xE9.md", {0, 10}},
        {QString("a\nb.md"), {2}, "a<U+000A>b.md", {9}},
        {QString::fromUtf8("\xf0\x9f\x93\x84") + decodeFileName("\xff"),
         {0, 1},
         QString::fromUtf8("\xf0\x9f\x93\x84") + "\\xFF",
         {0, 1, 2, 3, 4}},
    };
    for (const Case &c : cases) {
        const auto [shown, moved] = QuickOpenRowDelegate::shownName(c.text, c.positions);
        EXPECT_EQ(shown, c.shown) << c.shown.toStdString();
        EXPECT_EQ(moved, c.moved) << c.shown.toStdString();
    }
}

// Holds the state that the fake environment shares with the test, so a test can still steer the
// environment after the view has taken ownership of it.
class QuickOpenViewTest : public ::testing::Test {
protected:
    // Builds the view over the current state and gives it its preferred size, since nothing here
    // lays it out. Tests set the current file before calling this.
    QuickOpenView &make()
    {
        view = std::make_unique<QuickOpenView>(
            std::make_unique<QuickOpenModel>(std::make_unique<FakeQuickOpenEnvironment>(state)));
        view->resize(view->sizeHint());
        return *view;
    }
    // Makes count files under "/r/src"; mid(3) drops "/r/", so file 0 is named "src/file0.md"
    // relative to the root. The truncated flag is passed on as given and cuts nothing from the
    // list.
    static QuickOpenCandidateSet set(int count, bool truncated)
    {
        QList<QuickOpenCandidate> list;
        for (int i = 0; i < count; ++i) {
            const QString path = QStringLiteral("/r/src/file%1.md").arg(i);
            list.append({path, path.mid(3), QuickOpenCandidate::Source::other, path});
        }
        return QuickOpenCandidateSet(list, truncated);
    }

    std::shared_ptr<FakeQuickOpenState> state = std::make_shared<FakeQuickOpenState>();
    std::unique_ptr<QuickOpenView> view;
};

TEST_F(QuickOpenViewTest, NoticesSayWhatIsGoingOn)
{
    state->currentFile = "/r/x.md";
    QuickOpenView &panel = make();
    EXPECT_EQ(panel.noticeText(), localized("quickOpen.loading"));
    EXPECT_FALSE(panel.list()->isVisibleTo(&panel));
    // Until this delivery the model is loading, which is why the list is hidden above. The set is
    // flagged as truncated so that its notice appears along with the rows.
    state->deliver(set(30, true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.model().isLoading(); }, 2000));
    EXPECT_TRUE(panel.list()->isVisibleTo(&panel));
    EXPECT_EQ(panel.noticeText(), localized("quickOpen.truncated"));
    EXPECT_LE(panel.list()->height(), QuickOpenView::maximumListHeight);

    QTest::keyClicks(panel.field(), "zzz");
    EXPECT_EQ(panel.noticeText(), localized("quickOpen.noMatches"));
    // Without the clear, the path would be appended to "zzz" and would not begin with "./".
    panel.field()->clear();
    QTest::keyClicks(panel.field(), "./nowhere/");
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.model().pathListingFailed(); }, 2000));
    EXPECT_EQ(panel.noticeText(), localized("folder.enumerationFailed"));
    // Guards the comparisons above: were a lookup to hand back the bare key, both sides would
    // match without any text existing.
    EXPECT_NE(localized("quickOpen.loading"), "quickOpen.loading") << "the texts are in the tables";
}

TEST_F(QuickOpenViewTest, TheFieldsKeysDriveTheModel)
{
    state->currentFile = "/r/x.md";
    state->folders.insert("/r", QStringList{"/r/Alpha.md", "/r/alpine.md"});
    QuickOpenView &panel = make();
    state->deliver(set(5, false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.model().candidates().size() == 5; }, 2000));
    QSignalSpy dismissed(&panel, &QuickOpenView::dismissRequested);
    QSignalSpy chosen(&panel.model(), &QuickOpenModel::fileChosen);

    // The selection starts at row 0, so it goes 1, 2 and back to 1.
    QTest::keyClick(panel.field(), Qt::Key_Down);
    QTest::keyClick(panel.field(), Qt::Key_Down);
    QTest::keyClick(panel.field(), Qt::Key_Up);
    EXPECT_EQ(panel.model().selectedIndex(), 1);
    QTest::keyClick(panel.field(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.count() == 1; }, 2000));
    EXPECT_EQ(chosen[0][0].toString(), panel.model().candidates()[1].url);

    QTest::keyClicks(panel.field(), "./al");
    // Matching ignores case, so both files in "/r" remain. Tab then extends the text to their
    // common start, "Alp", in the spelling of "Alpha.md", and stops where "h" and "i" differ.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.model().candidates().size() == 2; }, 2000));
    QTest::keyClick(panel.field(), Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.field()->text() == "./Alp"; }, 2000));
    QTest::keyClick(panel.field(), Qt::Key_Escape);
    EXPECT_EQ(dismissed.count(), 1);
}

// A tracked file whose name is not UTF-8 is listed escaped and chosen by its
// real bytes.
TEST_F(QuickOpenViewTest, ANameThatIsNotUtf8ShowsEscapedAndOpens)
{
    state->currentFile = "/r/x.md";
    QuickOpenView &panel = make();
    const QString path = decodeFileName("/r/caf\xe9.md");
    state->deliver(QuickOpenCandidateSet({{path, path.mid(3), QuickOpenCandidate::Source::other, path}}, false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.model().candidates().size() == 1; }, 5000));
    const QModelIndex row = panel.list()->model()->index(0, 0);
    EXPECT_EQ(row.data(Qt::DisplayRole).toString(), "caf\\xE9.md");
    EXPECT_EQ(row.data(Qt::ToolTipRole).toString(), "/r/caf\\xE9.md");
    QSignalSpy chosen(&panel.model(), &QuickOpenModel::fileChosen);
    QTest::keyClick(panel.field(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.count() == 1; }, 5000));
    // Encoding the chosen string again must give the original byte; had the escaped text been
    // passed on, it would name another file.
    EXPECT_EQ(encodeFileName(chosen[0][0].toString()), QByteArray("/r/caf\xe9.md"));
}

TEST_F(QuickOpenViewTest, AFolderOfAHundredThousandEntriesIsListedWhole)
{
    state->currentFile = "/big/x.md";
    QStringList entries;
    // Padding to six digits gives names from "entry000000.txt" to "entry099999.txt".
    for (int i = 0; i < 100000; ++i)
        entries.append(QStringLiteral("/big/entry%1.txt").arg(i, 6, 10, QLatin1Char('0')));
    state->folders.insert("/big", entries);
    QuickOpenView &panel = make();
    QTest::keyClicks(panel.field(), "./e");
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.model().candidates().size() == 100000; }, 20000));
    EXPECT_LE(panel.list()->height(), QuickOpenView::maximumListHeight);
    QTest::keyClick(panel.field(), Qt::Key_Down);
    EXPECT_EQ(panel.model().selectedIndex(), 1);
    QTest::keyClicks(panel.field(), "ntry09999");
    // The field now reads "./entry09999", which only entry099990 to entry099999 begin with. A
    // match on scattered letters would also let in names such as "entry009999.txt".
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.model().candidates().size() == 10; }, 20000));
}

} // namespace
} // namespace tandro
