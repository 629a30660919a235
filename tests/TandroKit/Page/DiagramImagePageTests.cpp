// Diagrams as images in the real page: what each image carries and when it
// is in.
#include "TandroKit/Page/ViewerBridge.h"

#include "tests/support/ViewerPageHarness.h"

#include <QWebEngineView>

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

// Script text defining `inPage(img, look)`: the image's drawing put in the
// page as it is in the image, what `look(drawing)` answers, and the drawing
// taken out again.
const QString drawingInPage = QStringLiteral(R"JS(
const inPage = (img, look) => {
  const holder = document.createElement('div');
  holder.innerHTML = decodeURIComponent(img.src.slice(img.src.indexOf(',') + 1));
  document.body.append(holder);
  try {
    return look(holder.querySelector('svg'));
  } finally {
    holder.remove();
  }
};
)JS");

// Renders `note` in a page tall enough to show every diagram at once and
// runs `script` as the render's promise settles, before any later task.
bool renderTallNoteAndRun(ViewerPageHarness &page, const QString &note, const QString &script)
{
    page.view()->resize(1000, 4000);
    const auto render = ViewerBridge::renderScript(note, QStringLiteral("md"), std::nullopt);
    return page.load() && render && page.runAwaited(QStringLiteral("await ") + *render + script, 30000);
}

} // namespace

