#include "TandroKit/QuickOpen/FuzzyMatcher.h"
#include "TandroKit/QuickOpen/QuickOpenCandidateSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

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

// Paths made of a few letters, separators and case changes, so queries
// match many of them in many ways: runs, gaps, segment and word starts.
QStringList madeUpPaths(int count, unsigned seed)
{
    static const QStringList pieces{
        QStringLiteral("a"),       QStringLiteral("b"),   QStringLiteral("ab"),  QStringLiteral("Ba"),
        QStringLiteral("/"),       QStringLiteral("."),   QStringLiteral("_"),   QStringLiteral("-"),
        QStringLiteral("c1"),      QStringLiteral("aaB"), QStringLiteral(" "),   QStringLiteral("\u00e9"),
        QStringLiteral("\u00c9a"), QStringLiteral("bca"), QStringLiteral("xyz"), QStringLiteral("README")};
    std::mt19937 random(seed);
    QStringList out;
    for (int i = 0; i < count; ++i) {
        QString path;
        const int length = int(random() % 40);
        for (int p = 0; p < length; ++p)
            path += pieces[int(random() % pieces.size())];
        out.append(path);
    }
    return out;
}

const QStringList madeUpQueries{
    QStringLiteral("a"),       QStringLiteral("ab"),    QStringLiteral("aab"), QStringLiteral("b/a"),
    QStringLiteral("ba.c"),    QStringLiteral("abcab"), QStringLiteral("c1a"), QStringLiteral("readme"),
    QStringLiteral("\u00e9b"), QStringLiteral("a_b-a"), QStringLiteral("xa"),  QStringLiteral("aaaaaaaaaaaaaaaaaa")};

// The score as quick open's candidate set asks for it, from the raw form
// (texts folded, bonuses of the shown text, the file name's start); with
// `positions`, by the full search that also gives the highlight.
std::optional<int> score(const QString &query, const QString &text, QList<int> *positions = nullptr)
{
    std::vector<char16_t> q, t;
    for (const QChar c : query)
        q.push_back(static_cast<char16_t>(FuzzyMatcher::fold(c.unicode())));
    for (const QChar c : text)
        t.push_back(static_cast<char16_t>(FuzzyMatcher::fold(c.unicode())));
    std::vector<quint8> bonuses(t.size());
    FuzzyMatcher::positionBonuses(reinterpret_cast<const char16_t *>(text.utf16()), text.size(), bonuses.data());
    return FuzzyMatcher::scoreFolded(q.data(), query.size(), t.data(), bonuses.data(), text.size(),
                                     text.lastIndexOf(QLatin1Char('/')) + 1, positions);
}

std::optional<int> fullSearchScore(const QString &query, const QString &text)
{
    QList<int> positions;
    return score(query, text, &positions);
}

} // namespace

TEST(FuzzyMatcher, MatchesInOrderIgnoringCase)
{
    EXPECT_TRUE(score(QStringLiteral("abc"), QStringLiteral("xAyBzC")));
    EXPECT_FALSE(score(QStringLiteral("abc"), QStringLiteral("cba")));
    EXPECT_FALSE(score(QStringLiteral("abcd"), QStringLiteral("abc")));
    EXPECT_EQ(score(QString(), QStringLiteral("abc")), 0);
    EXPECT_TRUE(score(QStringLiteral("ÄB"), QStringLiteral("x/äb.md")));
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

TEST(FuzzyMatcher, TheScoreAloneEqualsTheScoreOfTheHighlightedMatch)
{
    // The score of a ranking is found by a quicker road than the highlight's;
    // both must agree on every text, short ones and long, found or not.
    // Here a run and a gap reach "b" with one score but carry different
    // bonuses on: the run must be taken.
    EXPECT_EQ(score(QStringLiteral("aabb"), QStringLiteral("aA_aBBbA")),
              fullSearchScore(QStringLiteral("aabb"), QStringLiteral("aA_aBBbA")));
    for (const QString &text : madeUpPaths(3000, 7)) {
        for (const QString &query : madeUpQueries)
            ASSERT_EQ(score(query, text), fullSearchScore(query, text))
                << query.toStdString() << " in " << text.toStdString();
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
    EXPECT_TRUE(score(QStringLiteral("abc"), longText));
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

TEST(QuickOpenCandidateSet, TheBestOfALargeSetAreThoseOfEveryPathScoredAlone)
{
    // Large enough to be ranked in slices; many equal scores, so the tie
    // rules decide much of the order.
    using Source = QuickOpenCandidate::Source;
    const QStringList paths = madeUpPaths(30000, 11);
    QList<QuickOpenCandidate> candidates;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const Source source = i % 997 == 5 ? Source::recentDocument : i % 499 == 3 ? Source::bookmark : Source::other;
        candidates.append({QStringLiteral("/%1").arg(i), paths[i], source, {}});
    }
    const QuickOpenCandidateSet set(candidates, false);
    const auto rankOf = [](Source s) { return s == Source::recentDocument ? 0 : s == Source::bookmark ? 1 : 2; };
    for (const QString &query : madeUpQueries) {
        struct Scored {
            int score;
            qsizetype index;
        };
        std::vector<Scored> all;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            if (const std::optional<int> score = fullSearchScore(query, paths[i]))
                all.push_back({*score, i});
        }
        std::sort(all.begin(), all.end(), [&](const Scored &a, const Scored &b) {
            if (a.score != b.score)
                return a.score > b.score;
            const int ra = rankOf(candidates[a.index].source);
            const int rb = rankOf(candidates[b.index].source);
            if (ra != rb)
                return ra < rb;
            if (paths[a.index].size() != paths[b.index].size())
                return paths[a.index].size() < paths[b.index].size();
            return a.index < b.index;
        });
        // The first rows, and for the short queries every row in order.
        const std::size_t limit = query.size() <= 2 ? all.size() : 50;
        QStringList expected;
        for (std::size_t i = 0; i < std::min(all.size(), limit); ++i)
            expected.append(candidates[all[i].index].url);
        QStringList got;
        for (const QuickOpenCandidate &c : set.matches(query, qsizetype(limit)))
            got.append(c.url);
        EXPECT_EQ(got, expected) << query.toStdString();
    }
}
