// The page-script builders, evaluated by a real JavaScript engine (node):
// whatever the arguments hold, each script makes exactly the intended call.
#include "TandroKit/Loading/FileType.h"
#include "TandroKit/Page/CsvNegativeStyle.h"
#include "TandroKit/Page/HeadingJumpLevels.h"
#include "TandroKit/Page/OpenDisposition.h"
#include "TandroKit/Page/RendererFeatures.h"
#include "TandroKit/Page/ViewerBridge.h"
#include "TandroKit/Page/ViewerBridgeMessage.h"
#include "TandroKit/Page/ViewerCsvBridge.h"
#include "TandroKit/Page/ViewerDiffBridge.h"
#include "TandroKit/Page/ViewerFindBridge.h"
#include "TandroKit/Page/ViewerJumpBridge.h"
#include "TandroKit/Page/ViewerScript.h"

#include "tests/support/NodeScriptRunner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace tandro;

namespace {

// Texts that would break a script if pasted in raw: quotes and template marks, backslashes that
// already look like escapes, line separators, closing script tags, NUL and other controls,
// attempts to end the call early, non-ASCII text, and 200,000 characters with the awkward ones at
// the very end. The start-up test takes the script tag entry by its index, 5, so an entry inserted
// before it changes what that test covers.
QStringList hostileStrings()
{
    return {
        QString(),
        QStringLiteral("plain"),
        QStringLiteral("it's \"quoted\" `back` ${template}"),
        QStringLiteral("back\\slash \\\" \\u2028 \\n"),
        QStringLiteral("line") + QChar(0x2028) + QStringLiteral("para") + QChar(0x2029) + QStringLiteral("end"),
        QStringLiteral("</script><script>alert(1)</script><!-- -->"),
        QStringLiteral("nul") + QChar(0) + QStringLiteral("after"),
        QStringLiteral("\r\n\t\b\f\v") + QChar(0x1b),
        QStringLiteral("\"); window.tandroViewer.injected(\"x"),
        QStringLiteral("');}); throw 1; //"),
        QString::fromUtf8("ünïcödé ✓ 😀 \xF0\x9F\x8E\x89"),
        QString(200000, QLatin1Char('x')) + QStringLiteral("\"\\") + QChar(0x2028),
    };
}

// One call the page should receive. The arguments are compared as a whole array, so a trailing
// argument that is left out differs from one passed as null.
struct Call {
    QString fn;
    QJsonArray args;
};

// Runs the scripts and checks that each made exactly one call, `expected`.
void expectCalls(const QStringList &scripts, const QList<Call> &expected, bool pageReady = true)
{
    // The two lists are paired by index. A failed ASSERT or a skip here leaves only this helper,
    // not the calling test, which goes on with its next statement.
    ASSERT_EQ(scripts.size(), expected.size());
    const auto results = test::recordPageCalls(scripts, pageReady);
    if (!results)
        GTEST_SKIP() << "node is not available";
    ASSERT_EQ(results->size(), scripts.size());
    for (qsizetype i = 0; i < scripts.size(); ++i) {
        const QJsonObject result = results->at(i).toObject();
        // Checked before the calls are counted, so that a script that throws reports its own
        // message and not just a wrong number of calls.
        ASSERT_FALSE(result.contains(QStringLiteral("error")))
            << "script " << i << " threw: " << result.value(QStringLiteral("error")).toString().toStdString();
        const QJsonArray calls = result.value(QStringLiteral("calls")).toArray();
        // A text that broke out of its string literal could add a second call, such as
        // injected("x"), or prevent the intended one; either shows up as a count other than 1.
        ASSERT_EQ(calls.size(), 1) << "script " << i << ": " << scripts.at(i).left(200).toStdString();
        const QJsonObject call = calls.at(0).toObject();
        EXPECT_EQ(call.value(QStringLiteral("fn")).toString(), expected.at(i).fn) << "script " << i;
        EXPECT_EQ(call.value(QStringLiteral("args")).toArray(), expected.at(i).args)
            << "script " << i << ": " << scripts.at(i).left(200).toStdString();
        // Before the page is ready a call has to be queued, afterwards it has to run directly, so
        // the flag is the exact opposite of pageReady.
        EXPECT_EQ(call.value(QStringLiteral("queued")).toBool(), !pageReady) << "script " << i;
    }
}

// No script may hold text that ends a surrounding <script> element or a line
// in older engines.
void expectInertText(const QStringList &scripts)
{
    // Looks for any "</", not just a closing script tag, because the argument writer escapes each
    // one as "<\/", which JavaScript reads back as the same text.
    static const QRegularExpression closingTag(QStringLiteral("</"));
    for (const QString &script : scripts) {
        EXPECT_FALSE(script.contains(closingTag)) << script.left(120).toStdString();
        EXPECT_FALSE(script.contains(QChar(0x2028)));
        EXPECT_FALSE(script.contains(QChar(0x2029)));
        // A NUL in the text may only travel as an escape; textArgumentsArriveUnchanged checks that
        // it still reaches the page.
        EXPECT_FALSE(script.contains(QChar(0)));
    }
}

} // namespace

