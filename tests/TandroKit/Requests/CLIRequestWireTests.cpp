/*
 * Checks the JSON form in which a command line request travels, in both directions. Requests are
 * encoded with an identifier and decoded again, and must come back equal; the identifier is read
 * from the same payload by a separate call. The rest covers what each side refuses: the encoder
 * gives no payload for a request that breaks the rules, and the decoder gives no request for
 * malformed text, unknown keys or values out of range.
 */
#include "TandroKit/Requests/CLIRequestWire.h"

#include <gtest/gtest.h>

using namespace tandro;

namespace {

const QString id = QStringLiteral("6F9619FF-8B86-D011-B42D-00CF4FC964FF");

// Starts from default options, so each case differs from them only in what its lambda sets. The
// parameter is a plain function pointer, which means the lambdas cannot capture anything.
CLIOpenOptions with(void (*set)(CLIOpenOptions &))
{
    CLIOpenOptions options;
    set(options);
    return options;
}

} // namespace

TEST(CLIRequestWire, RoundTripsEveryOptionAndBothKinds)
{
    const QList<CLIOpenOptions> options = {
        {},
        with([](CLIOpenOptions &o) { o.showHiddenFiles = true; }),
        with([](CLIOpenOptions &o) { o.showHiddenFiles = false; }),
        with([](CLIOpenOptions &o) { o.sortOrder = CLISortOrderOption::foldersFirst; }),
        with([](CLIOpenOptions &o) { o.sortOrder = CLISortOrderOption::alphabetical; }),
        with([](CLIOpenOptions &o) { o.showLineNumbers = false; }),
        with([](CLIOpenOptions &o) { o.displayMode = CLIDisplayModeOption::preview; }),
        with([](CLIOpenOptions &o) { o.displayMode = CLIDisplayModeOption::source; }),
        with([](CLIOpenOptions &o) { o.displayMode = CLIDisplayModeOption::diff; }),
        with([](CLIOpenOptions &o) { o.comparisonTarget = CLIComparisonTargetOption::parentBranch; }),
        with([](CLIOpenOptions &o) { o.comparisonTarget = CLIComparisonTargetOption::defaultBranch; }),
        with([](CLIOpenOptions &o) { o.comparisonTarget = CLIComparisonTargetOption::head; }),
        with([](CLIOpenOptions &o) { o.showSidebar = false; }),
        with([](CLIOpenOptions &o) { o.line = 2147483647; }),
        with([](CLIOpenOptions &o) { o.opensInNewWindow = true; }),
        with([](CLIOpenOptions &o) {
            // Several options at once, to show that they do not disturb one another.
            o.showHiddenFiles = o.showLineNumbers = o.showSidebar = true;
            o.displayMode = CLIDisplayModeOption::source;
            o.line = 12;
        }),
    };
    // A space, a non-ASCII letter, a line break and quotation marks: characters that JSON must
    // escape or carry as UTF-8 for the path to come back unchanged.
    const QStringList paths{QStringLiteral("/a b/ü.md"), QStringLiteral("/x\ny/\"quoted\".md")};
    for (const CLIOpenOptions &o : options) {
        const CLIRequest request = CLIRequest::open(paths, o);
        const auto payload = CLIRequestWire::encode(request, id);
        ASSERT_TRUE(payload);
        // An empty result is unequal to every request, so this also fails when decoding gives
        // nothing.
        EXPECT_EQ(CLIRequestWire::decode(*payload), request) << payload->toStdString();
        EXPECT_EQ(CLIRequestWire::requestID(*payload), id);
    }
    // An empty identifier is not an error: the payload is still made, and reading the identifier
    // back gives nothing.
    const auto open = CLIRequestWire::encode(CLIRequest::open({}, {}), QString());
    ASSERT_TRUE(open) << "an open request may name no paths";
    EXPECT_EQ(CLIRequestWire::decode(*open), CLIRequest::open({}, {}));
    EXPECT_EQ(CLIRequestWire::requestID(*open), std::nullopt) << "no identifier";

    const auto bookmark = CLIRequestWire::encode(CLIRequest::bookmark({QStringLiteral("/b.md")}), id);
    ASSERT_TRUE(bookmark);
    EXPECT_EQ(CLIRequestWire::decode(*bookmark), CLIRequest::bookmark({QStringLiteral("/b.md")}));
}

