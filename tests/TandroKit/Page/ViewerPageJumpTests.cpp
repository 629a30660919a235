// The jump bars in the real page: headings at the chosen levels, function
// definitions per language, only offered kinds, Escape.
#include "tests/TandroKit/Page/ViewerPageFixture.h"

#include "TandroKit/Page/HeadingJumpLevels.h"
#include "TandroKit/Page/ViewerJumpBridge.h"

#include <QJsonArray>
#include <QVariantMap>
#include <cmath>

#include <gtest/gtest.h>

using namespace tandro;
using namespace tandro::test;

namespace {

// Gives the entries in page order, and an empty list when no jump bar is open.
const char *labels = "Array.from(document.querySelectorAll('.tjump-item .tjump-label')).map(e => e.textContent)";

// Turns the JSON array from read() into a list that compares directly. A value that is not an
// array, such as the Undefined of a failed read, becomes an empty list.
QStringList strings(const QJsonValue &value)
{
    QStringList out;
    for (const QJsonValue &item : value.toArray())
        out << item.toString();
    return out;
}

// Long enough below "Delta" that the page can scroll it to the top.
const QString headingsDocument =
    QStringLiteral("# Alpha\n\ntext\n\n## Beta\n\n### Gamma\n\n```\n# not a heading\n```\n\n"
                   "#### Delta\n\n") +
    QStringLiteral("filler\n\n").repeated(60) + QStringLiteral("Epsilon\n-------\n");

} // namespace

TEST(ViewerPageJump, HeadingBarListsTheChosenLevelsAndReportsChanges)
{
    // The fixture adds the default levels first, and this script with h1 and h2 follows them.
    ViewerPageFixture page({ViewerJumpBridge::initialJumpLevelsScript(
        HeadingJumpLevels::stored(QStringList{QStringLiteral("h1"), QStringLiteral("h2")}))});
    ASSERT_TRUE(page.load());
    PageDocument document;
    document.content = headingsDocument;
    document.type = QStringLiteral("md");
    document.path = QStringLiteral("/work/guide.md");
    ASSERT_TRUE(page.show(document));
    // The page opens a jump bar only for a kind it has been told is available, so this must come
    // before the toggle.
    ASSERT_TRUE(page.send(ViewerJumpBridge::jumpAvailabilityScript({QStringLiteral("heading")})));
    ASSERT_TRUE(page.send(ViewerJumpBridge::toggleBarModeScript(QStringLiteral("heading"))));

    // Gamma is an h3 and Delta an h4, so both are left out. Epsilon counts as an h2 because of the
    // dashes under it, and the # line inside the fence is no heading at all.
    EXPECT_EQ(strings(page.read(labels)), (QStringList{"Alpha", "Beta", "Epsilon"}));

    // Level 4 is added to the two chosen ones; Delta takes its place in document order, not at the
    // end.
    ASSERT_FALSE(page.run("document.querySelector('.tjump-level[data-level=\"4\"]').click();"));
    EXPECT_EQ(strings(page.read(labels)), (QStringList{"Alpha", "Beta", "Delta", "Epsilon"}));
    // The message arrives asynchronously, and exactly one is expected for one click.
    ASSERT_TRUE(waitUntil([&] { return page.messageCount(QStringLiteral("jumpLevelsChanged")) == 1; }));
    EXPECT_EQ(page.messages().last().second.toMap(), (QVariantMap{{"levels", QVariantList{"h1", "h2", "h4"}}}));
    // What the page reports is what the core library reads back.
    EXPECT_EQ(HeadingJumpLevels::stored(QStringList{"h1", "h2", "h4"}).levels(), (QList<int>{1, 2, 4}));

    // The filter narrows the list; choosing an entry goes there and closes the bar.
    ASSERT_FALSE(page.run("const input = document.querySelector('.tjump-input'); input.value = 'del';"
                          "input.dispatchEvent(new Event('input'));"));
    // "del" in small letters finds "Delta", so the filter ignores case.
    EXPECT_EQ(strings(page.read(labels)), (QStringList{"Delta"}));
    page.grab().save(QStringLiteral("/tmp/tandro-heading-bar.png"));
    ASSERT_FALSE(page.run("document.querySelector('.tjump-item').click();"));
    EXPECT_EQ(page.read("document.querySelectorAll('.tbar').length").toInt(), 0);
    // The document has a single h4, so this is Delta; a difference of less than two pixels from
    // the top of the view is allowed for rounding.
    EXPECT_LT(std::abs(page.read("document.querySelector('h4').getBoundingClientRect().top").toDouble()), 2.0);
}

