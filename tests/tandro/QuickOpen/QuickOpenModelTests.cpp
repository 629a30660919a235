/*
 * Drives the quick-open model through typed texts, selection moves, Tab and Return, with a fake
 * environment that decides when each answer arrives. Plain text is matched against the delivered
 * candidate set, while text that begins like a path lists a folder instead, so the tests cover
 * both modes and the change from one to the other. Many of them hold an answer back, alter the
 * text and then let the answer go, to show that rows, completion and opening follow the newest
 * text. Since answers come through the event loop, tests wait for a visible state before they
 * check.
 */
#include "tandro/QuickOpen/QuickOpenModel.h"

#include "tests/tandro/QuickOpen/FakeQuickOpenEnvironment.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tandro {
namespace {

using test::FakeQuickOpenEnvironment;
using test::FakeQuickOpenState;

// The path has to contain "/repo/", six characters long: "/work/repo/src/file0.cpp" has it at 5,
// so the shown text starts at 11 and is "src/file0.cpp".
QuickOpenCandidate candidate(const QString &path, QuickOpenCandidate::Source source = QuickOpenCandidate::Source::other)
{
    return {path, path.mid(path.indexOf(QLatin1String("/repo/")) + 6), source, path};
}

// Makes file0.cpp up to file(count-1).cpp. The flag is set independently of the count, so a short
// list can still pass for a truncated one.
QuickOpenCandidateSet numberedSet(int count, bool truncated = false)
{
    QList<QuickOpenCandidate> list;
    for (int i = 0; i < count; ++i)
        list.append(candidate(QStringLiteral("/work/repo/src/file%1.cpp").arg(i)));
    return QuickOpenCandidateSet(list, truncated);
}

// Compares by file name, because the shown path is relative for fuzzy rows and absolute for listed
// ones.
QStringList names(const QuickOpenModel &model)
{
    QStringList out;
    for (const QuickOpenCandidate &c : model.candidates())
        out.append(QFileInfo(c.url).fileName());
    return out;
}

// Gives false after five seconds instead of blocking, so a future that never finishes fails the
// test. It does not touch the result and therefore works for QFuture<void> too.
template <typename T> bool settle(QFuture<T> future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, 5000);
}

class QuickOpenModelTest : public ::testing::Test {
protected:
    // Reads the state at the time of the call: a test that wants a fresh one must replace it
    // before making the model.
    std::unique_ptr<QuickOpenModel> make()
    {
        return std::make_unique<QuickOpenModel>(std::make_unique<FakeQuickOpenEnvironment>(state));
    }
    std::shared_ptr<FakeQuickOpenState> state = std::make_shared<FakeQuickOpenState>();
};

TEST_F(QuickOpenModelTest, ShowsNothingWhileLoadingThenTheInitialRowsAndEveryChangeSelectsTheFirstRow)
{
    auto model = make();
    EXPECT_TRUE(model->isLoading());
    EXPECT_TRUE(model->candidates().isEmpty());
    model->setQueryText(QStringLiteral("file"));
    EXPECT_TRUE(model->candidates().isEmpty()) << "fuzzy text before the set arrives";

    // All 120 names contain "file", which is more than either limit lets through, so the row
    // counts below show the limits themselves.
    state->deliver(numberedSet(120));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isLoading(); }, 5000));
    // The text typed meanwhile is matched against the full set.
    EXPECT_EQ(model->candidates().size(), QuickOpenModel::fuzzyLimit);

    model->moveSelection(3);
    EXPECT_EQ(model->selectedIndex(), 3);
    // An empty text brings the initial rows back with their own limit, and the selection returns
    // to the top.
    model->setQueryText(QString());
    EXPECT_EQ(model->candidates().size(), QuickOpenModel::initialLimit);
    EXPECT_EQ(model->selectedIndex(), 0);
    model->moveSelection(2);
    model->setQueryText(QStringLiteral("file1"));
    EXPECT_EQ(model->selectedIndex(), 0);
    // file10.cpp and others match too; the name that fits the text most closely has to lead.
    EXPECT_EQ(names(*model).first(), QStringLiteral("file1.cpp"));
}

