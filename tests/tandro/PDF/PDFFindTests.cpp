/*
 * Tests searching in a PDF at two levels. The first group drives a PDFFindModel with a hand-fed
 * engine: a test opens the bar, types a query, reports hits under a chosen generation number and
 * reads matches, current index and search state back at once. The second group runs
 * PopplerFindEngine on loaded documents and collects its signals while the event loop turns, so
 * those tests wait for the end signal before they check the results. The generation number links
 * both groups: found and finished carry the number given to begin, which is how reports of a
 * replaced search are told apart.
 */
#include "TandroKit/Page/FindOptionsPreference.h"
#include "tandro/PDF/PDFFindEngine.h"
#include "tandro/PDF/PDFFindModel.h"
#include "tandro/PDF/PDFSurfaceView.h"
#include "tandro/PDF/PDFViewProxy.h"

#include "tests/tandro/PDF/PDFTestSupport.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>

namespace tandro {
namespace {

using namespace tandro::test;

// Reports only what the test hands it.
class FakeFindEngine : public PDFFindEngine {
public:
    // The arguments of one begin call, kept so that a test can count searches and see what each
    // was asked for. The document is not recorded.
    struct Begun {
        QString query;
        bool caseSensitive;
        quint64 generation;
    };
    void begin(std::shared_ptr<const PDFDocument>, const QString &query, bool caseSensitive,
               quint64 generation) override
    {
        begun.push_back({query, caseSensitive, generation});
    }
    // Counts the call and nothing else, so a test can still report hits for a cancelled search and
    // see whether the model drops them.
    void cancel() override { ++cancels; }

    // Sends one hit on the zero-based page, with a fixed rectangle. The tests look at the model
    // right after this returns, so they depend on the signal being handled during the emit.
    void report(quint64 generation, int page, const QString &text)
    {
        emit found(generation, {PDFFoundText{{page, {QRectF(36, 100, 30, 12)}}, text}});
    }

    std::vector<Begun> begun;
    int cancels = 0;
};

struct FindFixture {
    FindFixture()
    {
        // The model is already constructed when this body runs, so it gets to the view through the
        // proxy, which receives it in the last step here.
        view.resize(812, 612);
        view.show();
        view.setDocument(loadDocument(numberedPages(20)));
        proxy.setPdfView(&view);
    }
    PDFSurfaceView view;
    PDFViewProxy proxy;
    FindOptionsPreference findOptions;
    FakeFindEngine *engine = new FakeFindEngine;
    // Uses the addresses of proxy and findOptions and the value of engine, so those must stay
    // declared above it. On destruction the model goes first, while proxy and view still exist.
    PDFFindModel model{&proxy, &findOptions, engine};