// Sends each hostile text through the builders that take free text. Every script line is followed
// by its expected call, and the pairs must be added together: 12 texts with 11 scripts each give
// 132 pairs matched by index.
TEST(ViewerBridgeTests, textArgumentsArriveUnchanged)
{
    QStringList scripts;
    QList<Call> expected;
    for (const QString &text : hostileStrings()) {
        scripts << *ViewerBridge::renderScript(text, QStringLiteral("md"), text);
        expected << Call{QStringLiteral("render"), {text, QStringLiteral("md"), text}};
        // The added "!" keeps the chunk from being empty: for an empty text appendChunkScript
        // returns no script, and dereferencing that result would be undefined behaviour.
        scripts << *ViewerBridge::appendChunkScript(text + QStringLiteral("!"), QStringLiteral("code"));
        expected << Call{QStringLiteral("appendChunk"), {text + QStringLiteral("!"), QStringLiteral("code")}};
        scripts << ViewerBridge::renderDocPathScript(text);
        expected << Call{QStringLiteral("setDocPath"), {text}};
        scripts << ViewerBridge::renameDocPathScript(text, text + QStringLiteral("2"));
        expected << Call{QStringLiteral("renameDocPath"), {text, text + QStringLiteral("2")}};
        scripts << ViewerDiffBridge::textScript(text);
        expected << Call{QStringLiteral("setDiffText"), {text}};
        // JavaScript arguments are positional, so passing the 5 also fills the two places before
        // it, with false and null. Without it the call carries the text alone, as in the pair
        // above.
        scripts << ViewerDiffBridge::textScript(text, 5);
        expected << Call{QStringLiteral("setDiffText"), {text, false, QJsonValue::Null, 5}};
        scripts << ViewerJumpBridge::toggleBarModeScript(text);
        expected << Call{QStringLiteral("toggleBarMode"), {text}};
        scripts << ViewerJumpBridge::showBarModeScript(text);
        expected << Call{QStringLiteral("showBarMode"), {text}};
        // The list arrives as one array argument, not spread over several.
        scripts << ViewerJumpBridge::jumpAvailabilityScript({text, QStringLiteral("heading")});
        expected << Call{QStringLiteral("setJumpAvailability"), {QJsonArray{text, QStringLiteral("heading")}}};
        scripts << ViewerBridge::applyCodeFontScript(text, 12.5);
        expected << Call{QStringLiteral("applyCodeFont"), {text, 12.5}};
        // The text is used as an object key as well as inside a value, so keys must be escaped
        // like any other string.
        scripts << ViewerBridge::applyResolvedReferencesScript({{text, text + QStringLiteral("/resolved")}});
        expected << Call{QStringLiteral("applyResolvedReferences"),
                         {QJsonObject{{text, text + QStringLiteral("/resolved")}}}};
    }
    expectInertText(scripts);
    expectCalls(scripts, expected);
}

