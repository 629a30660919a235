// Every kind of Mermaid diagram draws in the real page. The library is
// loaded in parts, a kind's code when its first diagram is drawn, so a kind
// whose parts were put together wrongly would fail here, and only here.
#include "TandroKit/Foundation/TandroKitResources.h"
#include "TandroKit/Page/ViewerBridge.h"

#include "tests/support/ViewerPageHarness.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace tandro;
using tandro::test::ViewerPageHarness;

namespace {

// One row of the table: a diagram kind and a small source that exercises it. Rows that leave out
// the last field count as not fetched ahead.
struct Kind {
    const char *name;
    const char *source;
    // The page fetches this kind's parts alongside the library, before its
    // first diagram asks for them.
    bool fetchedAhead = false;
};

// The order matters, because one page draws the whole table and its list of served files keeps
// growing. The flowchart comes first so that its parts can be counted alone, and the kinds fetched
// ahead come before the rest, whose parts would otherwise show up in the check against the preload
// links.
const Kind kinds[] = {
    {"flowchart", "flowchart LR\n  A[Start] --> B{Check}\n  B -->|yes| C[Done]\n", true},
    {"sequence", "sequenceDiagram\n  Alice->>Bob: Hello\n  Bob-->>Alice: Hi\n", true},
    {"class", "classDiagram\n  class Animal {\n    +String name\n    +eat()\n  }\n  Animal <|-- Dog\n", true},
    {"state", "stateDiagram-v2\n  [*] --> Idle\n  Idle --> Busy: start\n  Busy --> [*]\n", true},
    {"entity relationship", "erDiagram\n  CUSTOMER ||--o{ ORDER : places\n", true},
    {"gantt", "gantt\n  title Plan\n  dateFormat YYYY-MM-DD\n  section A\n  Task one :a1, 2024-01-01, 3d\n", true},
    {"pie", "pie title Pets\n  \"Dogs\" : 3\n  \"Cats\" : 2\n", true},
    {"git graph", "gitGraph\n  commit\n  branch dev\n  commit\n  checkout main\n  merge dev\n", true},
    {"mind map", "mindmap\n  root((Root))\n    A\n    B\n", true},
    // Kinds below load when they are drawn.
    {"journey", "journey\n  title Day\n  section Work\n    Code: 5: Me\n"},
    {"timeline", "timeline\n  title History\n  2020 : One\n  2021 : Two\n"},
    {"quadrant", "quadrantChart\n  x-axis Low --> High\n  y-axis Low --> High\n  A: [0.3, 0.6]\n"},
    {"xy chart", "xychart-beta\n  x-axis [a, b, c]\n  bar [1, 2, 3]\n"},
    {"sankey", "sankey-beta\n\nA,B,10\nB,C,5\n"},
    {"requirement", "requirementDiagram\n  requirement r1 {\n    id: 1\n    text: must\n    risk: high\n"
                    "    verifymethod: test\n  }\n"},
    {"C4", "C4Context\n  Person(u, \"User\")\n  System(s, \"System\")\n  Rel(u, s, \"Uses\")\n"},
    {"block", "block-beta\n  columns 2\n  a b\n"},
    {"packet", "packet-beta\n  0-15: \"Source\"\n  16-31: \"Destination\"\n"},
    {"architecture", "architecture-beta\n  service db(database)[DB]\n  service api(server)[API]\n  db:L -- R:api\n"},
    {"kanban", "kanban\n  todo[Todo]\n    a[Write]\n"},
    {"radar", "radar-beta\n  axis a, b, c\n  curve x{1, 2, 3}\n"},
    {"treemap", "treemap-beta\n\"Root\"\n    \"A\": 10\n    \"B\": 20\n"},
};

// Tells whether the diagram ended as an image, as opposed to an error or nothing at all within the
// time limit.
bool drawn(ViewerPageHarness &page)
{
    // Waiting for either outcome lets a diagram that fails end the wait at once instead of using
    // up the 30 seconds. The second query then tells the two outcomes apart.
    return page.waitFor(QStringLiteral("!!document.querySelector('.tandro-mermaid-file img.tandro-mermaid-image') || "
                                       "!!document.querySelector('.tandro-mermaid-error')"),
                        30000) &&
           page.evaluate(QStringLiteral("!!document.querySelector('.tandro-mermaid-file img.tandro-mermaid-image')"))
               .toBool();
}

// Gives the failure message its text. It is empty when the page shows no error, as when the wait
// in drawn() ran out.
QString drawingError(ViewerPageHarness &page)
{
    return page.evaluate(QStringLiteral("document.querySelector('.tandro-mermaid-error')?.textContent ?? ''"))
        .toString();
}

} // namespace

TEST(DiagramKindsPage, EveryKindDrawsAndOnlyWhatItNeedsIsLoaded)
{
    // The page is shared by every kind on purpose: a part that two kinds need must not be fetched
    // again for the second.
    ViewerPageHarness page;
    ASSERT_TRUE(page.load());

    // Counts different parts, so a repeated fetch doesn't raise the number; repeats are checked at
    // the end.
    const auto partsServed = [&page] {
        QStringList parts = page.servedFiles().filter(QStringLiteral("mermaid-"));
        parts.removeDuplicates();
        return parts.size();
    };
    // The total comes from the files on disk, so it follows the build without a number to keep up
    // to date here.
    const qsizetype allParts =
        QDir(TandroKitResources::viewerDirectory()).entryList({QStringLiteral("mermaid-*.js")}, QDir::Files).size();
    ASSERT_GT(allParts, 0) << "the diagram library was built in one piece";

    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        // A render that fails ends the test here, while a kind that merely doesn't draw is
        // reported below and the loop goes on.
        ASSERT_TRUE(page.runAwaited(
            *ViewerBridge::awaitRenderScript(QString::fromUtf8(kind.source), QStringLiteral("mmd"), std::nullopt)));
        EXPECT_TRUE(drawn(page)) << drawingError(page).toStdString();
        if (kind.fetchedAhead) {
            // The href is read as written in the link, not resolved to a full address, so that it
            // can match a served file's name.
            const QStringList asked =
                page.evaluate(QStringLiteral("[...document.querySelectorAll('link[rel=preload]')]"
                                             ".map((link) => link.getAttribute('href')).join(' ')"))
                    .toString()
                    .split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // This covers the parts served for earlier kinds too, not just this one's.
            for (const QString &part : page.servedFiles().filter(QStringLiteral("mermaid-")))
                EXPECT_TRUE(asked.contains(part)) << part.toStdString() << " was not fetched ahead";
        }
        if (&kind == &kinds[0]) {
            // A flowchart needs none of the other kinds' code or layouts.
            EXPECT_LT(partsServed(), allParts / 2);
        }
    }
    // Each part is fetched once, however many diagrams need it.
    QStringList parts = page.servedFiles().filter(QStringLiteral("mermaid-"));
    // Taken before duplicates go: parts a, b, a give 3 against 2 and fail.
    const qsizetype fetched = parts.size();
    parts.removeDuplicates();
    EXPECT_EQ(parts.size(), fetched);
    EXPECT_TRUE(page.remoteRequests().isEmpty());
    EXPECT_TRUE(page.consoleErrors().isEmpty()) << page.consoleErrors().join(QLatin1Char('\n')).toStdString();
}
