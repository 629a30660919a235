/*
 * Pins down the arithmetic behind the PDF view as plain functions, with no widget, document or
 * event loop. Page sizes are turned, reduced to one largest size and made into a fit scale; the
 * same sizes form a column that is laid out into frames at a given scale. Separate functions find
 * the current page, convert between scroll offset and fraction, map keys to scroll distances and
 * limit the zoom. Many expected values include the fit margin of 12, half of it on each side, so a
 * view of 812 x 612 leaves 800 x 600 for the page.
 */
#include "tandro/PDF/PDFSurfaceLayout.h"

#include <gtest/gtest.h>

namespace tandro {
namespace {

namespace L = PDFSurfaceLayout;
using Scroll = L::KeyboardScroll;

TEST(PDFSurfaceLayout, FitScaleTable)
{
    struct Case {
        const char *name;
        std::vector<QSizeF> pages;
        int rotation;
        QSizeF view;
        double expected;
    };
    // The scale is the smaller of the two ratios of free space to page size. For a 100 x 200 page
    // in 1012 x 412 that is min(1000 / 100, 400 / 200) = 2. Without pages, or with no space left
    // inside the margin, the answer is 1.0, so callers do not get a zero or negative scale.
    const std::vector<Case> cases = {
        {"portrait fits the height", {{600, 800}}, 0, {1012, 812}, 1.0},
        {"wide view, tall page: height decides", {{100, 200}}, 0, {1012, 412}, 2.0},
        {"narrow view: width decides", {{100, 200}}, 0, {112, 1012}, 1.0},
        {"mixed pages: widest width and tallest height from different pages",
         {{100, 400}, {300, 100}},
         0,
         {612, 812},
         2.0},
        {"after a quarter turn the landscape page counts as portrait", {{100, 400}, {300, 100}}, 90, {812, 612}, 2.0},
        {"the same view unturned", {{100, 400}, {300, 100}}, 0, {812, 612}, 1.5},
        {"view no larger than the margin", {{100, 100}}, 0, {12, 500}, 1.0},
        {"view narrower than the margin", {{100, 100}}, 0, {5, 500}, 1.0},
        {"no pages", {}, 0, {800, 600}, 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(L::fitScale(L::largestPageSize(c.pages, c.rotation), c.view), c.expected);
    }
}

TEST(PDFSurfaceLayout, LargestPageTakesEachAxisSeparately)
{
    const std::vector<QSizeF> pages = {{612, 792}, {792, 612}, {300, 300}};
    // No single page is 792 x 792: the width comes from the second page and the height from the
    // first. A scale that fits this size therefore fits every page.
    EXPECT_EQ(L::largestPageSize(pages, 0), QSizeF(792, 792));
    // A turn by 270 swaps the sides first, giving 400 x 100 and 100 x 300, and the maxima are
    // taken after that.
    EXPECT_EQ(L::largestPageSize({{100, 400}, {300, 100}}, 270), QSizeF(400, 300));
    EXPECT_EQ(L::largestPageSize({}, 0), QSizeF(0, 0));
}

TEST(PDFSurfaceLayout, RotationTable)
{
    struct Case {
        int degrees;
        int expected;
    };
    // Results lie from 0 up to but not including 360. The remainder in C++ keeps the sign, -450 %
    // 360 being -90, so negative input needs a further 360 to reach 270.
    for (const Case &c : std::vector<Case>{{0, 0}, {90, 90}, {-90, 270}, {360, 0}, {450, 90}, {-450, 270}, {-360, 0}}) {
        SCOPED_TRACE(c.degrees);
        EXPECT_EQ(L::normalizedDegrees(c.degrees), c.expected);
    }
    EXPECT_EQ(L::rotatedSize({100, 200}, 90), QSizeF(200, 100));
    EXPECT_EQ(L::rotatedSize({100, 200}, -180), QSizeF(100, 200));
}

TEST(PDFSurfaceLayout, RotatedRectanglesStayOnTheSameSpotOfThePage)
{
    // A mark at the top left of a 100 x 200 page.
    const QRectF mark(10, 20, 30, 5);
    const QSizeF page(100, 200);
    // The mark and the page size are both given unturned; the result is measured from the top left
    // corner of the turned page.
    EXPECT_EQ(L::rotateRect(mark, page, 0), mark);
    // Turned clockwise, the top left corner moves to the top right.
    EXPECT_EQ(L::rotateRect(mark, page, 90), QRectF(175, 10, 5, 30));
    // A half turn measures from the opposite corner: x = 100 - 10 - 30 = 60 and y = 200 - 20 - 5 =
    // 175.
    EXPECT_EQ(L::rotateRect(mark, page, 180), QRectF(60, 175, 30, 5));
    EXPECT_EQ(L::rotateRect(mark, page, 270), QRectF(20, 60, 5, 30));
    EXPECT_EQ(L::rotateRect(mark, page, -90), L::rotateRect(mark, page, 270));
}

TEST(PDFSurfaceLayout, PagesStackInOneCentredColumn)
{
    // The column holds unscaled pages with their rotation applied, and the scale comes in only at
    // layoutPages().
    const auto column = [](std::vector<QSizeF> pages, int rotation = 0) {
        return std::make_shared<const L::PageColumn>(L::makeColumn(pages, rotation));
    };
    // At scale 2 the pages measure 200 x 400 and 600 x 200. The margin and the gap between pages
    // are not scaled, so they are added as they stand.
    const L::PageFrames frames = L::layoutPages(column({{100, 200}, {300, 100}}), 2.0);
    ASSERT_EQ(frames.count(), 2);
    EXPECT_DOUBLE_EQ(frames.top(0), L::fitMargin / 2);
    EXPECT_DOUBLE_EQ(frames.top(1), L::fitMargin / 2 + 400 + L::pageSpacing);
    EXPECT_DOUBLE_EQ(frames.width, 600 + L::fitMargin);
    EXPECT_DOUBLE_EQ(frames.height, L::fitMargin + 400 + L::pageSpacing + 200);
    // Centred in a view wider than the column, else in the column.
    EXPECT_DOUBLE_EQ(frames.frame(0, 1000).left(), 400);
    // The column is 600 + 12 = 612 wide and the view only 10, so the page is centred in the
    // column, at 206. This keeps the left edge from going negative.
    EXPECT_DOUBLE_EQ(frames.frame(0, 10).left(), (612 - 200) / 2.0);
    // An index past the last page gives a null rectangle.
    EXPECT_TRUE(frames.frame(2, 100).isNull());

    // The largest page at fit scale fills the view but the margin: no scrolling.
    const QSizeF view(800, 600);
    const double scale = L::fitScale({612, 792}, view);
    // The height decides here: the scale is 588 / 792, so the page is 588 high and the margin
    // brings it to 600. The tolerance allows for rounding in the division.
    EXPECT_NEAR(L::layoutPages(column({{612, 792}}), scale).height, view.height(), 1e-9);

    // Pages far too small for a pixel still get one.
    const L::PageFrames slivers = L::layoutPages(column({{0.001, 0.001}}), 1.0);
    EXPECT_EQ(slivers.size(0), QSizeF(1, 1));

    // Turned a quarter: the second page stands upright under the first.
    const L::PageFrames turned = L::layoutPages(column({{100, 200}, {300, 100}}, 90), 1.0);
    EXPECT_EQ(turned.size(0), QSizeF(200, 100));
    EXPECT_DOUBLE_EQ(turned.top(1), L::fitMargin / 2 + 100 + L::pageSpacing);
    EXPECT_DOUBLE_EQ(turned.width, 200 + L::fitMargin);

    // The same binary search over frames, at a scale, ten thousand pages.
    const L::PageFrames many = L::layoutPages(column(std::vector<QSizeF>(10000, QSizeF(20, 10))), 2.0);
    // Pages are 20 high at this scale, so a point 5 below a page's top still lies within that
    // page.
    for (int page : {0, 1, 4999, 9999})
        EXPECT_EQ(L::currentPageIndex(many, many.top(page) + 5), page);
    // A null column is allowed and behaves like a document without pages.
    EXPECT_EQ(L::currentPageIndex(L::layoutPages(nullptr, 1.0), 100), 0);
}

TEST(PDFSurfaceLayout, CurrentPageByBinarySearch)
{
    const std::vector<double> tops = {6, 214, 422, 630, 838};
    struct Case {
        double middle;
        int expected;
    };
    // The current page is the last one whose top is at or above the given position: 214 gives page
    // 1, while 213 still gives page 0. Positions above the first top give 0, and those beyond the
    // last top give the last page.
    const std::vector<Case> cases = {
        {0, 0}, {6, 0}, {213, 0}, {214, 1}, {215, 1}, {630, 3}, {837.9, 3}, {838, 4}, {100000, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.middle);
        EXPECT_EQ(L::currentPageIndex(tops, c.middle), c.expected);
    }
    EXPECT_EQ(L::currentPageIndex(std::vector<double>{}, 50), 0);
    EXPECT_EQ(L::currentPageIndex(std::vector<double>{6}, 0), 0);

    // Ten thousand pages: every probe lands on the right page.
    std::vector<double> many;
    for (int page = 0; page < 10000; ++page)
        many.push_back(page * 10.0);
    // The first and last pages are included because an off-by-one in the search would show there.
    for (int page : {0, 1, 4999, 9998, 9999}) {
        EXPECT_EQ(L::currentPageIndex(many, page * 10.0 + 5), page);
    }
}

TEST(PDFSurfaceLayout, ScrollFractionAndRestore)
{
    struct Case {
        double offset;
        double room;
        double fraction;
    };
    // The fraction is the offset divided by the room to scroll, held between 0 and 1. A room of
    // zero or less means the document fits the view, and gives 0 instead of a division by zero.
    for (const Case &c :
         std::vector<Case>{{0, 100, 0}, {50, 100, 0.5}, {100, 100, 1}, {150, 100, 1}, {10, 0, 0}, {10, -20, 0}}) {
        EXPECT_DOUBLE_EQ(L::documentFraction(c.offset, c.room), c.fraction) << c.offset << " in " << c.room;
    }
    struct Restore {
        double fraction;
        double room;
        std::optional<double> offset;
    };
    // The way back from a fraction. Without room the result is nullopt, not 0, which keeps
    // "nothing to scroll" apart from "scroll to the top".
    for (const Restore &c : std::vector<Restore>{{0.5, 1000, 500.0},
                                                 {1.5, 1000, 1000.0},
                                                 {-0.5, 1000, 0.0},
                                                 {0.25, 0, std::nullopt},
                                                 {0.25, -30, std::nullopt}}) {
        EXPECT_EQ(L::offsetForFraction(c.fraction, c.room), c.offset) << c.fraction << " of " << c.room;
    }
}

TEST(PDFSurfaceLayout, KeyboardScrollTable)
{
    using Step = Scroll::Step;
    using Direction = Scroll::Direction;
    struct Case {
        int key;
        bool shift;
        std::optional<Scroll> expected;
    };
    // Shift reverses the direction for Space, but for J and the arrows it keeps the direction and
    // lengthens the step from a line to half a page.
    const std::vector<Case> cases = {
        {Qt::Key_Space, false, Scroll{Step::page, Direction::down}},
        {Qt::Key_Space, true, Scroll{Step::page, Direction::up}},
        {Qt::Key_J, false, Scroll{Step::line, Direction::down}},
        {Qt::Key_Down, false, Scroll{Step::line, Direction::down}},
        {Qt::Key_J, true, Scroll{Step::halfPage, Direction::down}},
        {Qt::Key_K, false, Scroll{Step::line, Direction::up}},
        {Qt::Key_Up, true, Scroll{Step::halfPage, Direction::up}},
        {Qt::Key_PageDown, false, Scroll{Step::page, Direction::down}},
        {Qt::Key_PageUp, false, Scroll{Step::page, Direction::up}},
        {Qt::Key_A, false, std::nullopt},
        {Qt::Key_Return, false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(L::keyboardScroll(c.key, c.shift), c.expected);
    }
    // Down is positive. Page and half page follow the visible height, 600 here, while a line is 24
    // whatever the height.
    EXPECT_DOUBLE_EQ(L::scrollAmount({Step::page, Direction::down}, 600), 600);
    EXPECT_DOUBLE_EQ(L::scrollAmount({Step::page, Direction::up}, 600), -600);
    EXPECT_DOUBLE_EQ(L::scrollAmount({Step::halfPage, Direction::down}, 600), 300);
    EXPECT_DOUBLE_EQ(L::scrollAmount({Step::line, Direction::up}, 600), -24);

    // Past the end stops at the room; above the top stays at 0.
    EXPECT_DOUBLE_EQ(L::clampedScrollTarget(990, 24, 1000), 1000);
    EXPECT_DOUBLE_EQ(L::clampedScrollTarget(10, -24, 1000), 0);
    // A negative room is treated as 0, so the target cannot fall below the top.
    EXPECT_DOUBLE_EQ(L::clampedScrollTarget(10, 24, -5), 0);
    EXPECT_DOUBLE_EQ(L::clampedScrollTarget(100, 300, 1000), 400);
}

TEST(PDFSurfaceLayout, ZoomSteps)
{
    double zoom = 1.0;
    std::vector<double> ins;
    for (int step = 0; step < 5; ++step)
        ins.push_back(zoom = L::zoomAfter(ZoomChange::zoomIn, zoom));
    // Each step adds 0.25 and the fifth is held at 2.0. These values are exact in binary, so
    // comparing the vectors directly works.
    EXPECT_EQ(ins, (std::vector<double>{1.25, 1.5, 1.75, 2.0, 2.0}));
    EXPECT_DOUBLE_EQ(L::zoomAfter(ZoomChange::zoomOut, 0.6), 0.5);
    // Not snapped to quarter steps.
    EXPECT_DOUBLE_EQ(L::zoomAfter(ZoomChange::zoomIn, 1.1), 1.35);
    EXPECT_DOUBLE_EQ(L::zoomAfter(ZoomChange::zoomIn, 1.3), 1.55);
    EXPECT_DOUBLE_EQ(L::zoomAfter(ZoomChange::reset, 1.3), 1.0);
    EXPECT_DOUBLE_EQ(L::clampZoom(0.0), 0.5);
    EXPECT_DOUBLE_EQ(L::clampZoom(7), 2.0);
    // NaN compares false with both limits, so comparing alone would not catch it; it becomes the
    // neutral 1.0.
    EXPECT_DOUBLE_EQ(L::clampZoom(std::nan("")), 1.0);
}

} // namespace
} // namespace tandro