// A text argument is written in one pass of its own: it must read exactly as
// the JSON writer (with the separators and "</" escaped) writes it, for every
// UTF-16 unit, lone surrogates and pairs included.
TEST(ViewerBridgeTests, aTextIsWrittenAsTheJsonWriterWritesIt)
{
    // QJsonDocument takes only an array or an object at the top, so the text is wrapped in an
    // array and the two brackets are cut off again: ["a"] becomes "a" with its quotes. The
    // replacements then add the three escapes that the JSON writer does not make itself.
    const auto reference = [](const QString &text) {
        const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        QString written = QString::fromUtf8(json.mid(1, json.size() - 2));
        written.replace(QChar(0x2028), QLatin1String("\\u2028"));
        written.replace(QChar(0x2029), QLatin1String("\\u2029"));
        written.replace(QLatin1String("</"), QLatin1String("<\\/"));
        return written;
    };
    // All 65,536 units in ascending order. The counter is an int because a char16_t would wrap
    // after 0xffff and the loop would not end. In this order 0xdbff meets 0xdc00 and forms a pair,
    // while the other surrogates stay alone; "</" does not occur, since '/' comes before '<'.
    QString every;
    for (int unit = 0; unit <= 0xffff; ++unit)
        every += QChar(char16_t(unit));
    // The later entries add what the ascending string lacks: "</" several times with stray '<' and
    // '/' around it, a lone high surrogate directly before "</", a low one before a high one so
    // that they do not pair, and a high one as the last unit, where there is nothing left to look
    // ahead to.
    const QStringList texts{
        every,
        QString::fromUtf8("pair \xF0\x9F\x98\x80 end"),
        QStringLiteral("</") + QStringLiteral("<</") + QStringLiteral("/</"),
        QString(QChar(0xd83d)) + QStringLiteral("</"),
        QString(QChar(0xdc00)) + QChar(0xd800),
        QStringLiteral("ends high ") + QChar(0xd800),
        hostileStrings().join(QLatin1Char('|')),
    };
    for (const QString &text : texts)
        EXPECT_EQ(ViewerScript::jsonArgument(text), reference(text)) << text.left(40).toStdString();
}

// The same scripts run against a page that is not ready and one that is. Function and arguments
// must be equal both times; only the queued flag differs.
TEST(ViewerBridgeTests, startUpScriptsQueueUntilThePageRunsAndCallAtOnceAfterwards)
{
    // The entry with the closing script tag, so that expectInertText has something to catch among
    // these scripts.
    const QString family = hostileStrings().at(5);
    const QStringList scripts{
        ViewerBridge::initialZoomScript(1.25),
        ViewerBridge::systemFontSizeScript(13),
        ViewerBridge::monoFontFamilyScript(family),
        ViewerBridge::monoFontFamilyScript(std::nullopt),
        ViewerBridge::codeFontSizeScript(std::nullopt),
        ViewerCsvBridge::csvNumberGroupingScript(false),
        ViewerCsvBridge::csvNegativeStyleScript(CsvNegativeStyle::triangleRed),
        ViewerFindBridge::initialFindOptionsScript({true, false, true}),
        ViewerJumpBridge::initialJumpLevelsScript(HeadingJumpLevels::stored(QStringList{"h4", "h1"})),
        ViewerBridge::hostFeaturesScript(true, false, true),
        ViewerBridge::appearanceScript(ViewerBridge::Appearance::dark),
        ViewerBridge::appearanceScript(ViewerBridge::Appearance::light),
        ViewerBridge::diagramPreloadScript(true),
    };
    // Matches the scripts above by index. An unset option arrives as an explicit null, not as a
    // missing argument, and the levels stored as h4, h1 arrive sorted as h1, h4. The three bare
    // flags of the find options and of the host features become named fields, so this also fixes
    // their order: true, false, true turns spaceScroll off.
    const QList<Call> expected{
        {QStringLiteral("applyZoom"), {1.25}},
        {QStringLiteral("setSystemFontSize"), {13}},
        {QStringLiteral("setMonoFontFamily"), {family}},
        {QStringLiteral("setMonoFontFamily"), {QJsonValue::Null}},
        {QStringLiteral("setCodeFontSize"), {QJsonValue::Null}},
        {QStringLiteral("setCsvNumberGrouping"), {false}},
        {QStringLiteral("setCsvNegativeStyle"), {QStringLiteral("triangleRed")}},
        {QStringLiteral("setInitialFindOptions"),
         {QJsonObject{{"caseSensitive", true}, {"wholeWord", false}, {"useRegex", true}}}},
        {QStringLiteral("setInitialJumpLevels"), {QJsonArray{"h1", "h4"}}},
        {QStringLiteral("setHostFeatures"),
         {QJsonObject{{"loadMore", true}, {"spaceScroll", false}, {"referenceActivation", true}}}},
        {QStringLiteral("setAppearance"), {QStringLiteral("dark")}},
        {QStringLiteral("setAppearance"), {QStringLiteral("light")}},
        {QStringLiteral("setDiagramPreload"), {true}},
    };
    // Needs no node, so this check still counts where expectCalls skips.
    expectInertText(scripts);
    expectCalls(scripts, expected, /*pageReady=*/false);
    expectCalls(scripts, expected, /*pageReady=*/true);
}