TEST_F(QuickOpenModelTest, SelectionIsClampedToTheRowsAndNeverWraps)
{
    auto model = make();
    QSignalSpy changed(model.get(), &QuickOpenModel::selectedIndexChanged);
    // With no rows there is nothing to move to, so neither step may change the index or emit a
    // signal.
    model->moveSelection(1);
    model->moveSelection(-1);
    EXPECT_EQ(model->selectedIndex(), 0) << "no rows";
    EXPECT_EQ(changed.count(), 0);

    state->deliver(numberedSet(3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->candidates().size() == 3; }, 5000));
    model->moveSelection(-1);
    EXPECT_EQ(model->selectedIndex(), 0) << "up on the first row";
    model->moveSelection(1);
    model->moveSelection(1);
    model->moveSelection(1);
    EXPECT_EQ(model->selectedIndex(), 2) << "down on the last row";
    // A step larger than the list stops at the first row.
    model->moveSelection(-10);
    EXPECT_EQ(model->selectedIndex(), 0);
    // Only real moves count: 0 to 1, 1 to 2 and 2 to 0. The steps stopped at either end are
    // silent.
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(QuickOpenModelTest, TypedPathsListTheirFolder)
{
    const QString home = QDir::homePath();
    struct Case {
        const char *name;
        std::optional<QString> currentFile;
        bool hidden;
        QString text;
        QString folder; // empty: nothing is listed
        // Left empty, the folder is not entered in the table, so listing it fails.
        QStringList entries;
        QStringList expected;
        bool failed;
    };
    const QStringList homeEntries{home + "/Desktop", home + "/Documents", home + "/downloads", home + "/.config"};
    // For "../x" from /base/a/b/file.md the folder is /base/a and the prefix is "x": x.md and Xy
    // match in either case, b does not, and .xhidden needs a typed dot or the hidden setting.
    const QStringList parentEntries{"/base/a/b", "/base/a/x.md", "/base/a/Xy", "/base/a/.xhidden"};
    const QList<Case> cases{
        {"tilde alone lists home", std::nullopt, false, "~", home, homeEntries, {"Desktop", "Documents", "downloads"}},
        {"tilde prefix any case", std::nullopt, false, "~/Do", home, homeEntries, {"Documents", "downloads"}},
        {"parent of the current folder", "/base/a/b/file.md", false, "../x", "/base/a", parentEntries, {"x.md", "Xy"}},
        {"relative without a current file", std::nullopt, false, "../x", "", {}, {}},
        {"hidden when asked for",
         "/base/a/b/f.md",
         true,
         "../",
         "/base/a",
         parentEntries,
         {"b", "x.md", "Xy", ".xhidden"}},
        {"hidden when typed", "/base/a/b/f.md", false, "../.x", "/base/a", parentEntries, {".xhidden"}},
        {"absolute folder", std::nullopt, false, "/base/a/", "/base/a", parentEntries, {"b", "x.md", "Xy"}},
        {"another user's home is not looked up", std::nullopt, false, "~root/x", "", {}, {}},
        {"unlistable folder", std::nullopt, false, "/gone/x", "/gone", {}, {}, true},
        {"control characters",
         std::nullopt,
         false,
         QStringLiteral("/a\u0001\u0007/"),
         QStringLiteral("/a\u0001\u0007"),
         {},
         {},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new state for each case, or folders listed by an earlier case would still be recorded
        // here.
        state = std::make_shared<FakeQuickOpenState>();
        state->currentFile = c.currentFile;
        state->hidden = c.hidden;
        if (!c.entries.isEmpty())
            state->folders.insert(c.folder, c.entries);
        auto model = make();
        model->setQueryText(c.text);
        if (c.folder.isEmpty()) {
            // A text that cannot be turned into a folder must not reach the environment at all.
            EXPECT_TRUE(state->listedFolders.isEmpty());
        } else {
            // Exactly one request, made before setQueryText returns, and with the folder already
            // expanded: "~" has become the home path.
            ASSERT_EQ(state->listedFolders, QStringList{c.folder});
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return model->pathListingFailed() || !model->candidates().isEmpty() || c.expected.isEmpty(); },
                2000));
            // When no rows are expected the wait above ends at once, so this pause is what lets a
            // failed listing be reported. For the other cases it gives a wrong late change time to
            // show.
            QTest::qWait(20);
        }
        EXPECT_EQ(names(*model), c.expected);
        EXPECT_EQ(model->pathListingFailed(), c.failed);
        if (!c.expected.isEmpty()) {
            // Listed rows show the full path, even when the text was relative or began with "~".
            EXPECT_EQ(model->candidates().first().pathText, c.folder + "/" + c.expected.first());
        }
    }
}