    // Restarts the search itself, so the begin call is already recorded when this returns and
    // lastGeneration can be read on the next line.
    void type(const QString &query)
    {
        model.setQuery(query);
        model.restartSearch();
    }
    // Needs at least one recorded search: back() on an empty vector is undefined.
    quint64 lastGeneration() const { return engine->begun.back().generation; }
};

TEST(PDFFindModel, AQueryTypedOnDropsTheHitsOfTheOldOne)
{
    FindFixture f;
    f.model.open();
    f.type("ab");
    const quint64 old = f.lastGeneration();
    f.type("abc");
    // If both searches shared a number, the model could not tell the late "ab" hit below from a
    // hit for "abc".
    EXPECT_NE(f.lastGeneration(), old);
    f.engine->report(old, 0, "ab");
    EXPECT_TRUE(f.model.matches().empty());
    f.engine->report(f.lastGeneration(), 1, "abc");
    EXPECT_EQ(f.model.matches().size(), 1u);
    // The first accepted hit becomes the current one without any stepping; the index counts from
    // zero.
    EXPECT_EQ(f.model.currentIndex(), 0);
    // The end of the old search does not end the new one.
    emit f.engine->finished(old);
    EXPECT_TRUE(f.model.isSearching());
    emit f.engine->finished(f.lastGeneration());
    EXPECT_FALSE(f.model.isSearching());
}

TEST(PDFFindModel, CaseRulesDecideWhatCounts)
{
    // The preference, the text the engine claims to have found for "abc", and whether the model
    // should keep that hit.
    struct Case {
        bool caseSensitive;
        const char *found;
        bool accepted;
    };
    // The model checks the reported text itself instead of relying on the engine. "ABC" counts
    // while case is ignored and is refused once it matters; "abd" and a text broken by a newline
    // are refused even with case ignored.
    for (const Case &c : std::vector<Case>{{false, "abc", true},
                                           {false, "ABC", true},
                                           {false, "Abc", true},
                                           {true, "abc", true},
                                           {true, "ABC", false},
                                           {false, "abd", false},
                                           {false, "ab\nc", false}}) {
        SCOPED_TRACE(std::string(c.found) + (c.caseSensitive ? " sensitive" : " insensitive"));
        FindFixture f;
        // Set before the search starts, because begin carries the value that holds at that moment.
        f.findOptions.setCaseSensitive(c.caseSensitive);
        f.model.open();
        f.type("abc");
        // The setting has to reach the engine as well as the model's own check of the hits.
        EXPECT_EQ(f.engine->begun.back().caseSensitive, c.caseSensitive);
        f.engine->report(f.lastGeneration(), 0, c.found);
        EXPECT_EQ(f.model.matches().size(), c.accepted ? 1u : 0u);
    }
}

TEST(PDFFindModel, FirstHitScrollsLaterHitsOnlyHighlightAndSteppingWraps)
{
    FindFixture f;
    f.model.open();
    f.type("Page");
    f.engine->report(f.lastGeneration(), 10, "Page");
    EXPECT_EQ(f.model.currentIndex(), 0);
    EXPECT_EQ(f.view.currentPageIndex(), 10) << "the first hit is scrolled to";
    // Remembered after the jump to the first hit, as the position that the next two reports must
    // leave alone.
    const int scrolled = f.view.verticalScrollBar()->value();
    f.engine->report(f.lastGeneration(), 15, "Page");
    f.engine->report(f.lastGeneration(), 18, "Page");
    EXPECT_EQ(f.view.verticalScrollBar()->value(), scrolled) << "later hits do not move the view";
    EXPECT_EQ(f.view.highlights().size(), 3u);
    // The counter is one-based: current index 0 of three matches reads "1 of 3".
    EXPECT_EQ(f.model.countText(), "1 of 3");

    std::vector<int> visited;
    // Starting at index 0, three steps forward give 1, 2 and, past the end, 0 again; one step back
    // from 0 wraps to the last, 2.
    f.model.moveToNext();
    visited.push_back(f.model.currentIndex());
    f.model.moveToNext();
    visited.push_back(f.model.currentIndex());
    f.model.moveToNext();
    visited.push_back(f.model.currentIndex());
    f.model.moveToPrevious();
    visited.push_back(f.model.currentIndex());
    EXPECT_EQ(visited, (std::vector<int>{1, 2, 0, 2}));
    // Stepping does scroll: index 2 is the third hit reported, the one on page 18.
    EXPECT_EQ(f.view.currentPageIndex(), 18);
}

TEST(PDFFindModel, ANewRevisionClearsMatchesButKeepsTheBar)
{
    FindFixture f;
    f.model.open();
    f.type("Page");
    f.engine->report(f.lastGeneration(), 0, "Page");
    ASSERT_EQ(f.model.matches().size(), 1u);
    const quint64 running = f.lastGeneration();

    // What the host does when it loads a new revision.
    f.model.cancelSearch();
    f.model.clearMatches();
    EXPECT_TRUE(f.model.isOpen());
    EXPECT_EQ(f.model.query(), "Page");
    EXPECT_TRUE(f.model.matches().empty());
    EXPECT_TRUE(f.view.highlights().empty());
    // Uses the number of the search that was running before the cancel. Without a check on it,
    // this hit would fill the list again with a place from the old revision.
    f.engine->report(running, 3, "Page");
    EXPECT_TRUE(f.model.matches().empty()) << "the old search's late hits are dropped";
}

TEST(PDFFindModel, OpeningClosingAndOptions)
{
    FindFixture f;
    // An empty query: no search, an empty counter.
    f.model.open();
    EXPECT_TRUE(f.model.isOpen());
    EXPECT_TRUE(f.engine->begun.empty());
    EXPECT_EQ(f.model.countText(), "");
    // A counter that goes up with each open call, so that a repeated request can be noticed even
    // when the bar is already open.
    EXPECT_EQ(f.model.focusRequest(), 1);

    f.type("Page");
    ASSERT_EQ(f.engine->begun.size(), 1u);
    f.engine->report(f.lastGeneration(), 0, "Page");
    f.model.close();
    EXPECT_FALSE(f.model.isOpen());
    EXPECT_TRUE(f.model.matches().empty());
    EXPECT_FALSE(f.model.isSearching());
    // Stepping with the bar closed and no matches does nothing.
    f.model.moveToNext();
    // An index of -1 stands for no current match.
    EXPECT_EQ(f.model.currentIndex(), -1);
    // Options changed while closed: nothing happens.
    f.model.reapplyOptions();
    EXPECT_EQ(f.engine->begun.size(), 1u);

    // Reopening searches again for the kept query; so does a flipped option.
    f.model.open();
    EXPECT_EQ(f.engine->begun.size(), 2u);
    EXPECT_EQ(f.engine->begun.back().query, "Page");
    f.findOptions.setCaseSensitive(true);
    f.model.reapplyOptions();
    EXPECT_EQ(f.engine->begun.size(), 3u);
    EXPECT_TRUE(f.engine->begun.back().caseSensitive);
    // Opening an open bar only asks for focus.
    f.model.open();
    EXPECT_EQ(f.engine->begun.size(), 3u);
    // Three open calls so far: the first, the reopening and the one on the open bar. The last
    // raised this counter without adding a search.
    EXPECT_EQ(f.model.focusRequest(), 3);

    // No view: no search.
    f.proxy.setPdfView(nullptr);
    f.type("Page 2");
    EXPECT_EQ(f.engine->begun.size(), 3u);
}

TEST(PopplerFindEngine, FindsEveryOccurrenceWithItsPlaceOnThePage)
{
    const auto document = loadDocument(readFixture("text-pages.pdf"));
    ASSERT_TRUE(document);
    // The pages list has one entry per expected hit, so a page with several hits appears several
    // times.
    struct Case {
        const char *query;
        bool caseSensitive;
        std::vector<int> pages;
    };
    // The first three rows fit together: ignoring case gives six hits, of which four are "abc" and
    // one is "ABC", which leaves one in mixed case on page 0.
    const std::vector<Case> cases = {
        {"abc", false, {0, 0, 0, 0, 1, 2}}, {"abc", true, {0, 0, 1, 2}}, {"ABC", true, {0}},
        {"then abc", false, {0}},           {"gamma abc", false, {}},    {"zebra", false, {}},
    };
    PopplerFindEngine engine;
    // One engine serves all rows, so each row gets a new number and the handlers ignore reports
    // that carry another.
    quint64 generation = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.query) + (c.caseSensitive ? " sensitive" : ""));
        ++generation;
        std::vector<PDFFoundText> hits;
        bool ended = false;
        QMetaObject::Connection onFound =
            QObject::connect(&engine, &PDFFindEngine::found, [&](quint64 g, const std::vector<PDFFoundText> &page) {
                if (g == generation)
                    hits.insert(hits.end(), page.begin(), page.end());
            });
        // Both handlers are connected before begin, so no early report is missed. Once true, ended
        // stays true whatever other numbers arrive.
        QMetaObject::Connection onEnd =
            QObject::connect(&engine, &PDFFindEngine::finished, [&](quint64 g) { ended = ended || g == generation; });
        engine.begin(document, c.query, c.caseSensitive, generation);
        // Waiting runs the event loop, which delivers reports posted from other threads.
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 5000));
        // The handlers hold references to locals of this round, while the engine lives on into the
        // next; they must be gone before those locals are.
        QObject::disconnect(onFound);
        QObject::disconnect(onEnd);
        std::vector<int> pages;
        for (const PDFFoundText &hit : hits) {
            pages.push_back(hit.hit.page);
            EXPECT_TRUE(PDFTextSearch::matchesQuery(hit.text, c.query, c.caseSensitive));
            ASSERT_EQ(hit.hit.rects.size(), 1u);
            // Inside the page as the file shows it (the third page is turned).
            const QSizeF page = document->pageSizes()[std::size_t(hit.hit.page)];
            EXPECT_TRUE(QRectF(QPointF(0, 0), page).contains(hit.hit.rects[0])) << hit.hit.page;
        }
        EXPECT_EQ(pages, c.pages);
    }
}