// Commands for a page that is already running: pageReady keeps its default of true, so the calls
// must not be queued.
TEST(ViewerBridgeTests, commandScriptsMakeTheirCalls)
{
    // Some inputs do not arrive as given. A count of 5000 is sent as 0 when the first flag is
    // false, and a NaN scroll position is sent as 0, since JSON has no NaN. 9007199254740993 is
    // 2^53 + 1, which a JavaScript number would round to 9007199254740992, so revealLine gets it
    // as a string; 9007199254740991 is still exact and goes as a number.
    const QStringList scripts{
        ViewerBridge::lineNumbersScript(true),
        ViewerBridge::viewModeScript(ViewerBridge::ViewMode::source),
        ViewerBridge::viewModeScript(ViewerBridge::ViewMode::rendered),
        ViewerBridge::truncatedScript(true, 5000, false),
        ViewerBridge::truncatedScript(false, 5000, true),
        ViewerBridge::renderDocPathScript(std::nullopt),
        ViewerBridge::restoreScrollPositionScript(812.5),
        ViewerBridge::restoreScrollPositionScript(std::nan("")),
        ViewerBridge::currentScrollPositionScript(),
        *ViewerBridge::revealLineScript(LineRevealRequest{9007199254740993LL, 42}),
        ViewerBridge::applyZoomScript(1.5),
        ViewerBridge::zoomInScript(),
        ViewerBridge::zoomOutScript(),
        ViewerBridge::zoomResetScript(),
        ViewerDiffBridge::textScript(std::nullopt),
        ViewerDiffBridge::layoutScript(ViewerDiffBridge::Layout::sideBySide),
        ViewerDiffBridge::keptTextScript(9007199254740991LL),
        ViewerFindBridge::findNextScript(),
        ViewerFindBridge::findPrevScript(),
        ViewerCsvBridge::applyCsvNumberFormatScript(true, CsvNegativeStyle::red),
        ViewerBridge::applyCodeFontScript(std::nullopt, std::nullopt),
    };
    // Enum values arrive in their stored text form, sideBySide as "side-by-side", and an empty
    // argument list means a call with no arguments at all.
    const QList<Call> expected{
        {QStringLiteral("setLineNumbers"), {true}},
        {QStringLiteral("setViewMode"), {QStringLiteral("source")}},
        {QStringLiteral("setViewMode"), {QStringLiteral("rendered")}},
        {QStringLiteral("setTruncated"), {true, 5000, false}},
        {QStringLiteral("setTruncated"), {false, 0, true}},
        {QStringLiteral("setDocPath"), {QJsonValue::Null}},
        {QStringLiteral("restoreScrollPosition"), {812.5}},
        {QStringLiteral("restoreScrollPosition"), {0}},
        {QStringLiteral("currentScrollPosition"), {}},
        {QStringLiteral("revealLine"), {QStringLiteral("9007199254740993"), 42}},
        {QStringLiteral("applyZoom"), {1.5}},
        {QStringLiteral("zoomIn"), {}},
        {QStringLiteral("zoomOut"), {}},
        {QStringLiteral("zoomReset"), {}},
        {QStringLiteral("setDiffText"), {QJsonValue::Null}},
        {QStringLiteral("setDiffLayout"), {QStringLiteral("side-by-side")}},
        {QStringLiteral("setDiffKept"), {9007199254740991.0}},
        {QStringLiteral("findNext"), {}},
        {QStringLiteral("findPrev"), {}},
        {QStringLiteral("applyCsvNumberFormat"), {true, QStringLiteral("red")}},
        {QStringLiteral("applyCodeFont"), {QJsonValue::Null, QJsonValue::Null}},
    };
    expectCalls(scripts, expected);
}

