// The find bar over a PDF and the page's find and jump bars are one design:
// the same frame, field, counter and buttons at the same sizes, in the same
// order, side by side in the real engine.
#include "tandro/PDF/PDFFindBar.h"
#include "tandro/PDF/PDFFindModel.h"
#include "tandro/PDF/PDFSurfaceView.h"
#include "tandro/PDF/PDFViewProxy.h"

#include "TandroKit/Page/ViewerJumpBridge.h"
#include "tests/support/ViewerPageHarness.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace tandro {
namespace {

using tandro::test::ViewerPageHarness;

// The page's bar measured by the engine: boxes relative to the bar, the
// frame's computed style, and its buttons' symbols in order.
const char *measureBar = R"JS((() => {
  const bar = document.querySelector('.tbar');
  const origin = bar.getBoundingClientRect();
  const box = (node) => {
    if (!node) return null;
    const r = node.getBoundingClientRect();
    return { x: r.left - origin.left, y: r.top - origin.top, w: r.width, h: r.height };
  };
  const style = getComputedStyle(bar);
  const field = bar.querySelector('.tbar-field');
  const fieldStyle = getComputedStyle(field);
  const status = bar.querySelector('.tbar-status');
  return JSON.stringify({
    top: origin.top,
    right: document.documentElement.clientWidth - origin.right,
    bar: box(bar),
    radius: parseFloat(style.borderTopLeftRadius),
    padding: [style.paddingLeft, style.paddingTop, style.paddingRight, style.paddingBottom].map(parseFloat),
    inset: style.boxShadow,
    field: box(field),
    fieldRadius: parseFloat(fieldStyle.borderTopLeftRadius),
    fieldPadding: [fieldStyle.paddingLeft, fieldStyle.paddingTop, fieldStyle.paddingRight, fieldStyle.paddingBottom]
      .map(parseFloat),
    input: box(bar.querySelector('.tbar-input')),
    inputFont: parseFloat(getComputedStyle(bar.querySelector('.tbar-input')).fontSize),
    toggle: box(bar.querySelector('.tbar-toggle')),
    toggleFont: parseFloat(getComputedStyle(bar.querySelector('.tbar-toggle') ?? bar).fontSize),
    status: box(status),
    statusFont: parseFloat(getComputedStyle(status).fontSize),
    statusMin: parseFloat(getComputedStyle(status).minWidth),
    statusAlign: getComputedStyle(status).textAlign,
    buttons: [...bar.querySelectorAll('.tbar-row > .tbar-button')].map((b) => ({
      box: box(b),
      symbol: b.querySelector('svg')?.getAttribute('data-symbol') ?? '',
      label: b.getAttribute('aria-label') ?? '',
      title: b.title,
    })),
  });
})())JS";

// Switches the page's bar to `mode`, waits until the element of that mode exists, then runs the
// measuring script. The script hands back a JSON string, not an object, so it is parsed here; text
// that does not parse gives an empty object, which the caller checks for. The checks inside are
// EXPECT because ASSERT cannot be used in a function that returns a value.
QJsonObject measure(ViewerPageHarness &page, const QString &mode)
{
    EXPECT_TRUE(page.run(ViewerJumpBridge::toggleBarModeScript(mode)));
    EXPECT_TRUE(page.waitFor(QStringLiteral("document.querySelector('.tbar-%1')").arg(mode)));
    return QJsonDocument::fromJson(page.evaluate(QString::fromUtf8(measureBar)).toString().toUtf8()).object();
}

// Reads a box written by the script. A node the page does not have arrives as null and becomes a
// rectangle of zeros, so its absence shows up as a size mismatch and not as a crash.
QRectF rectOf(const QJsonValue &value)
{
    const QJsonObject o = value.toObject();
    return QRectF(o["x"].toDouble(), o["y"].toDouble(), o["w"].toDouble(), o["h"].toDouble());
}

// A widget's geometry relative to the bar.
QRectF rectIn(const QWidget *widget, const QWidget *bar)
{
    // mapTo() needs `bar` to be an ancestor of the widget, at any depth. QRectF matters for the
    // edges: x 10 and width 20 give a right of 30, where QRect would say 29 and put every gap off
    // by one.
    return QRectF(widget->mapTo(bar, QPoint(0, 0)), QSizeF(widget->size()));
}