TEST(PopplerFindEngine, CancelledSearchesReportNothingMore)
{
    const auto document = loadDocument(numberedPages(300));
    PopplerFindEngine engine;
    // Holds one entry per found signal, not per hit, so the count of 11 at the end also relies on
    // each matching page arriving in one signal.
    std::vector<quint64> reported;
    QObject::connect(&engine, &PDFFindEngine::found,
                     [&](quint64 g, const std::vector<PDFFoundText> &) { reported.push_back(g); });
    bool ended = false;
    QObject::connect(&engine, &PDFFindEngine::finished, [&](quint64 g) { ended = ended || g == 2; });
    engine.begin(document, "Page", false, 1);
    // No cancel in between: begin alone has to replace the running search.
    engine.begin(document, "Page 29", false, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 10000));
    // Reports of the first search may have been posted before the switch;
    // none comes after the second started reporting.
    const auto firstOfSecond = std::find(reported.begin(), reported.end(), 2u);
    ASSERT_NE(firstOfSecond, reported.end());
    EXPECT_EQ(std::count(firstOfSecond, reported.end(), 1u), 0);
    // "Page 29" and "Page 290" to "Page 299".
    EXPECT_EQ(std::count(reported.begin(), reported.end(), 2u), 11);
    // The second search has ended by now, so this cancel comes with no search left to stop.
    engine.cancel();
}