TEST_F(QuickOpenModelTest, ListingFailureIsClearedByTypingOnToAListableFolder)
{
    state->currentFile = "/base/f.md";
    state->folders.insert("/base/ok", QStringList{"/base/ok/one.md"});
    auto model = make();
    model->setQueryText("./missing/");
    // "./" is taken from the current file's folder, so this asks for /base/missing, which is not
    // in the table.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->pathListingFailed(); }, 2000));
    model->setQueryText("./ok/");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->candidates().isEmpty(); }, 2000));
    EXPECT_FALSE(model->pathListingFailed());
}

TEST_F(QuickOpenModelTest, ALateListingNeverReplacesTheRowsOfANewerText)
{
    state->currentFile = "/base/f.md";
    state->holdListings = true;
    state->folders.insert("/base/a", QStringList{"/base/a/first.md"});
    state->folders.insert("/base/b", QStringList{"/base/b/second.md"});
    auto model = make();
    model->setQueryText("./a/");
    model->setQueryText("./b/");
    ASSERT_EQ(state->heldListings.size(), 2);
    // The newer request is answered first and the older one after it, the order in which a model
    // that simply shows each answer would end on the wrong rows.
    state->release(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return names(*model) == QStringList{"second.md"}; }, 2000));
    state->release(0);
    // Gives the late answer time to arrive; checked at once, the rows would be right even if it
    // replaced them a moment later.
    QTest::qWait(50);
    EXPECT_EQ(names(*model), QStringList{"second.md"});
}

TEST_F(QuickOpenModelTest, TabCompletesTheCommonPrefixKeepingTheFirstRowsCase)
{
    state->currentFile = "/base/f.md";
    state->folders.insert("/base", QStringList{"/base/Alpha.md", "/base/alpine.txt", "/base/src", "/base/solo.md"});
    state->folders.insert("/base/src", QStringList{"/base/src/main.cpp"});
    state->directories.insert("/base/src");
    struct Case {
        QString typed;
        QString completed;
    };
    // For "./al" the rows are Alpha.md and alpine.txt. They agree up to "alp", and the first row
    // lends its case, so the typed "al" itself turns into "Alp".
    const QList<Case> cases{
        {"./al", "./Alp"},
        {"./sr", "./src/"},    // one folder: its "/" too, and it is listed
        {"./so", "./solo.md"}, // one file: no slash
        {"./x", "./x"},        // no rows: nothing changes
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        auto model = make();
        // The wait that follows may run out without harm, and does for "./x", which has no rows.
        // Tab must leave that text alone.
        model->setQueryText(c.typed);
        (void)QTest::qWaitFor([&] { return !model->candidates().isEmpty(); }, 500);
        ASSERT_TRUE(settle(model->completePath()));
        EXPECT_EQ(model->queryText(), c.completed);
    }
    // The completed "./src/" counts as a new text, so the folder's content appears without another
    // key.
    auto model = make();
    model->setQueryText("./sr");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->candidates().isEmpty(); }, 2000));
    ASSERT_TRUE(settle(model->completePath()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return names(*model) == QStringList{"main.cpp"}; }, 2000));

    // A fuzzy text is left alone.
    model->setQueryText("al");
    // Tab with nothing to complete still has to finish its future.
    ASSERT_TRUE(settle(model->completePath()));
    EXPECT_EQ(model->queryText(), "al");
}

