#include "TandroKit/QuickOpen/FuzzyMatcher.h"
#include "TandroKit/QuickOpen/QuickOpenCandidateSet.h"

#include <gtest/gtest.h>

using namespace tandro;

namespace {

QStringList ranked(const QString &query, const QStringList &paths)
{
    QList<QuickOpenCandidate> candidates;
    for (const QString &path : paths)
        candidates.append({QLatin1Char('/') + path, path, QuickOpenCandidate::Source::other, QLatin1Char('/') + path});
    QStringList out;
    for (const QuickOpenCandidate &c : QuickOpenCandidateSet(candidates, false).matches(query, 50))
        out.append(c.pathText);
    return out;
}

} // namespace

TEST(FuzzyMatcher, MatchesInOrderIgnoringCase)
{
    EXPECT_TRUE(FuzzyMatcher::score(QStringLiteral("abc"), QStringLiteral("xAyBzC")));
    EXPECT_FALSE(FuzzyMatcher::score(QStringLiteral("abc"), QStringLiteral("cba")));
    EXPECT_FALSE(FuzzyMatcher::score(QStringLiteral("abcd"), QStringLiteral("abc")));
    EXPECT_EQ(FuzzyMatcher::score(QString(), QStringLiteral("abc")), 0);
    EXPECT_TRUE(FuzzyMatcher::score(QStringLiteral("ÄB"), QStringLiteral("x/äb.md")));
}

TEST(FuzzyMatcher, RankingPrefersWhatPeopleMean)
{
    const struct {
        const char *query;
        QStringList paths;
        const char *best;
    } cases[] = {
        // Consecutive beats scattered.
        {"store", {"s/t/o/r/e.txt", "src/store.cpp"}, "src/store.cpp"},
        // The file name beats a folder of the same name.
        {"viewer", {"viewer/a.cpp", "src/Viewer.cpp"}, "src/Viewer.cpp"},
        // Word starts: the initials of a name.
        {"bms", {"lib/abmsx.txt", "Bookmarks/BookmarkStore.cpp"}, "Bookmarks/BookmarkStore.cpp"},
        {"fzm", {"fuzzy/zoom/m.txt", "QuickOpen/FuzzyMatcher.cpp"}, "QuickOpen/FuzzyMatcher.cpp"},
        // Shorter path breaks a tie.
        {"readme", {"docs/old/README.md", "README.md"}, "README.md"},
        // Extension after a dot.
        {"main.cpp", {"main_cpp/old.cpp", "app/main.cpp"}, "app/main.cpp"},
    };
    for (const auto &c : cases) {
        const QStringList result = ranked(QString::fromUtf8(c.query), c.paths);
        ASSERT_FALSE(result.isEmpty()) << c.query;
        EXPECT_EQ(result.first(), QString::fromUtf8(c.best))
            << c.query << " ranked " << result.join(", ").toStdString();
    }
}

TEST(FuzzyMatcher, HighlightPositions)
{
    const struct {
        const char *query;
        const char *text;
        QList<int> positions;
    } cases[] = {
        {"store", "src/store.cpp", {4, 5, 6, 7, 8}},
        {"bms", "Bookmarks/BookmarkStore.cpp", {10, 14, 18}},
        {"abc", "a/b/c", {0, 2, 4}},
        {"md", "readme.md", {7, 8}},
        {"xyz", "abc", {}},
        {"", "abc", {}},
        // Characters as shown: the combining accent is part of its letter.
        {"eb", "e\u0301b", {0, 1}},
        {"ab", "\U0001F600ab", {1, 2}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FuzzyMatcher::matchedIndices(QString::fromUtf8(c.query), QString::fromUtf8(c.text)), c.positions)
            << c.query << " in " << c.text;
}

TEST(FuzzyMatcher, HighlightAgreesWithScoreOnLongTexts)
{
    // Beyond the scored length the match is still found and highlighted.
    const QString longText = QString(2000, QLatin1Char('x')) + QStringLiteral("/abc.md");
    EXPECT_TRUE(FuzzyMatcher::score(QStringLiteral("abc"), longText));
    EXPECT_EQ(FuzzyMatcher::matchedIndices(QStringLiteral("abc"), longText).size(), 3);
}

TEST(QuickOpenCandidateSet, LimitsTiesAndInitialOrder)
{
    using Source = QuickOpenCandidate::Source;
    QList<QuickOpenCandidate> candidates;
    for (int i = 0; i < 30; ++i)
        candidates.append(
            {QStringLiteral("/r/file%1.md").arg(i), QStringLiteral("file%1.md").arg(i), Source::other, {}});
    candidates.append({QStringLiteral("/b/file.md"), QStringLiteral("~/b/file.md"), Source::bookmark, {}});
    candidates.append({QStringLiteral("/c/file.md"), QStringLiteral("~/c/file.md"), Source::recentDocument, {}});
    const QuickOpenCandidateSet set(candidates, true);
    EXPECT_TRUE(set.isTruncated());

    const QList<QuickOpenCandidate> initial = set.initialCandidates(20);
    ASSERT_EQ(initial.size(), 20);
    EXPECT_EQ(initial[0].source, Source::recentDocument);
    EXPECT_EQ(initial[1].source, Source::bookmark);
    EXPECT_EQ(initial[2].url, QStringLiteral("/r/file0.md"));

    EXPECT_EQ(set.matches(QStringLiteral("file"), 5).size(), 5);
    EXPECT_EQ(set.matches(QStringLiteral("zzz"), 5).size(), 0);
    // Equal scores: the recent document before the bookmark.
    const QList<QuickOpenCandidate> same = set.matches(QStringLiteral("~file"), 5);
    ASSERT_EQ(same.size(), 2);
    EXPECT_EQ(same[0].source, Source::recentDocument);
    EXPECT_TRUE(QuickOpenCandidateSet().matches(QStringLiteral("a"), 50).isEmpty());
}