TEST(ViewerPageJump, MarkdownSourceListsHeadingsOutsideFences)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    PageDocument document;
    document.content = headingsDocument;
    document.type = QStringLiteral("md");
    // Shows the Markdown as source text, where headings have to be recognised from the lines
    // themselves because no heading elements are rendered.
    document.source = true;
    ASSERT_TRUE(page.show(document));
    ASSERT_TRUE(page.send(ViewerJumpBridge::jumpAvailabilityScript({QStringLiteral("heading")})));
    ASSERT_TRUE(page.send(ViewerJumpBridge::toggleBarModeScript(QStringLiteral("heading"))));
    // Default levels h1 to h3; the fenced "# not a heading" is code.
    EXPECT_EQ(strings(page.read(labels)), (QStringList{"Alpha", "Beta", "Gamma", "Epsilon"}));
}

TEST(ViewerPageJump, FunctionBarListsDefinitionsPerLanguage)
{
    struct Case {
        const char *lang;
        const char *source;
        QStringList names;
    };
    // Names are expected in the order of the text. Lines that only look like definitions must stay
    // out: "if (a) {" and the call of helper split over two lines in C, "if (path) {" in
    // JavaScript. In Rust, Point is listed twice, once for the struct and once for the impl block.
    // Types count beside functions, as Reader, Server and Store show.
    const Case cases[] = {
        {"c",
         "#include <stdio.h>\nstatic int add(int a, int b)\n{\n    if (a) {\n        return helper(a,\n            "
         "b);\n    }\n}\n"
         "int main(void) {\n    return add(1, 2);\n}\n",
         {"add", "main"}},
        {"python",
         "import os\n\nclass Reader:\n    def read(self):\n        if ok(x):\n            pass\n\nasync def main():\n  "
         "  pass\n",
         {"Reader", "read", "main"}},
        {"go",
         "package main\n\ntype Server struct {}\n\nfunc (s *Server) Start() error {\n\treturn nil\n}\n\nfunc main() "
         "{\n}\n",
         {"Server", "Start", "main"}},
        {"rust",
         "struct Point { x: i32 }\n\nimpl Point {\n    pub fn new() -> Self {\n        Point { x: 0 }\n    }\n}\n\nfn "
         "main() {}\n",
         {"Point", "Point", "new", "main"}},
        {"javascript",
         "export function load(path) {\n  if (path) {\n  }\n}\nconst parse = (text) => text;\nclass Store {\n  "
         "save(item) {\n  }\n}\n",
         {"load", "parse", "Store", "save"}},
    };
    // One page serves all the languages, so the loop must leave the bar closed: the toggle of the
    // next round would otherwise close it instead of opening it.
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lang);
        PageDocument document;
        document.content = QString::fromUtf8(c.source);
        document.type = QStringLiteral("code");
        document.lang = QString::fromUtf8(c.lang);
        ASSERT_TRUE(page.show(document));
        ASSERT_TRUE(page.send(ViewerJumpBridge::jumpAvailabilityScript({QStringLiteral("functionDefinition")})));
        ASSERT_TRUE(page.send(ViewerJumpBridge::toggleBarModeScript(QStringLiteral("functionDefinition"))));
        EXPECT_EQ(strings(page.read(labels)), c.names);
        // The same mode sent a second time closes the bar.
        ASSERT_TRUE(page.send(ViewerJumpBridge::toggleBarModeScript(QStringLiteral("functionDefinition"))));
        EXPECT_EQ(page.read("document.querySelectorAll('.tbar').length").toInt(), 0);
    }
}

