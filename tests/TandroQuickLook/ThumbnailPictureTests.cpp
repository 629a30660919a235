// Whether a thumbnail shows only the empty page: the view's background,
// with or without the version badge in its corner.
#include "TandroQuickLook/ThumbnailPicture.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

using namespace tandro;

// Each picture is checked as drawn and again with its colours inverted, so the answer has to come
// from differences to the background and not from white itself.
TEST(ThumbnailPicture, OnlyTheBackgroundAndTheBadgeCornerCountAsEmpty)
{
    struct Case {
        const char *name;
        std::function<void(QPainter &)> draw;
        bool empty;
    };
    // A thumbnail's size: the 800 by 600 view scaled to 256 wide.
    const QSize size(256, 192);
    // The dot differs from white by only 5 per channel and covers one pixel, so neither faint nor
    // tiny marks may be ignored. The last two cases each run along an edge that the badge's corner
    // also touches: the line covers x 0 to 99 at the bottom, the column y 0 to 99 at the right.
    // Leaving out a whole bottom strip or right strip would miss one of them.
    const QList<Case> cases{
        {"one colour", [](QPainter &) {}, true},
        {"one colour and the badge",
         [](QPainter &p) {
             p.setRenderHint(QPainter::Antialiasing);
             p.setBrush(QColor(40, 40, 40, 140));
             p.setPen(Qt::NoPen);
             p.drawRoundedRect(QRectF(200, 178, 53, 11), 1.5, 1.5);
         },
         true},
        {"a heading and text",
         [](QPainter &p) {
             p.fillRect(QRect(10, 10, 120, 8), QColor(30, 30, 30));
             p.fillRect(QRect(10, 28, 180, 3), QColor(90, 90, 90));
         },
         false},
        {"a single dot in the middle", [](QPainter &p) { p.fillRect(QRect(128, 96, 1, 1), QColor(250, 250, 250)); },
         false},
        {"a line along the bottom, left of the badge",
         [](QPainter &p) { p.fillRect(QRect(0, 190, 100, 2), QColor(0, 0, 0)); }, false},
        {"a column along the right, above the badge",
         [](QPainter &p) { p.fillRect(QRect(250, 0, 6, 100), QColor(0, 0, 0)); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage picture(size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(QColor(255, 255, 255));
        QPainter painter(&picture);
        c.draw(painter);
        // The painter has to let go of the picture before its pixels are read and inverted.
        painter.end();
        EXPECT_EQ(showsOnlyBackground(picture), c.empty);
        // A dark page is no different.
        picture.invertPixels();
        EXPECT_EQ(showsOnlyBackground(picture), c.empty);
    }
    EXPECT_TRUE(showsOnlyBackground(QImage())) << "no picture shows nothing";
}