TEST_F(QuickOpenModelTest, TextTypedWhileTabWaitsIsNotOverwritten)
{
    state->currentFile = "/base/f.md";
    state->folders.insert("/base", QStringList{"/base/src"});
    // Completing a single row needs to know whether it is a folder, for the "/". Holding that
    // answer keeps the completion open while the user types on.
    state->heldDirectoryTest = std::make_shared<QPromise<bool>>();
    auto model = make();
    model->setQueryText("./s");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->candidates().isEmpty(); }, 2000));
    QFuture<void> completion = model->completePath();
    // Once the answer arrives, the pending completion would set "./src/" if it did not notice that
    // its text is gone.
    model->setQueryText("./sx");
    state->heldDirectoryTest->addResult(true);
    state->heldDirectoryTest->finish();
    // A dropped completion must still finish, or whoever waits for it would hang.
    ASSERT_TRUE(QTest::qWaitFor([&] { return completion.isFinished(); }, 2000));
    EXPECT_EQ(model->queryText(), "./sx");
}

TEST_F(QuickOpenModelTest, TabAndReturnBeforeTheTypedFolderIsListedActOnItsRows)
{
    // Each new text asks again, so the held listings are 0 for "./tm", 1 for "./tmp/no", 2 for the
    // completed "./tmp/notes-" and 3 for "./t".
    state->currentFile = "/base/f.md";
    state->holdListings = true;
    state->folders.insert("/base", QStringList{"/base/tmp", "/base/top.md"});
    state->folders.insert("/base/tmp", QStringList{"/base/tmp/notes-a.md", "/base/tmp/notes-b.md"});
    state->directories.insert("/base/tmp");
    auto model = make();
    QSignalSpy chosen(model.get(), &QuickOpenModel::fileChosen);
    model->setQueryText("./tm");
    state->release(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return names(*model) == QStringList{"tmp"}; }, 2000));

    // Typed on quickly: the old row "tmp" is still shown.
    model->setQueryText("./tmp/no");
    // The future finishes although the key is still waiting for the listing; the completion itself
    // follows on release(1). notes-a.md and notes-b.md agree up to "notes-".
    ASSERT_TRUE(settle(model->completePath()));
    EXPECT_EQ(model->queryText(), "./tmp/no") << "not completed from the rows of ./tm";
    state->release(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->queryText() == "./tmp/notes-"; }, 2000));

    state->release(2); // the listing for the completed text
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->candidates().size() == 2; }, 2000));
    // The two notes files are still shown here, so a Return that acted on the visible rows would
    // open one of them.
    model->setQueryText("./t");
    ASSERT_TRUE(settle(model->commitSelection()));
    EXPECT_EQ(chosen.count(), 0) << "not the old first row";
    state->release(3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.count() == 1; }, 2000));
    // tmp and top.md both match, and tmp is listed first. The fake resolves a path it has no entry
    // for to the path itself.
    EXPECT_EQ(chosen[0][0].toString(), "/base/tmp") << "the first row of ./t";
}