TEST(CLIRequestWire, RefusesToEncodeWhatCannotTravel)
{
    // A bookmark request needs at least one path, unlike an open request.
    EXPECT_FALSE(CLIRequestWire::encode(CLIRequest::bookmark({}), id));
    EXPECT_FALSE(CLIRequestWire::encode(CLIRequest::open({QStringLiteral("relative.md")}, {}), id));
    // The space and the exclamation mark are not allowed in an identifier.
    EXPECT_FALSE(CLIRequestWire::encode(CLIRequest::open({QStringLiteral("/a")}, {}), QStringLiteral("bad id!")));
    // An absolute path, refused for its length of 5001 characters.
    EXPECT_FALSE(
        CLIRequestWire::encode(CLIRequest::open({QLatin1Char('/') + QString(5000, QLatin1Char('x'))}, {}), id));
    QStringList many;
    // The loop runs once more than `maxPaths`, so the list is one too long. Taking one path away
    // leaves exactly the limit, which is accepted.
    for (int i = 0; i <= CLIRequestWire::maxPaths; ++i)
        many.append(QStringLiteral("/f%1").arg(i));
    EXPECT_FALSE(CLIRequestWire::encode(CLIRequest::open(many, {}), id));
    many.removeLast();
    EXPECT_TRUE(CLIRequestWire::encode(CLIRequest::open(many, {}), id));
}

TEST(CLIRequestWire, UndecodablePayloads)
{
    const char *cases[] = {
        "",
        "not json",
        "[]",
        "{}",
        R"({"v":2,"kind":"open","paths":[],"options":{}})",
        R"({"v":"1","kind":"open","paths":[],"options":{}})",
        R"({"v":1,"kind":"close","paths":[],"options":{}})",
        R"({"v":1,"kind":7,"paths":[],"options":{}})",
        R"({"v":1,"kind":"open","options":{}})",
        R"({"v":1,"kind":"open","paths":"/a","options":{}})",
        R"({"v":1,"kind":"open","paths":[1],"options":{}})",
        R"({"v":1,"kind":"open","paths":["relative"],"options":{}})",
        R"({"v":1,"kind":"open","paths":[""],"options":{}})",
        R"({"v":1,"kind":"open","paths":["/a\u0000b"],"options":{}})",
        R"({"v":1,"kind":"open","paths":[]})",
        R"({"v":1,"kind":"open","paths":[],"options":[]})",
        R"({"v":1,"kind":"open","paths":[],"options":{"sort":"sideways"}})",
        R"({"v":1,"kind":"open","paths":[],"options":{"mode":"Source"}})",
        R"({"v":1,"kind":"open","paths":[],"options":{"compare":"origin"}})",
        R"({"v":1,"kind":"open","paths":[],"options":{"hiddenFiles":"yes"}})",
        R"({"v":1,"kind":"open","paths":[],"options":{"line":0}})",
        R"({"v":1,"kind":"open","paths":[],"options":{"line":1.5}})",
        R"({"v":1,"kind":"open","paths":[],"options":{"line":3000000000}})",
        R"({"v":1,"kind":"open","paths":[],"options":{"line":"3"}})",
        R"({"v":1,"kind":"open","paths":[],"options":{"zoom":2}})",
        R"({"v":1,"kind":"open","paths":[],"options":{},"extra":1})",
        R"({"v":1,"id":"","kind":"open","paths":[],"options":{}})",
        R"({"v":1,"id":42,"kind":"open","paths":[],"options":{}})",
        R"({"v":1,"id":"x y","kind":"open","paths":[],"options":{}})",
        R"({"v":1,"kind":"bookmark","paths":[]})",
        R"({"v":1,"kind":"bookmark","paths":["/a"],"options":{}})",
    };
    for (const char *payload : cases) {
        EXPECT_EQ(CLIRequestWire::decode(QByteArray(payload)), std::nullopt) << payload;
        // None of these payloads carries a usable identifier: it is absent, empty, a number or
        // contains a space.
        EXPECT_EQ(CLIRequestWire::requestID(QByteArray(payload)), std::nullopt) << payload;
    }
    // Over the size bound, even when well formed.
    QByteArray huge = R"({"v":1,"kind":"open","paths":[],"options":{},"pad":")";
    huge += QByteArray(CLIRequestWire::maxPayloadBytes, 'x') + "\"}";
    EXPECT_EQ(CLIRequestWire::decode(huge), std::nullopt);
    // The accepted minimum, for contrast.
    EXPECT_TRUE(CLIRequestWire::decode(R"({"v":1,"kind":"open","paths":[],"options":{}})"));
}

TEST(CLIRequestWire, BusNames)
{
    EXPECT_EQ(CLIRequestWire::serviceName(), QStringLiteral("com.quorvi.tandro"));
    // The object path is the service name with slashes for dots, and requests have a child object
    // below it.
    EXPECT_EQ(CLIRequestWire::objectPath(), QStringLiteral("/com/quorvi/tandro"));
    EXPECT_EQ(CLIRequestWire::requestObjectPath(), QStringLiteral("/com/quorvi/tandro/CommandLine"));
}