// The strings travel in a single call, as one object that holds a table for each area. A key that
// still carried its full name, like viewer.ui.markdownTooDeep, would fail the check for dots.
TEST(ViewerBridgeTests, stringTablesCarryTheirAreaWithoutThePrefix)
{
    const auto results = test::recordPageCalls({ViewerBridge::stringsScript()}, false);
    if (!results)
        GTEST_SKIP() << "node is not available";
    const QJsonObject call = results->at(0)[QStringLiteral("calls")][0].toObject();
    EXPECT_EQ(call.value(QStringLiteral("fn")).toString(), QStringLiteral("setStrings"));
    const QJsonObject areas = call.value(QStringLiteral("args"))[0].toObject();
    // QJsonObject returns its keys sorted, so this list must stay in alphabetical order. An area
    // added to the script fails here until it is listed.
    const QStringList expected{"banner", "find", "image", "jump", "ui"};
    EXPECT_EQ(areas.keys(), expected);
    for (const QString &area : expected) {
        const QJsonObject table = areas.value(area).toObject();
        EXPECT_FALSE(table.isEmpty()) << area.toStdString();
        for (const QString &key : table.keys())
            EXPECT_FALSE(key.contains(QLatin1Char('.'))) << key.toStdString();
    }
}

// A refusal is an empty optional, which callers must test before they dereference it.
TEST(ViewerBridgeTests, unknownRenderTypesAndEmptyOrBinaryAppendsSendNothing)
{
    EXPECT_FALSE(ViewerBridge::renderScript(QStringLiteral("x"), QStringLiteral("exe"), std::nullopt));
    EXPECT_FALSE(ViewerBridge::renderScript(QStringLiteral("x"), QString(), std::nullopt));
    // The type is matched against the known ones and not merely escaped, so a type with code in it
    // yields no script.
    EXPECT_FALSE(ViewerBridge::awaitRenderScript(QStringLiteral("x"), QStringLiteral("md);alert(1"), std::nullopt));
    EXPECT_FALSE(ViewerBridge::appendChunkScript(QString(), QStringLiteral("md")));
    EXPECT_FALSE(ViewerBridge::appendChunkScript(QStringLiteral("x"), QStringLiteral("image")));
    EXPECT_FALSE(ViewerBridge::appendChunkScript(QStringLiteral("x"), QStringLiteral("pdf")));
    // With a FileType the answer follows from the path: the png and the svg are refused, although
    // an svg is text too, while md and xml can grow by chunks.
    EXPECT_FALSE(ViewerBridge::appendChunkScript(QStringLiteral("x"), FileType(QStringLiteral("/a/b.png"))));
    EXPECT_FALSE(ViewerBridge::appendChunkScript(QStringLiteral("x"), FileType(QStringLiteral("/a/b.svg"))));
    EXPECT_TRUE(ViewerBridge::appendChunkScript(QStringLiteral("x"), FileType(QStringLiteral("/a/b.md"))));
    EXPECT_TRUE(ViewerBridge::appendChunkScript(QStringLiteral("x"), FileType(QStringLiteral("/a/b.xml"))));
    // Nothing to reveal gives no script, and neither does a request whose second number is 0.
    EXPECT_FALSE(ViewerBridge::revealLineScript(std::nullopt));
    EXPECT_FALSE(ViewerBridge::revealLineScript(LineRevealRequest{1, 0}));
    // The awaited form begins with "return" to hand the result of render to whoever runs it. A
    // return outside a function is a syntax error, so this script has to run as a function body.
    const auto await = ViewerBridge::awaitRenderScript(QStringLiteral("# t"), QStringLiteral("md"), std::nullopt);
    ASSERT_TRUE(await);
    EXPECT_TRUE(await->startsWith(QStringLiteral("return window.tandroViewer.render(")));
}