TEST_F(QuickOpenModelTest, AWaitingKeyIsDroppedWhenTheTextChanges)
{
    struct Case {
        const char *label;
        bool tab;
        QString retyped; // a fuzzy text is shown at once, a path once listed
    };
    const QList<Case> cases{
        {"Return, then a fuzzy text", false, "readme"},
        {"Return, then another folder", false, "./src/"},
        {"Tab, then a fuzzy text", true, "readme"},
        {"Tab, then another folder", true, "./src/"},
    };
    // Every case presses a key while /base/tmp is still unlisted and then changes the text. If the
    // key survived, Return would announce a file and Tab would alter the new text.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        state = std::make_shared<FakeQuickOpenState>();
        state->currentFile = "/base/f.md";
        state->holdListings = true;
        state->folders.insert("/base/tmp", QStringList{"/base/tmp/notes.md"});
        state->folders.insert("/base/src", QStringList{"/base/src/main.cpp"});
        auto model = make();
        // Gives the fuzzy text "readme" its single row; the other cases get theirs from /base/src.
        state->deliver(QuickOpenCandidateSet({candidate("/work/repo/readme.md")}, false));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isLoading(); }, 2000));
        QSignalSpy chosen(model.get(), &QuickOpenModel::fileChosen);
        model->setQueryText("./tmp/");
        ASSERT_TRUE(settle(c.tab ? model->completePath() : model->commitSelection()));
        model->setQueryText(c.retyped);
        // The old listing is released first, just when a key still waiting for it would act. A
        // fuzzy text adds no request, so there are one or two listings here.
        for (qsizetype i = 0; i < state->heldListings.size(); ++i)
            state->release(i);
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->candidates().size() == 1; }, 2000));
        // The expected row can be there before a leftover key has acted, so its effects are given
        // time to appear.
        QTest::qWait(50);
        EXPECT_EQ(chosen.count(), 0) << "nothing opened that the user did not choose";
        EXPECT_EQ(model->queryText(), c.retyped) << "the new text is not completed";
    }
}

TEST(QuickOpenCommonPrefix, IsCaseInsensitiveAndALeadingPartOfTheFirstName)
{
    struct Case {
        QStringList names;
        std::optional<QString> prefix;
    };
    // No names give no prefix at all, while names with nothing in common give an empty one.
    // "Readme.md" and "README.txt" agree up to the dot, then "m" meets "t", leaving "Readme." in
    // the first name's case. The two emoji share their high half, so the cut moves back to "a".
    const QList<Case> cases{
        {{}, std::nullopt},
        {{"Readme.md", "README.txt"}, "Readme."},
        {{"abc", "xyz"}, ""},
        {{"solo"}, "solo"},
        // Never half a surrogate pair: the two names differ in the low half.
        {{QStringLiteral("a\U0001F600"), QStringLiteral("a\U0001F601")}, "a"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QuickOpenModel::commonPrefix(c.names), c.prefix) << c.names.join(",").toStdString();
}

TEST_F(QuickOpenModelTest, ReturnOpensWhatTheResolverPicks)
{
    state->currentFile = "/base/f.md";
    state->folders.insert("/base", QStringList{"/base/docs", "/base/empty", "/base/a.md"});
    state->resolved.insert("/base/docs", QString("/base/docs/README.md"));
    // Stands for a folder with nothing to open: Return on it finishes without an announcement.
    state->resolved.insert("/base/empty", std::nullopt);
    auto model = make();
    QSignalSpy chosen(model.get(), &QuickOpenModel::fileChosen);
    ASSERT_TRUE(settle(model->commitSelection()));
    EXPECT_EQ(chosen.count(), 0) << "no rows";

    model->setQueryText("./");
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->candidates().size() == 3; }, 2000));
    // The rows keep the listing's order, so the three Returns act on docs, empty and a.md. Only
    // the first and last announce a file, which is why the count is 2.
    ASSERT_TRUE(settle(model->commitSelection()));
    model->moveSelection(1);
    ASSERT_TRUE(settle(model->commitSelection()));
    model->moveSelection(1);
    ASSERT_TRUE(settle(model->commitSelection()));
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen[0][0].toString(), "/base/docs/README.md");
    EXPECT_EQ(chosen[1][0].toString(), "/base/a.md");
}

TEST_F(QuickOpenModelTest, TruncationNoticeOnlyForFuzzyAndEmptyTexts)
{
    state->currentFile = "/base/f.md";
    auto model = make();
    EXPECT_FALSE(model->showsTruncationNotice()) << "nothing collected yet";
    // Five rows are far from many: the notice follows the set's flag, not the number of rows.
    state->deliver(numberedSet(5, true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isLoading(); }, 2000));
    EXPECT_TRUE(model->showsTruncationNotice());
    model->setQueryText("fi");
    EXPECT_TRUE(model->showsTruncationNotice());
    model->setQueryText("./fi");
    // These rows come from a folder listing, to which the truncation of the candidate set does not
    // apply.
    EXPECT_FALSE(model->showsTruncationNotice());
}

