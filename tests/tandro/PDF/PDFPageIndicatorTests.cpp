/*
 * Exercises the page indicator's model against a real PDF view, without the widget that displays
 * it. The conversion from typed text to a zero-based page index is checked alone, by table. The
 * other tests join a view to a proxy and the proxy to a model, call observe(), and then change the
 * view and read the model back. That covers both directions: scrolling updates the current index,
 * and a committed draft moves the view. The view's lifetime is covered too, as it can end before
 * the proxy and the model do.
 */
#include "tandro/PDF/PDFPageIndicatorModel.h"
#include "tandro/PDF/PDFSurfaceView.h"
#include "tandro/PDF/PDFViewProxy.h"

#include "tests/tandro/PDF/PDFTestSupport.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tandro {
namespace {

using namespace tandro::test;

TEST(PDFPageIndicatorModel, PageJumpTargetTable)
{
    struct Case {
        QString draft;
        // Zero-based, so the draft "7" gives 6; nullopt means that no jump takes place.
        std::optional<int> target;
    };
    // With ten pages, "10" is the last number accepted and "11" the first refused. Blanks and tabs
    // around the number are dropped, but a newline is not. The long row of nines does not fit an
    // int and must be refused rather than wrapped.
    const std::vector<Case> cases = {
        {"7", 6},
        {"  7  ", 6},
        {"\t7\t", 6},
        {"+7", 6},
        {"1", 0},
        {"10", 9},
        {"007", 6},
        {"7a", std::nullopt},
        {"0", std::nullopt},
        {"-2", std::nullopt},
        {"11", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+", std::nullopt},
        {"7 8", std::nullopt},
        {"3.0", std::nullopt},
        {"7\n", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {QString::fromUtf8("\u0667"), std::nullopt}, // an Arabic-Indic seven
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.draft.toStdString());
        EXPECT_EQ(PDFPageIndicatorModel::pageJumpTarget(c.draft, 10), c.target);
    }
    // An empty document has no valid number, so even "1" leads nowhere.
    EXPECT_EQ(PDFPageIndicatorModel::pageJumpTarget("1", 0), std::nullopt);
}

// The order of the members matters: the model takes the proxy's address, so it is built after the
// proxy and destroyed before it.
struct IndicatorFixture {
    IndicatorFixture()
    {
        view.resize(812, 612);
        view.show();
        proxy.setPdfView(&view);
        model.observe();
    }
    PDFSurfaceView view;
    PDFViewProxy proxy;
    PDFPageIndicatorModel model{&proxy};
};

TEST(PDFPageIndicatorModel, FollowsScrollingAndJumps)
{
    IndicatorFixture f;
    EXPECT_EQ(f.model.pageCount(), 0);
    f.model.beginEditing();
    EXPECT_FALSE(f.model.isEditing()) << "no pages, no field";

    f.view.setDocument(loadDocument(numberedPages(10)));
    EXPECT_EQ(f.model.pageCount(), 10);
    EXPECT_EQ(f.model.currentIndex(), 0);
    f.view.goToPage(2);
    EXPECT_EQ(f.model.currentIndex(), 2);

    f.model.beginEditing();
    EXPECT_TRUE(f.model.isEditing());
    // The draft opens with the one-based number of the current page: index 2 reads "3".
    EXPECT_EQ(f.model.draft(), "3");
    f.model.setDraft(" 7 ");
    f.model.commit();
    EXPECT_FALSE(f.model.isEditing());
    EXPECT_EQ(f.model.draft(), "");
    EXPECT_EQ(f.view.currentPageIndex(), 6);
    EXPECT_EQ(f.model.currentIndex(), 6);

    // An invalid entry jumps nowhere but still closes the field.
    f.model.beginEditing();
    f.model.setDraft("11");
    f.model.commit();
    EXPECT_FALSE(f.model.isEditing());
    EXPECT_EQ(f.view.currentPageIndex(), 6);

    f.model.beginEditing();
    f.model.setDraft("2");
    f.model.cancelEditing();
    EXPECT_FALSE(f.model.isEditing());
    EXPECT_EQ(f.view.currentPageIndex(), 6);
}

TEST(PDFPageIndicatorModel, AnotherViewLoadingEndsTheFieldButItsScrollingIsIgnored)
{
    IndicatorFixture f;
    f.view.setDocument(loadDocument(numberedPages(10)));
    PDFSurfaceView other;
    other.resize(400, 300);
    other.setDocument(loadDocument(numberedPages(30)));

    // Attached after the other view's document is loaded, so that load is not counted.
    QSignalSpy changes(&f.model, &PDFPageIndicatorModel::changed);
    other.goToPage(20);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(f.model.pageCount(), 10);

    f.model.beginEditing();
    ASSERT_TRUE(f.model.isEditing());
    other.setDocument(loadDocument(numberedPages(2)));
    EXPECT_FALSE(f.model.isEditing());

    // The proxy losing its view empties the counts.
    f.proxy.setPdfView(nullptr);
    EXPECT_EQ(f.model.pageCount(), 0);
}

// A view being destroyed is already gone for those the proxy tells: when the
// widget announces its end, its pages and layout are freed.
TEST(PDFViewProxy, AViewBeingDestroyedIsGoneForThoseItTells)
{
    PDFViewProxy proxy;
    auto view = std::make_unique<PDFSurfaceView>();
    view->setDocument(loadDocument(numberedPages(3)));
    proxy.setPdfView(view.get());
    PDFPageIndicatorModel model(&proxy);
    model.observe();
    ASSERT_EQ(model.pageCount(), 3);
    // One entry per signal, true if the proxy still held a view. The expected single false means
    // the pointer is cleared before the signal goes out, and that it goes out once.
    std::vector<bool> heldWhenTold;
    QObject::connect(&proxy, &PDFViewProxy::pdfViewChanged,
                     [&] { heldWhenTold.push_back(proxy.pdfView() != nullptr); });
    view.reset();
    EXPECT_EQ(heldWhenTold, std::vector<bool>{false});
    EXPECT_EQ(model.pageCount(), 0);
}

} // namespace
} // namespace tandro