// Lays out the widget bar once, then measures the page's bar in two modes against it. The frame
// and the close button are compared in both modes, the full button row, the switch and the counter
// in search mode only.
TEST(FindBarDesign, PDFAndPageBarsShareFrameFieldCounterAndButtons)
{
    // Declaration order matters: locals go in reverse, so the bar is destroyed before its parent
    // `surface` and before the model and proxy. Were the parent to go first, it would delete a
    // child that lives on the stack.
    PDFViewProxy proxy;
    PDFFindModel model(&proxy, nullptr);
    QWidget surface;
    surface.resize(1000, 760);
    PDFFindBar pdfBar(&model, &surface);
    pdfBar.adjustSize();
    surface.show();
    // Sizes and positions are read from here on, and they mean something only once the layout has
    // run; waiting also lets the events that trigger it through.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pdfBar.isVisible() && pdfBar.layout()->geometry().isValid(); }, 5000));

    const QWidget *fill = pdfBar.field()->parentWidget();
    const QMargins rowMargins = pdfBar.layout()->contentsMargins();
    const QMargins fillMargins = fill->layout()->contentsMargins();
    // Asked for by type alone, so this relies on the counter being the label that the search meets
    // first under the bar.
    const auto *counter = pdfBar.findChild<QLabel *>();
    ASSERT_NE(counter, nullptr);
    std::vector<const PDFSymbolButton *> pdfButtons;
    for (int i = 0; i < pdfBar.layout()->count(); ++i) {
        // Only the layout's own items are visited, as the script takes only direct children of the
        // row. Spacers have no widget, and the cast turns that null into a skip. Layout order
        // becomes the order compared later.
        if (const auto *button = qobject_cast<const PDFSymbolButton *>(pdfBar.layout()->itemAt(i)->widget()))
            pdfButtons.push_back(button);
    }
    const auto *matchCase = pdfBar.findChild<PDFSymbolButton *>(QStringLiteral("pdf-find-match-case"));
    ASSERT_NE(matchCase, nullptr);

    ViewerPageHarness page;
    ASSERT_TRUE(page.load());
    ASSERT_TRUE(page.run(ViewerJumpBridge::jumpAvailabilityScript({QStringLiteral("heading")})));
    for (const QString &mode : {QStringLiteral("search"), QStringLiteral("heading")}) {
        SCOPED_TRACE(mode.toStdString());
        const QJsonObject bar = measure(page, mode);
        // Stops here when nothing was measured; otherwise each missing number would read as 0 and
        // bury the cause under a row of mismatches.
        ASSERT_FALSE(bar.isEmpty());
        const QJsonArray padding = bar["padding"].toArray();
        const QJsonArray fieldPadding = bar["fieldPadding"].toArray();

        // The frame: placement, height, corner radius, padding, the hairline.
        struct Measure {
            const char *what;
            double pdf;
            double page;
        };
        // Both distances come from the page's viewport: with a client width of 1000 and the bar
        // ending at 990, `right` is 10. The widget side uses the panel's constants, not the
        // position of `pdfBar` on the bare surface.
        const std::vector<Measure> frame = {
            {"distance from the top", PDFFloatingPanel::outerPadding, bar["top"].toDouble()},
            {"distance from the right", PDFFloatingPanel::outerPadding, bar["right"].toDouble()},
            {"height", double(pdfBar.height()), rectOf(bar["bar"]).height()},
            {"corner radius", PDFFloatingPanel::cornerRadius, bar["radius"].toDouble()},
            {"padding left", double(rowMargins.left()), padding[0].toDouble()},
            {"padding top", double(rowMargins.top()), padding[1].toDouble()},
            {"padding right", double(rowMargins.right()), padding[2].toDouble()},
            {"padding bottom", double(rowMargins.bottom()), padding[3].toDouble()},
            {"field fill height", double(fill->height()), rectOf(bar["field"]).height()},
            {"field fill top", rectIn(fill, &pdfBar).top(), rectOf(bar["field"]).top()},
            {"field fill left", rectIn(fill, &pdfBar).left(), rectOf(bar["field"]).left()},
            {"field fill radius", 4, bar["fieldRadius"].toDouble()},
            {"field fill padding left", double(fillMargins.left()), fieldPadding[0].toDouble()},
            {"field fill padding top", double(fillMargins.top()), fieldPadding[1].toDouble()},
            {"field height", double(pdfBar.field()->height()), rectOf(bar["input"]).height()},
            {"field font", double(pdfBar.field()->font().pixelSize()), bar["inputFont"].toDouble()},
        };
        // Equal here means within a few rounding steps, so half a pixel, 28.5 against 28, already
        // fails.
        for (const Measure &m : frame)
            EXPECT_DOUBLE_EQ(m.page, m.pdf) << m.what;
        EXPECT_NE(bar["inset"].toString().indexOf(QLatin1String("inset")), -1) << "the border is drawn inside";
        EXPECT_NE(bar["inset"].toString().indexOf(QLatin1String("0.5px")), -1) << "the border is a hairline";

        // Buttons: symbol, size and order, each named as its tooltip.
        const QJsonArray buttons = bar["buttons"].toArray();
        ASSERT_GE(buttons.size(), 1);
        // Close is taken as the last button of either bar, which lets it be compared even when the
        // rows hold different buttons.
        const QJsonObject close = buttons.last().toObject();
        EXPECT_EQ(close["symbol"].toString(), pdfButtons.back()->symbol());
        EXPECT_EQ(rectOf(close["box"]).size(), QSizeF(pdfButtons.back()->size()));
        // The bars may differ in width, so the difference is added: close ending at 392 in a
        // widget bar of 400 must end at 412 in a page bar of 420. Both then leave 8 to the right
        // edge.
        EXPECT_DOUBLE_EQ(rectOf(close["box"]).right(),
                         rectIn(pdfButtons.back(), &pdfBar).right() + (rectOf(bar["bar"]).width() - pdfBar.width()));
        for (const QJsonValue &button : buttons) {
            // The script writes a missing label or title as an empty string; without this check
            // two missing ones would count as equal.
            EXPECT_FALSE(button["label"].toString().isEmpty());
            EXPECT_EQ(button["label"].toString(), button["title"].toString());
        }
        // The rest needs a button-for-button match with the find bar, which is asked of the search
        // bar alone.
        if (mode != QLatin1String("search"))
            continue;

        // Must hold before the loop, which uses one index for both lists.
        ASSERT_EQ(buttons.size(), qsizetype(pdfButtons.size()));
        for (size_t i = 0; i < pdfButtons.size(); ++i) {
            const QJsonObject button = buttons[qsizetype(i)].toObject();
            EXPECT_EQ(button["symbol"].toString(), pdfButtons[i]->symbol()) << i;
            EXPECT_EQ(rectOf(button["box"]).size(), QSizeF(pdfButtons[i]->size())) << i;
            // Only the vertical position is compared per button; the horizontal one is held by the
            // close button's edge and the gaps around the counter.
            EXPECT_DOUBLE_EQ(rectOf(button["box"]).top(), rectIn(pdfButtons[i], &pdfBar).top()) << i;
        }
        // The field keeps its width; the switches sit in its fill.
        EXPECT_DOUBLE_EQ(rectOf(bar["input"]).width(), double(pdfBar.field()->width()));
        EXPECT_EQ(rectOf(bar["toggle"]).size(), QSizeF(matchCase->size()));
        EXPECT_DOUBLE_EQ(rectOf(bar["toggle"]).top(), rectIn(matchCase, &pdfBar).top());
        // The counter: its font, its least width, centred, between the
        // field and the buttons, with the same gaps.
        EXPECT_DOUBLE_EQ(bar["statusFont"].toDouble(), double(counter->font().pixelSize()));
        // The least width is compared, not the drawn one, which may depend on the text shown. A
        // page value that is no number ends up as 0.
        EXPECT_DOUBLE_EQ(bar["statusMin"].toDouble(), double(counter->minimumWidth()));
        EXPECT_EQ(bar["statusAlign"].toString(), QStringLiteral("center"));
        const QRectF status = rectOf(bar["status"]);
        // Gaps, not absolute positions: a field ending at 200 and a counter starting at 208 give
        // 8, wherever the bar places them. The check below does the same from the counter's right
        // edge to the first button.
        EXPECT_DOUBLE_EQ(status.left() - rectOf(bar["field"]).right(),
                         rectIn(counter, &pdfBar).left() - rectIn(fill, &pdfBar).right());
        EXPECT_DOUBLE_EQ(rectOf(buttons[0]["box"]).left() - status.right(),
                         rectIn(pdfButtons[0], &pdfBar).left() - rectIn(counter, &pdfBar).right());
    }
}

} // namespace
} // namespace tandro