TEST_F(QuickOpenModelTest, HighlightsAgreeWithTheRowsShown)
{
    // The last name writes each accented letter as "e" plus a combining accent. Plain "resume" has
    // to find it, with one position for each typed letter and none for the accents.
    QList<QuickOpenCandidate> list{candidate("/w/repo/QuickOpen/QuickOpenModel.cpp"),
                                   candidate("/w/repo/tandro/App/main.cpp"),
                                   candidate(QStringLiteral("/w/repo/notes/caf\u00e9/Re\u0301sume\u0301.md"))};
    state->deliver(QuickOpenCandidateSet(list, false));
    state->currentFile = "/w/repo/notes/x.md";
    // The set was delivered before the model existed; the promise keeps the result until it is
    // asked for.
    auto model = make();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isLoading(); }, 2000));
    EXPECT_TRUE(model->highlightIndices(list[0]).isEmpty()) << "empty text";

    for (const QString query : {"qom", "main", "resume"}) {
        model->setQueryText(query);
        ASSERT_FALSE(model->candidates().isEmpty()) << query.toStdString();
        for (const QuickOpenCandidate &row : model->candidates()) {
            const QList<int> positions = model->highlightIndices(row);
            // These queries are plain ASCII, so their size is also the number of characters to
            // highlight. A shorter list would mean that matching and highlighting disagree about
            // the row.
            EXPECT_EQ(positions.size(), query.size()) << row.pathText.toStdString();
            EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
        }
    }
    // Path mode: the typed part of the name, counted in characters as shown.
    state->folders.insert("/w/repo/notes/caf\u00e9",
                          QStringList{QStringLiteral("/w/repo/notes/caf\u00e9/Re\u0301sume\u0301.md")});
    model->setQueryText(QStringLiteral("./caf\u00e9/re\u0301s"));
    // The row left from "resume" may still be shown, and its path is relative to the repository.
    // Asking for "/w/" at the start makes sure that the listed row has replaced it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return model->candidates().size() == 1 && model->candidates()[0].pathText.startsWith("/w/"); }, 2000));
    const QuickOpenCandidate row = model->candidates().first();
    const int nameStart = int(QStringLiteral("/w/repo/notes/caf\u00e9/").size());
    EXPECT_EQ(model->highlightIndices(row), (QList<int>{nameStart, nameStart + 1, nameStart + 2}));
}

TEST_F(QuickOpenModelTest, HostileTextsNeitherCrashNorStall)
{
    state->deliver(numberedSet(2000));
    auto model = make();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isLoading(); }, 2000));
    // Very long texts in both modes, an embedded zero and an escape sequence, and halves of
    // surrogate pairs alone, after a name and after "~/".
    const QList<QString> texts{QString(10000, QLatin1Char('f')),       QString(10000, QLatin1Char('/')),
                               QStringLiteral("fi\u0000le\u001b[2J"),  QString(QChar(0xD800)),
                               QStringLiteral("file") + QChar(0xDC00), QStringLiteral("~/") + QChar(0xD800)};
    for (const QString &text : texts) {
        model->setQueryText(text);
        // The positions do not matter here, only that each call returns for such a text.
        for (const QuickOpenCandidate &row : model->candidates())
            model->highlightIndices(row);
        // Tab and Return have to finish within the time limit even where there is no row to act
        // on.
        ASSERT_TRUE(settle(model->completePath()));
        ASSERT_TRUE(settle(model->commitSelection()));
    }
    // An ordinary text afterwards shows that none of the earlier ones left the model stuck.
    model->setQueryText("file");
    EXPECT_EQ(model->candidates().size(), QuickOpenModel::fuzzyLimit);
}

} // namespace
} // namespace tandro
