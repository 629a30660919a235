// Diagrams as images in the real page: what each image carries and when it
// is in.
#include "TandroKit/Page/ViewerBridge.h"

#include "tests/support/ViewerPageHarness.h"

#include <gtest/gtest.h>

using namespace tandro;
using tandro::test::ViewerPageHarness;

namespace {

// What is wrong with every diagram image under the document root, once the
// render has settled: one line per fault, empty when all is well.
const QString imageFaults = QStringLiteral(R"JS((() => {
  const faults = [];
  const boxes = [...document.querySelectorAll('.tandro-mermaid')];
  if (!boxes.length) faults.push('no diagram');
  for (const [i, box] of boxes.entries()) {
    const img = box.querySelector('img.tandro-mermaid-image');
    if (!img) { faults.push(i + ': no image: ' + box.textContent.slice(0, 200)); continue; }
    if (!box.classList.contains('tandro-mermaid-drawn')) faults.push(i + ': not marked drawn');
    if (!img.complete || img.naturalWidth === 0) faults.push(i + ': image not decoded');
    const text = decodeURIComponent(img.src.slice(img.src.indexOf(',') + 1));
    const doc = new DOMParser().parseFromString(text, 'image/svg+xml');
    const root = doc.documentElement;
    if (doc.querySelector('parsererror') || root.namespaceURI !== 'http://www.w3.org/2000/svg' || root.localName !== 'svg') {
      faults.push(i + ': not an SVG document');
      continue;
    }
    const viewBox = root.getAttribute('viewBox').split(/[\s,]+/).map(Number);
    const size = [Math.ceil(viewBox[2]), Math.ceil(viewBox[3])];
    if (img.naturalWidth !== size[0] || img.naturalHeight !== size[1])
      faults.push(i + ': ' + img.naturalWidth + 'x' + img.naturalHeight + ' for a drawing of ' + size.join('x'));
    if (root.hasAttribute('style')) faults.push(i + ': the drawing keeps the style that squeezes it');
    for (const node of doc.querySelectorAll('*')) {
      if (node.localName === 'script') faults.push(i + ': a script');
      for (const attr of node.attributes)
        if (attr.name.toLowerCase().startsWith('on')) faults.push(i + ': a handler ' + attr.name);
    }
  }
  return faults.join('\n');
})())JS");

} // namespace

// The render settles once the diagrams in view are images that are in:
// decoded, as large as the drawing, well-formed SVG without scripts. Links
// (xlink:href, click lines) and every kind of drawing included.
TEST(DiagramImagePage, diagramsInViewAreDecodedImagesOfTheirDrawingsSizeWhenTheRenderSettles)
{
    struct Case {
        const char *name;
        QString content;
        QString type;
    };
    const QList<Case> cases{
        {"flowchart", QStringLiteral("flowchart LR\n  A[Start] --> B{Check}\n  B -->|yes| C[Done]\n  B -->|no| A\n"),
         QStringLiteral("mmd")},
        {"links", QStringLiteral("flowchart TD\n  A --> B\n  click A \"https://example.com\" \"tip\"\n"),
         QStringLiteral("mmd")},
        {"sequence", QStringLiteral("sequenceDiagram\n  Alice->>Bob: Hello\n  Bob-->>Alice: Hi\n"),
         QStringLiteral("mmd")},
        {"class", QStringLiteral("classDiagram\n  Animal <|-- Duck\n  Animal : +int age\n"), QStringLiteral("mmd")},
        {"three in a note",
         QStringLiteral("# Note\n\n```mermaid\ngraph LR\n  A --> B\n```\n\n```mermaid\ngraph TD\n  C --> D\n```\n\n"
                        "```mermaid\npie\n  \"a\" : 1\n  \"b\" : 2\n```\n"),
         QStringLiteral("md")},
    };
    ViewerPageHarness page({ViewerBridge::hostFeaturesScript(true, true, true)});
    ASSERT_TRUE(page.load());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Looked at as the render's promise settles, before any later task.
        const auto render = ViewerBridge::renderScript(c.content, c.type, std::nullopt);
        ASSERT_TRUE(render);
        ASSERT_TRUE(page.runAwaited(QStringLiteral("await ") + *render + QStringLiteral(" window.diagramFaults = ") +
                                        imageFaults + u';',
                                    30000));
        EXPECT_EQ(page.evaluate(QStringLiteral("window.diagramFaults")).toString().toStdString(), "");
    }
    EXPECT_TRUE(page.remoteRequests().isEmpty());
}

// Diagrams in view are on screen before any diagram only near the view is
// drawn: drawing ahead of the reader must not hold back the frame that shows
// what is in view. Those near the view follow.
TEST(DiagramImagePage, diagramsNearTheViewWaitUntilThoseInViewAreShown)
{
    QString note;
    for (int i = 0; i < 12; ++i)
        note += QStringLiteral("## Part %1\n\nText.\n\n```mermaid\ngraph LR\n  A%1 --> B%1\n```\n\n").arg(i);
    ViewerPageHarness page;
    ASSERT_TRUE(page.load());
    const auto render = ViewerBridge::renderScript(note, QStringLiteral("md"), std::nullopt);
    ASSERT_TRUE(render);
    // Counted as the render's promise settles, before any later task.
    ASSERT_TRUE(page.runAwaited(QStringLiteral("await ") + *render + QStringLiteral(R"JS(
const boxes = [...document.querySelectorAll('.tandro-mermaid')];
const inView = (box) => { const r = box.getBoundingClientRect(); return r.bottom > 0 && r.top < innerHeight; };
window.counted = {
  inView: boxes.filter(inView).length,
  inViewDrawn: boxes.filter((box) => inView(box) && box.querySelector('img')).length,
  belowDrawn: boxes.filter((box) => !inView(box) && box.querySelector('img')).length,
};)JS"),
                                30000));
    const QVariantMap counted = page.evaluate(QStringLiteral("window.counted")).toMap();
    EXPECT_GT(counted.value(QStringLiteral("inView")).toInt(), 0);
    EXPECT_EQ(counted.value(QStringLiteral("inViewDrawn")), counted.value(QStringLiteral("inView")));
    EXPECT_EQ(counted.value(QStringLiteral("belowDrawn")).toInt(), 0);
    // Those near the view (within a screen or so below it) are drawn next.
    EXPECT_TRUE(page.waitFor(
        QStringLiteral("[...document.querySelectorAll('.tandro-mermaid')].filter((box) => box.querySelector('img'))"
                       ".length > window.counted.inView"),
        10000));
}