TEST(ViewerPageJump, ChoosingAFunctionCentresItsLine)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    PageDocument document;
    const QString filler = QStringLiteral("// filler\n").repeated(200);
    document.content =
        QStringLiteral("int first(void)\n{\n}\n") + filler + QStringLiteral("int last(void)\n{\n}\n") + filler;
    document.type = QStringLiteral("code");
    document.lang = QStringLiteral("c");
    ASSERT_TRUE(page.show(document));
    ASSERT_TRUE(page.send(ViewerJumpBridge::jumpAvailabilityScript({QStringLiteral("functionDefinition")})));
    ASSERT_TRUE(page.send(ViewerJumpBridge::toggleBarModeScript(QStringLiteral("functionDefinition"))));
    ASSERT_EQ(strings(page.read(labels)), (QStringList{"first", "last"}));

    // Index 1 is the second entry, "last", as the assertion before it has established.
    ASSERT_FALSE(page.run("document.querySelectorAll('.tjump-item')[1].click();"));
    EXPECT_EQ(page.read("document.querySelectorAll('.tbar').length").toInt(), 0);
    // "last" is on line 204: its row is in the middle of the view.
    const QJsonValue offset = page.read("(() => { const r = document.querySelector('.tandro-line[data-line=\"204\"]')"
                                        ".getBoundingClientRect(); return [r.top + r.height / 2 - innerHeight / 2, "
                                        "r.height]; })()");
    // The first number is the distance from the middle of the row to the middle of the view, the
    // second the height of the row, so being off by less than one row passes. If the read fails,
    // both are 0 and the comparison is false.
    EXPECT_LT(std::abs(offset[0].toDouble()), offset[1].toDouble()) << offset[0].toDouble();
}

// Follows one page through a series of states, where each step starts from the bar the step before
// has left.
TEST(ViewerPageJump, OnlyOfferedKindsOpenAndEscapeCloses)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    PageDocument document;
    document.content = QStringLiteral("int main(void)\n{\n}\n");
    document.lang = QStringLiteral("c");
    ASSERT_TRUE(page.show(document));
    // Names the mode of the open bar. With no bar the ?. gives undefined, which becomes 'none', so
    // a closed bar is a value that can be compared.
    const QString openMode = QStringLiteral("document.querySelector('.tbar')?.getAttribute('data-bar-mode') ?? 'none'");

    ASSERT_TRUE(page.send(ViewerJumpBridge::jumpAvailabilityScript({QStringLiteral("functionDefinition")})));
    // Asking for a kind that is not offered is no script error: send() succeeds and nothing opens.
    ASSERT_TRUE(page.send(ViewerJumpBridge::toggleBarModeScript(QStringLiteral("heading"))));
    EXPECT_EQ(page.read(openMode).toString(), "none");
    ASSERT_TRUE(page.send(ViewerJumpBridge::toggleBarModeScript(QStringLiteral("functionDefinition"))));
    EXPECT_EQ(page.read(openMode).toString(), "functionDefinition");
    // Another mode replaces the open bar; the find bar is always there to open.
    ASSERT_TRUE(page.send(ViewerJumpBridge::toggleBarModeScript(QStringLiteral("search"))));
    EXPECT_EQ(page.read(openMode).toString(), "search");
    // The event is made by hand, so bubbles has to be set for a handler on an enclosing element to
    // receive it.
    ASSERT_FALSE(page.run("document.querySelector('.tfind-input').dispatchEvent(new KeyboardEvent('keydown', {key: "
                          "'Escape', bubbles: true}));"));
    EXPECT_EQ(page.read(openMode).toString(), "none");

    ASSERT_TRUE(page.send(ViewerJumpBridge::toggleBarModeScript(QStringLiteral("functionDefinition"))));
    // An empty list withdraws the kind whose bar is open, and the bar has to close with it.
    ASSERT_TRUE(page.send(ViewerJumpBridge::jumpAvailabilityScript({})));
    EXPECT_EQ(page.read(openMode).toString(), "none");
}