// Pins the names and stored texts that page and settings depend on; renaming an enum value must
// not change them.
TEST(ViewerBridgeTests, valuesKeepTheirStoredForms)
{
    // The order counts in this comparison. With false only the first three names remain, without
    // the reference and load-more handlers.
    EXPECT_EQ(ViewerBridgeMessages::handlerNames(true),
              QStringList({"zoomChanged", "findOptionsChanged", "jumpLevelsChanged", "referenceActivated",
                           "referenceContextMenu", "loadMoreLines", "resolveReferences"}));
    EXPECT_EQ(ViewerBridgeMessages::handlerNames(false),
              QStringList({"zoomChanged", "findOptionsChanged", "jumpLevelsChanged"}));
    EXPECT_EQ(ViewerBridgeMessages::name(ViewerBridgeMessage::loadMoreLines), QStringLiteral("loadMoreLines"));

    // Round trip over allCases, so a style added there is covered without a change here.
    for (CsvNegativeStyle style : CsvNegativeStyles::allCases())
        EXPECT_EQ(CsvNegativeStyles::fromStoredValue(CsvNegativeStyles::storedValue(style)), style);
    // Stored values are matched by case: "Red" gives no style, though "red" is one.
    EXPECT_FALSE(CsvNegativeStyles::fromStoredValue(QStringLiteral("Red")));

    EXPECT_EQ(ViewerDiffBridge::layoutFromStoredValue(QStringLiteral("side-by-side")),
              ViewerDiffBridge::Layout::sideBySide);
    // The layout lookup has no failure result: a text other than the exact "side-by-side" falls
    // back to the inline layout.
    for (const char *text : {"Side-By-Side", "sidebyside", "inline", ""})
        EXPECT_EQ(ViewerDiffBridge::layoutFromStoredValue(QString::fromLatin1(text)),
                  ViewerDiffBridge::Layout::inlineLayout)
            << text;

    EXPECT_EQ(ViewerBridge::storedValue(ViewerBridge::ViewMode::source), QStringLiteral("source"));

    // Control decides whether a new place is opened; Shift turns the new tab into a new window
    // only together with Control, and Alt beside Control changes nothing.
    EXPECT_EQ(openDisposition(Qt::NoModifier), OpenDisposition::currentTab);
    EXPECT_EQ(openDisposition(Qt::ShiftModifier), OpenDisposition::currentTab);
    EXPECT_EQ(openDisposition(Qt::ControlModifier), OpenDisposition::newTab);
    EXPECT_EQ(openDisposition(Qt::ControlModifier | Qt::ShiftModifier), OpenDisposition::newWindow);
    EXPECT_EQ(openDisposition(Qt::ControlModifier | Qt::AltModifier), OpenDisposition::newTab);

    EXPECT_EQ(RendererFeatures::allEnabled(), (RendererFeatures{true, true, true}));
    EXPECT_FALSE(RendererFeatures::quickLookRestricted().directHTML);
    EXPECT_FALSE(RendererFeatures::quickLookRestricted().interactivePage);
}

TEST(ViewerBridgeTests, headingJumpLevelsFromStoredValues)
{
    // An empty optional means that nothing was stored, as opposed to a stored but empty list.
    struct Case {
        std::optional<QStringList> stored;
        QStringList expected;
    };
    // Unknown names are dropped, and if no level is left the default h1 to h3 applies: h9, x, H2
    // and h all go, the last two because case and digit matter. From h6, h2, h2, h10 the h10 is
    // dropped, the double h2 counts once, and the rest is sorted to h2, h6.
    const QList<Case> cases{
        {std::nullopt, {"h1", "h2", "h3"}},
        {QStringList{}, {"h1", "h2", "h3"}},
        {QStringList{"h9", "x", "H2", "h"}, {"h1", "h2", "h3"}},
        {QStringList{"h6", "h2", "h2", "h10"}, {"h2", "h6"}},
        {QStringList{"h1", "h2", "h3", "h4", "h5", "h6"}, {"h1", "h2", "h3", "h4", "h5", "h6"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HeadingJumpLevels::stored(c.stored).storedValue(), c.expected)
            << (c.stored ? c.stored->join(',').toStdString() : "none");
    // The stored order carries no meaning, so two lists with the same levels compare equal.
    EXPECT_EQ(HeadingJumpLevels::stored(QStringList{"h3", "h1"}), HeadingJumpLevels::stored(QStringList{"h1", "h3"}));
}