// Pages are read on several threads; hits must still come page by page from
// the first, each page once, whether found on every page or only on the last.
TEST(PopplerFindEngine, ReportsHitsInPageOrderWhileReadingInParallel)
{
    // With a single reader the pages would be read in order anyway and the test would show nothing
    // about parallel reading.
    ASSERT_GE(PopplerFindEngine::readerCount(), 2);
    const auto document = loadDocument(numberedPages(240));
    ASSERT_TRUE(document);
    struct Case {
        const char *query;
        std::vector<int> pages;
    };
    std::vector<int> everyPage(240);
    std::iota(everyPage.begin(), everyPage.end(), 0);
    std::vector<int> pagesStartingWithOne;
    // The query "Page 1" also matches longer numbers that start with 1: page 1, 10 to 19 and 100
    // to 199, together 111 pages. Printed numbers are one-based, the expected indexes zero-based.
    for (int page = 1; page <= 240; ++page)
        if (QString::number(page).startsWith(QLatin1Char('1')))
            pagesStartingWithOne.push_back(page - 1);
    const std::vector<Case> cases = {
        {"Page", everyPage},
        {"Page 240", {239}},
        {"Page 1", pagesStartingWithOne},
    };
    // Lives across both passes, as does the document; text kept from the first pass could not be
    // reused otherwise.
    PopplerFindEngine engine;
    quint64 generation = 0;
    // Twice: the first pass reads poppler, the second the kept text.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.query) + " pass " + std::to_string(pass));
            ++generation;
            std::vector<int> pages;
            bool ended = false;
            QMetaObject::Connection onFound =
                QObject::connect(&engine, &PDFFindEngine::found, [&](quint64 g, const std::vector<PDFFoundText> &hits) {
                    EXPECT_FALSE(ended) << "a hit after the end";
                    for (const PDFFoundText &hit : hits)
                        if (g == generation)
                            pages.push_back(hit.hit.page);
                });
            QMetaObject::Connection onEnd = QObject::connect(&engine, &PDFFindEngine::finished,
                                                             [&](quint64 g) { ended = ended || g == generation; });
            engine.begin(document, c.query, false, generation);
            ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 10000));
            QObject::disconnect(onFound);
            QObject::disconnect(onEnd);
            // Comparing whole vectors checks order, gaps and repeats in one go.
            EXPECT_EQ(pages, c.pages);
        }
    }
}