// The render settles once the diagrams in view are images that are in:
// decoded, as large as the drawing, well-formed SVG without scripts. Links
// (xlink:href, click lines, an actor's link menu) and every kind of drawing
// included.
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
        // The library draws an actor's links as a menu opened by a handler
        // of its own; only the page's sanitizer stands between it and the image.
        {"actor links",
         QStringLiteral(
             "sequenceDiagram\n  Alice->>Bob: Hello\n  link Alice: Dashboard @ https://example.com/dashboard\n"),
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

// Labels are drawn as SVG text, and each kind of diagram shows them: a
// node's label centred inside its shape, whatever the shape; a relationship's
// and a journey task's text in another colour than the box it sits on; axis
// labels inside the drawing; a C4 stereotype at its natural width, centred
// on its box. The drawing is put in the page as it is in the
// image and measured there.
TEST(DiagramImagePage, labelsAreReadableWhereTheyBelong)
{
    const QString note = QStringLiteral(
        "```mermaid\nmindmap\n  root((Circle root))\n    id1[Square]\n    id2(Rounded)\n    id3))Bang((\n"
        "    id4)Cloud(\n    id5{{Hexagon}}\n    Default\n```\n\n"
        "```mermaid\nflowchart LR\n  A((Circle)) --> B[Square] --> C(Rounded) --> D{Rhombus} --> E{{Hexagon}}\n```\n\n"
        "```mermaid\nerDiagram\n  CUSTOMER ||--o{ ORDER : places\n```\n\n"
        "```mermaid\njourney\n  title Day\n  section Work\n    Code: 5: Me\n```\n\n"
        "```mermaid\nquadrantChart\n  x-axis Low --> High\n  y-axis Low --> High\n  A: [0.3, 0.6]\n```\n\n"
        "```mermaid\nC4Context\n  Person(u, \"User\")\n  System(s, \"System\")\n  Rel(u, s, \"Uses\")\n```\n");
    ViewerPageHarness page;
    ASSERT_TRUE(renderTallNoteAndRun(page, note, QStringLiteral(R"JS(
const faults = [];
const counted = { nodes: 0, boxed: 0, axes: 0, stereotypes: 0 };
const fill = (element) => getComputedStyle(element).fill;
for (const img of document.querySelectorAll('img.tandro-mermaid-image')) {
  const text = decodeURIComponent(img.src.slice(img.src.indexOf(',') + 1));
  const holder = document.createElement('div');
  holder.innerHTML = text;
  document.body.append(holder);
  const drawing = holder.querySelector('svg');
  for (const node of drawing.querySelectorAll('g.node')) {
    const shape = node.querySelector(':scope > :is(circle, rect, path, polygon), :scope > g > :is(circle, rect, path, polygon)');
    const label = node.querySelector('.label text');
    if (!shape || !label || !label.textContent.trim()) continue;
    counted.nodes++;
    const s = shape.getBoundingClientRect();
    const t = label.getBoundingClientRect();
    const off = (t.left + t.right) / 2 - (s.left + s.right) / 2;
    if (Math.abs(off) > 3 || t.left < s.left - 1 || t.right > s.right + 1)
      faults.push(label.textContent.trim() + ': ' + Math.round(off) + ' px off centre');
  }
  // Text on a box: a relationship's label, a journey's section and task.
  for (const box of drawing.querySelectorAll('.edgeLabel rect.background, rect.journey-section, rect.task')) {
    const group = box.closest('.edgeLabel') ?? box.parentElement;
    const label = [...group.querySelectorAll('text')].find((t) => t.textContent.trim() && t.getBBox().width > 0);
    if (!label) { faults.push('a box without text'); continue; }
    counted.boxed++;
    if (fill(label) === fill(box)) faults.push(label.textContent.trim() + ': drawn in its box\'s colour');
  }
  if (drawing.getAttribute('aria-roledescription') === 'quadrantChart') {
    const d = drawing.getBoundingClientRect();
    for (const label of drawing.querySelectorAll('text')) {
      if (!/^(Low|High)$/.test(label.textContent)) continue;
      counted.axes++;
      const t = label.getBoundingClientRect();
      if (t.left < d.left - 1 || t.right > d.right + 1 || t.top < d.top - 1 || t.bottom > d.bottom + 1)
        faults.push('axis label ' + label.textContent + ' outside the drawing');
    }
  }
  if (drawing.getAttribute('aria-roledescription') === 'c4') {
    for (const label of drawing.querySelectorAll('text')) {
      if (!label.textContent.startsWith('<<')) continue;
      counted.stereotypes++;
      const natural = label.cloneNode(true);
      natural.removeAttribute('textLength');
      label.after(natural);
      if (label.getBBox().width < natural.getBBox().width - 1) faults.push(label.textContent + ': squeezed');
      natural.remove();
      const box = label.parentNode.querySelector('rect').getBoundingClientRect();
      const t = label.getBoundingClientRect();
      if (Math.abs((t.left + t.right) / 2 - (box.left + box.right) / 2) > 3) faults.push(label.textContent + ': off centre');
    }
  }
  holder.remove();
}
window.labelCheck = { ...counted, faults: faults.join('; ') };)JS")));
    const QVariantMap check = page.evaluate(QStringLiteral("window.labelCheck")).toMap();
    EXPECT_EQ(check.value(QStringLiteral("nodes")).toInt(), 14);
    EXPECT_EQ(check.value(QStringLiteral("boxed")).toInt(), 3);
    EXPECT_EQ(check.value(QStringLiteral("axes")).toInt(), 4);
    EXPECT_EQ(check.value(QStringLiteral("stereotypes")).toInt(), 2);
    EXPECT_EQ(check.value(QStringLiteral("faults")).toString().toStdString(), "");
}

// An edge's or a relationship's label sits centred on its line, on a box
// just around its words that hides the line under them, in the colour its
// diagram's theme gives label boxes, light and dark. An entity diagram's
// labels are drawn smaller than the drawing's text, and their box was
// measured at the larger size.
TEST(DiagramImagePage, edgeLabelsSitCentredOnTheirLinesOnOpaqueBoxesJustAroundTheirWords)
{
    struct Case {
        const char *kind; // the drawing's aria-roledescription
        const char *source;
        const char *lightFill;
        const char *darkFill;
    };
    const Case cases[] = {
        {"flowchart-v2", "flowchart LR\n  A -->|go now and fast| B\n", "rgb(232, 232, 232)", "rgb(88, 88, 88)"},
        {"er", "erDiagram\n  CUSTOMER ||--o{ ORDER : \"places bulk and small\"\n", "rgb(249, 255, 236)",
         "rgb(32, 31, 31)"},
        {"stateDiagram", "stateDiagram-v2\n  Idle --> Busy : start the job now\n", "rgb(236, 236, 255)",
         "rgb(31, 32, 32)"},
        {"class", "classDiagram\n  Animal <|-- Duck : inherits from it\n", "rgb(236, 236, 255)", "rgb(31, 32, 32)"},
    };
    QString note;
    for (const Case &c : cases)
        note += QStringLiteral("```mermaid\n%1```\n\n").arg(QString::fromUtf8(c.source));
    for (const auto appearance : {ViewerBridge::Appearance::light, ViewerBridge::Appearance::dark}) {
        const bool dark = appearance == ViewerBridge::Appearance::dark;
        SCOPED_TRACE(dark ? "dark" : "light");
        QStringList expected;
        for (const Case &c : cases)
            expected << QStringLiteral("%1: %2").arg(QString::fromUtf8(c.kind),
                                                     QString::fromUtf8(dark ? c.darkFill : c.lightFill));
        ViewerPageHarness page({ViewerBridge::appearanceScript(appearance)});
        ASSERT_TRUE(renderTallNoteAndRun(page, note, drawingInPage + QStringLiteral(R"JS(
window.seenLabels = [...document.querySelectorAll('img.tandro-mermaid-image')].map((img) => inPage(img, (drawing) => {
  const faults = [];
  const label = drawing.querySelector('.edgeLabel');
  const box = label.querySelector('rect.background');
  const text = label.querySelector('text');
  const line = drawing.querySelector('.edgePaths path').getBoundingClientRect();
  const anchor = label.getScreenCTM();
  const t = text.getBoundingClientRect();
  const b = box.getBoundingClientRect();
  const centre = [(t.left + t.right) / 2, (t.top + t.bottom) / 2];
  // Where the library put the label, a point on the (straight) line.
  const across = line.width < 1 ? anchor.e - (line.left + line.right) / 2 : anchor.f - (line.top + line.bottom) / 2;
  if (Math.abs(across) > 0.5) faults.push(`anchored ${across.toFixed(1)} px off the line`);
  if (Math.abs(centre[0] - anchor.e) > 0.5 || Math.abs(centre[1] - anchor.f) > 0.5)
    faults.push(`words centred ${(centre[0] - anchor.e).toFixed(1)}, ${(centre[1] - anchor.f).toFixed(1)} px off the line`);
  const margins = [t.left - b.left, t.top - b.top, b.right - t.right, b.bottom - t.bottom];
  if (margins.some((margin) => margin < 0 || margin > 3)) faults.push(`box margins ${margins.map((m) => m.toFixed(1)).join(' ')}`);
  const style = getComputedStyle(box);
  if (style.opacity !== '1' || style.fillOpacity !== '1') faults.push(`box opacity ${style.opacity}, fill opacity ${style.fillOpacity}`);
  return `${drawing.getAttribute('aria-roledescription')}: ${style.fill}` + (faults.length ? ` (${faults.join('; ')})` : '');
}));)JS")));
        EXPECT_EQ(page.evaluate(QStringLiteral("window.seenLabels")).toStringList().join(u'\n').toStdString(),
                  expected.join(u'\n').toStdString());
    }
}

// The library swaps a label's entity codes for markers of characters beyond
// ASCII while it draws, and back with patterns the page's build writes as
// escapes: none of the markers is left in the drawing.
TEST(DiagramImagePage, entityCodesInLabelsLeaveNoMarkersInTheDrawing)
{
    ViewerPageHarness page;
    ASSERT_TRUE(renderTallNoteAndRun(
        page,
        QStringLiteral("```mermaid\nflowchart LR\n  A[\"#9829; and #quot;quoted#quot;\"] --> B[\"caf#233;\"]\n```\n"),
        QStringLiteral(R"JS(
const img = document.querySelector('img.tandro-mermaid-image');
const text = decodeURIComponent(img.src.slice(img.src.indexOf(',') + 1));
window.labels = [...new DOMParser().parseFromString(text, 'image/svg+xml').querySelectorAll('g.node .label text')]
  .map((label) => label.textContent.trim()).join('|');
window.markers = (text.match(/[\u00a7\u00b0\u00b6\u00df\ufb02]+/g) ?? []).join(' ');)JS")));
    EXPECT_EQ(page.evaluate(QStringLiteral("window.markers")).toString().toStdString(), "");
    EXPECT_EQ(page.evaluate(QStringLiteral("window.labels")).toString().toStdString(),
              "\u2665 and \"quoted\"|caf\u00e9");
}

// A label is drawn as its HTML would show: entity codes and character
// references as their characters, <b>, <strong>, <i>, <em> as bold and
// italic words, whether on a node, on an edge or on a relationship, and
// measured as drawn (a wide code no longer breaks a short label's line).
// Other markup, and markup written with references, stays text: the drawing
// gets words only, and nothing that runs.
TEST(DiagramImagePage, labelsShowTheirCharactersAndBoldAndItalicWords)
{
    struct Case {
        const char *label;
        const char *seen; // lines split by " / ", *bold* and _italic_ words
    };
    const Case nodes[] = {
        {"I #9829; this", "I \u2665 this"},
        {"say #quot;hi#quot; now", "say \"hi\" now"},
        {"say &quot;hi&quot; now", "say \"hi\" now"},
        {"Tom &amp; Jerry", "Tom & Jerry"},
        {"x &lt; y &gt; z", "x < y > z"},
        {"caf#233; &copy; 2026", "caf\u00e9 \u00a9 2026"},
        {"AT&T", "AT&T"},
        {"&lt;b&gt;not bold&lt;/b&gt;", "<b>not bold</b>"},
        {"a <b>bold</b> word", "a *bold* word"},
        {"an <i>italic</i> and <em>em</em>", "an _italic_ and _em_"},
        {"<strong>A &amp; B</strong> c", "*A* *&* *B* c"},
        {"<b class=x onclick=alert(1)>b</b> c", "*b* c"},
        {"**md** and *md*", "*md* and _md_"},
        {"x <u>u</u> y", "x <u> u </u> y"},
        {"line<br>two", "line / two"},
        // References written in HTML, and markup written with them around a
        // web address the lexer reads as a link.
        {"&#60; &#x3C; caf&#233;", "< < caf\u00e9"},
        {"&lt;a href=http://x.io&gt;", "<a href=http://x.io>"},
        {"~~struck~~ a\\*b", "~~struck~~ a*b"},
    };
    const Case edges[] = {
        {"go #quot;now#quot; &amp; <b>b</b>", "go \"now\" & *b*"},
        {"a #9829; b", "a \u2665 b"},
    };
    QString flowchart = QStringLiteral("flowchart TD\n");
    QStringList expected;
    int i = 0;
    for (const Case &c : nodes) {
        flowchart += QStringLiteral("  N%1[\"%2\"]\n").arg(i++).arg(QString::fromUtf8(c.label));
        expected << QString::fromUtf8(c.seen);
    }
    i = 0;
    for (const Case &c : edges) {
        flowchart += QStringLiteral("  E%1a -->|\"%2\"| E%1b\n").arg(i++).arg(QString::fromUtf8(c.label));
        expected << QString::fromUtf8(c.seen);
    }
    expected << QStringLiteral("places \"x\" & y");
    const QString note =
        QStringLiteral("```mermaid\n") + flowchart +
        QStringLiteral(
            "```\n\n```mermaid\nerDiagram\n  CUSTOMER ||--o{ ORDER : \"places #quot;x#quot; &amp; y\"\n```\n"
            "\n```mermaid\n---\ntitle: A &lt;b&gt; title &amp; caf&#233;\n---\nflowchart LR\n  T1 --> T2\n```\n");
    ViewerPageHarness page;
    ASSERT_TRUE(renderTallNoteAndRun(
        page, note,
        QStringLiteral(R"JS(
const drawings = [...document.querySelectorAll('img.tandro-mermaid-image')].map((img) =>
  new DOMParser().parseFromString(decodeURIComponent(img.src.slice(img.src.indexOf(',') + 1)), 'image/svg+xml'));
// A label's lines, each its words as drawn.
const seen = (text) => !text ? 'no label' : [...text.children].map((line) => [...line.children].map((word) => {
  const all = word.textContent;
  const bare = all.trim();
  const shown = word.getAttribute('font-weight') === 'bold' ? `*${bare}*` : word.getAttribute('font-style') === 'italic' ? `_${bare}_` : bare;
  return all.slice(0, all.length - all.trimStart().length) + shown;
}).join('')).join(' / ');
const [flow, er, titled] = drawings;
window.seenTitle = titled?.querySelector('.flowchartTitleText')?.textContent ?? `${drawings.length} drawings`;
window.seenLabels = [
  ...Array.from({ length: )JS") +
            QString::number(std::size(nodes)) +
            QStringLiteral(R"JS( }, (_, i) => seen(flow.querySelector(`g.node[id^="flowchart-N${i}-"] .label text`))),
  ...Array.from({ length: )JS") +
            QString::number(std::size(edges)) +
            QStringLiteral(
                R"JS( }, (_, i) => seen(flow.querySelector(`.edgeLabel .label[data-id^="L_E${i}a_E${i}b_"] text`))),
  seen(er.querySelector('.edgeLabel text')),
];
window.drawnMarkup = drawings.flatMap((doc) => [...doc.querySelectorAll('*')].filter((node) =>
  node.namespaceURI !== 'http://www.w3.org/2000/svg' || node.localName === 'foreignObject' ||
  [...node.attributes].some((attr) => /^on/i.test(attr.name))).map((node) => node.localName));)JS")));
    EXPECT_EQ(page.evaluate(QStringLiteral("window.seenLabels")).toStringList().join(u'\n').toStdString(),
              expected.join(u'\n').toStdString());
    EXPECT_EQ(page.evaluate(QStringLiteral("window.drawnMarkup")).toStringList().join(u' ').toStdString(), "");
    EXPECT_EQ(page.evaluate(QStringLiteral("window.seenTitle")).toString().toStdString(), "A <b> title & caf\u00e9");
}

// A diagram may ask for HTML labels in its own settings; the drawing keeps
// no HTML, so its labels are still drawn as text, whichever way it asks.
TEST(DiagramImagePage, aDiagramAskingForHtmlLabelsStillShowsItsLabels)
{
    const char *asks[] = {
        "%%{init: {\"htmlLabels\": true}}%%\n",
        "%%{init: {\"flowchart\": {\"htmlLabels\": true}}}%%\n",
        "%%{init: {\"htmlLabels\": true, \"flowchart\": {\"htmlLabels\": true}}}%%\n",
        "---\nconfig:\n  htmlLabels: true\n---\n",
        "---\nconfig:\n  flowchart:\n    htmlLabels: true\n---\n",
    };
    QString note;
    QStringList expected;
    for (const char *ask : asks) {
        note += QStringLiteral("```mermaid\n%1flowchart LR\n  A[Start here] -->|on| B[Done]\n```\n\n")
                    .arg(QString::fromUtf8(ask));
        expected << QStringLiteral("Start here|on|Done");
    }
    ViewerPageHarness page;
    ASSERT_TRUE(renderTallNoteAndRun(page, note, QStringLiteral(R"JS(
window.seenLabels = [...document.querySelectorAll('img.tandro-mermaid-image')].map((img) => {
  const drawing = new DOMParser().parseFromString(decodeURIComponent(img.src.slice(img.src.indexOf(',') + 1)), 'image/svg+xml');
  const text = (selector) => drawing.querySelector(selector)?.textContent.trim().replace(/\s+/g, ' ') || 'nothing';
  return [text('g.node[id^="flowchart-A-"] .label'), text('.edgeLabel .label'), text('g.node[id^="flowchart-B-"] .label')].join('|');
});)JS")));
    EXPECT_EQ(page.evaluate(QStringLiteral("window.seenLabels")).toStringList().join(u'\n').toStdString(),
              expected.join(u'\n').toStdString());
}

// Each drawing carries its own styles: scoped to its own id, in the colours
// of its theme, whether the page's or one a diagram names for itself, and
// alike for diagrams of one type and theme drawn one after another.
TEST(DiagramImagePage, eachDrawingsStylesAreItsOwnInItsThemesColours)
{
    struct Case {
        const char *directive;
        const char *fill;
    };
    const Case cases[] = {
        {"", "rgb(236, 236, 255)"},
        {"%%{init: {\"theme\": \"forest\"}}%%\n", "rgb(205, 228, 152)"},
        {"", "rgb(236, 236, 255)"},
        {"%%{init: {\"theme\": \"base\", \"themeVariables\": {\"primaryColor\": \"#123456\"}}}%%\n", "rgb(18, 52, 86)"},
        {"%%{init: {\"theme\": \"dark\"}}%%\n", "rgb(31, 32, 32)"},
        {"", "rgb(236, 236, 255)"},
    };
    QString note;
    QStringList expected;
    for (const Case &c : cases) {
        note += QStringLiteral("```mermaid\n%1flowchart LR\n  A[One] --> B[Two]\n```\n\n")
                    .arg(QString::fromUtf8(c.directive));
        expected << QString::fromUtf8(c.fill);
    }
    ViewerPageHarness page;
    ASSERT_TRUE(renderTallNoteAndRun(page, note, drawingInPage + QStringLiteral(R"JS(
window.drawingStyles = [...document.querySelectorAll('img.tandro-mermaid-image')].map((img) => inPage(img, (drawing) => {
  const styles = [...drawing.querySelectorAll('style')].map((style) => style.textContent).join('');
  const ids = [...new Set(styles.match(/tandro-mermaid-\d+/g))];
  const fills = [...drawing.querySelectorAll('g.node rect')].map((rect) => getComputedStyle(rect).fill);
  const faults = [];
  if (ids.length !== 1 || ids[0] !== drawing.id) faults.push(`styles for ${ids.join(', ')} in ${drawing.id}`);
  if (!styles.startsWith(`#${drawing.id}{`)) faults.push('styles not scoped to the drawing');
  return [...new Set(fills)].join(' ') + (faults.length ? ` (${faults.join('; ')})` : '');
}));)JS")));
    EXPECT_EQ(page.evaluate(QStringLiteral("window.drawingStyles")).toStringList().join(u'\n').toStdString(),
              expected.join(u'\n').toStdString());
}