// A cancelled or replaced search never reports its end, nothing of it
// arrives once it was replaced, and what it reported before was a gapless
// run of pages from the first. The second search may end before the third
// replaces it on a slow machine; it may not report anything afterwards.
TEST(PopplerFindEngine, StoppedSearchesEndWithoutFinishing)
{
    const auto document = loadDocument(numberedPages(400));
    PopplerFindEngine engine;
    // The generation allowed to report right now. No search uses 0, so while it is 0 any report
    // counts as late.
    quint64 current = 0;
    std::map<quint64, std::vector<int>> pages;
    std::vector<quint64> ended;
    std::vector<quint64> late;
    QObject::connect(&engine, &PDFFindEngine::found, [&](quint64 g, const std::vector<PDFFoundText> &hits) {
        if (g != current)
            late.push_back(g);
        for (const PDFFoundText &hit : hits)
            pages[g].push_back(hit.hit.page);
    });
    QObject::connect(&engine, &PDFFindEngine::finished, [&](quint64 g) {
        if (g != current)
            late.push_back(g);
        ended.push_back(g);
    });
    // Sets current before the engine starts, so a report sent from within begin would already be
    // judged against the new number.
    const auto begin = [&](const QString &query, quint64 generation) {
        current = generation;
        engine.begin(document, query, false, generation);
    };
    begin("Page", 1);
    engine.cancel();
    current = 0;
    begin("Page", 2);
    // Lets the second search run for a moment, so that it can be replaced midway with some pages
    // already reported.
    QTest::qWait(5);
    begin("Page 400", 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::find(ended.begin(), ended.end(), 3u) != ended.end(); }, 10000));
    // Goes on turning the event loop after the third search has ended, to give stray reports of
    // the earlier ones time to show up in late.
    QTest::qWait(50);
    EXPECT_EQ(late, std::vector<quint64>{}) << "reports of a search after it was replaced";
    EXPECT_EQ(ended.back(), 3u);
    EXPECT_EQ(std::count(ended.begin(), ended.end(), 1u), 0) << "a cancelled search ended";
    EXPECT_EQ(pages[3], std::vector<int>{399});
    // A gapless run from the first page means that each entry equals its position: 0, 1, 2 passes,
    // while 0, 2 fails at position 1. A search that reported nothing passes as well.
    for (quint64 stopped : {1u, 2u}) {
        const std::vector<int> &seen = pages[stopped];
        for (std::size_t index = 0; index < seen.size(); ++index)
            EXPECT_EQ(seen[index], int(index)) << stopped;
    }
    if (std::find(ended.begin(), ended.end(), 2u) != ended.end()) {
        EXPECT_EQ(pages[2].size(), 400u) << "the second search ended before it was replaced: it saw every page";
    }
}

} // namespace
} // namespace tandro
