/*
 * Holds the quick hand-off, which works on standard strings, to the results of the Qt classes the
 * full tool uses. Constants are compared side by side. Plain path arguments are resolved in both
 * ways, then packed by the quick code and decoded by the wire class. Calls that need more thought
 * must yield no paths at all, and the UTF-8 check and the request identifiers have tests of their
 * own.
 */
#include "TandroCLI/HandOff/CLIQuickHandOff.h"

#include "TandroCLI/CLIRequestForwarder.h"
#include "TandroKit/Requests/CLIRequestWire.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace tandro;

namespace {

// The views point into the given strings, so the vector must outlive the result; the callers pass
// rows of a table that lives for the whole test.
std::vector<std::string_view> views(const std::vector<std::string> &arguments)
{
    return {arguments.begin(), arguments.end()};
}

// What the full tool makes of a path argument.
QString fullToolPath(const std::string &argument, const std::string &directory)
{
    // An absolute argument ignores the directory. Cleaning then folds dots and slashes:
    // "b/../c.md" in /home/user/docs becomes /home/user/docs/c.md, and "d/" loses its final slash.
    return QDir::cleanPath(QDir(QString::fromStdString(directory)).absoluteFilePath(QString::fromStdString(argument)));
}

} // namespace

TEST(CLIQuickHandOff, SpeaksTheFullToolsWire)
{
    EXPECT_EQ(QString::fromLatin1(CLIQuickHandOff::serviceName), CLIRequestWire::serviceName());
    EXPECT_EQ(QString::fromLatin1(CLIQuickHandOff::requestObjectPath), CLIRequestWire::requestObjectPath());
    EXPECT_EQ(QString::fromLatin1(CLIQuickHandOff::interfaceName), CLIRequestWire::interfaceName());
    EXPECT_EQ(QString::fromLatin1(CLIQuickHandOff::requestMethod), CLIRequestWire::requestMethod());
    EXPECT_EQ(CLIQuickHandOff::maxAttempts, CLIRequestForwarder::maxForwardAttempts);
    // One side counts milliseconds and the other seconds. The conversion to int comes after the
    // multiplication, so a fraction of a second would not be lost.
    EXPECT_EQ(CLIQuickHandOff::ackTimeoutMs, int(CLIRequestForwarder::ackTimeout * 1000));
    EXPECT_EQ(qsizetype(CLIQuickHandOff::maxPaths), CLIRequestWire::maxPaths);
    EXPECT_EQ(qsizetype(CLIQuickHandOff::maxPathBytes), CLIRequestWire::maxPathBytes);
    EXPECT_EQ(qsizetype(CLIQuickHandOff::maxPayloadBytes), CLIRequestWire::maxPayloadBytes);
}

// The paths and the request are the ones the full tool would send.
TEST(CLIQuickHandOff, PlainCallsBecomeTheFullToolsRequest)
{
    // The rows probe the edges of path cleaning and of text escaping. From /one/two, "../.." lands
    // exactly on "/" and is still accepted. In the last row "..." and "..c" are ordinary names,
    // not steps to a parent.
    const struct {
        std::vector<std::string> arguments;
        std::string directory;
    } cases[] = {
        {{"a.md"}, "/home/user"},
        {{"./a.md", "b/../c.md", "d/"}, "/home/user/docs"},
        {{"/abs//x.md", "/abs/./y/", "/abs/z/.."}, "/anywhere"},
        {{"x.md", "."}, "/"},
        {{"..", "../.."}, "/one/two"},
        {{"name \"quoted\" and \\backslash.md"}, "/tmp"},
        {{"tab\tnew\nline\x1f.md", "del\x7f.md"}, "/tmp"},
        {{"ünïcödé/日本語.md", "emoji \xf0\x9f\x98\x80.md"}, "/tmp/ä"},
        {{".hidden", "...", "a/.b/..c"}, "/tmp"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const auto paths = CLIQuickHandOff::plainOpenPaths(views(c.arguments), c.directory);
        // Ends the test on failure, because the optional is dereferenced below.
        ASSERT_TRUE(paths);
        QStringList expected;
        for (const std::string &argument : c.arguments)
            expected.append(fullToolPath(argument, c.directory));
        QStringList made;
        for (const std::string &path : *paths)
            made.append(QString::fromStdString(path));
        // Compares the order as well as the paths.
        EXPECT_EQ(made, expected);

        const std::string id = CLIQuickHandOff::makeRequestID();
        const QByteArray payload = QByteArray::fromStdString(CLIQuickHandOff::openPayload(*paths, id));
        // Decoding with the full tool's class proves the escaping: quotes, control characters and
        // emoji must come back unchanged.
        const std::optional<CLIRequest> request = CLIRequestWire::decode(payload);
        ASSERT_TRUE(request) << payload.toStdString();
        EXPECT_EQ(request->kind, CLIRequest::Kind::open);
        EXPECT_EQ(request->paths, expected);
        // A plain call carries no options, so the decoded ones must equal the defaults.
        EXPECT_EQ(request->options, CLIOpenOptions());
        EXPECT_EQ(CLIRequestWire::requestID(payload), QString::fromStdString(id));
    }
}

// Whatever the full tool has to weigh is left to it.
TEST(CLIQuickHandOff, LeavesEverythingElseToTheFullTool)
{
    // This name and the list below must stay above maxPathBytes and maxPaths; if either limit is
    // raised past them, the rows that use them stop testing a refusal.
    const std::string longName(5000, 'x');
    const std::vector<std::string> tooMany(1001, "a.md");
    // One argument is enough to refuse the whole call, even beside a usable path such as "a.md".
    // "../../.." climbs three levels from a folder only two deep, one step further than the
    // accepted case above.
    const struct {
        const char *why;
        std::vector<std::string> arguments;
        std::string directory;
    } cases[] = {
        {"nothing to open: the application comes forward", {}, "/tmp"},
        {"an option", {"--new-window", "a.md"}, "/tmp"},
        {"an option after the path", {"a.md", "--source"}, "/tmp"},
        {"the end of options", {"--", "-notes.md"}, "/tmp"},
        {"a lone hyphen", {"-"}, "/tmp"},
        {"an empty argument", {""}, "/tmp"},
        {"a name that is not UTF-8", {"caf\xe9.md"}, "/tmp"},
        {"a folder that is not UTF-8", {"a.md"}, "/tmp/caf\xe9"},
        {"no folder to resolve against", {"a.md"}, ""},
        {"above the root", {"/.."}, "/tmp"},
        {"above the root from a folder", {"../../.."}, "/one/two"},
        {"a path longer than a request carries", {longName}, "/tmp"},
        {"more paths than a request carries", tooMany, "/tmp"},
    };
    for (const auto &c : cases)
        EXPECT_FALSE(CLIQuickHandOff::plainOpenPaths(views(c.arguments), c.directory)) << c.why;
}

TEST(CLIQuickHandOff, UTF8IsCheckedStrictly)
{
    // The invalid rows would decode to something if read loosely: c0 af gives 0x2f, the slash,
    // which fits in one byte; ed a0 80 gives U+D800; f4 90 80 80 gives U+110000, one past the last
    // code point.
    const struct {
        const char *bytes;
        bool valid;
    } cases[] = {
        {"plain", true},
        {"\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", true}, // é € 😀
        {"\xef\xbf\xbf", true},                           // U+FFFF, a noncharacter but valid
        {"\xc0\xaf", false},                              // overlong "/"
        {"\xe0\x80\xaf", false},                          // overlong "/" in three bytes
        {"\xed\xa0\x80", false},                          // a surrogate
        {"\xf4\x90\x80\x80", false},                      // past U+10FFFF
        {"\xe2\x82", false},                              // cut short
        {"\x80", false},                                  // a continuation alone
        {"\xff", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CLIQuickHandOff::isValidUTF8(c.bytes), c.valid) << c.bytes;
}

TEST(CLIQuickHandOff, RequestIdentifiersAreFreshUpperCaseUUIDs)
{
    const std::string first = CLIQuickHandOff::makeRequestID();
    const std::string second = CLIQuickHandOff::makeRequestID();
    EXPECT_NE(first, second);
    // The fixed 4 is the version digit of a random UUID, and 8, 9, A or B is the variant digit.
    // The match is case-sensitive, so lower-case digits fail.
    const QRegularExpression uuid(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"));
    EXPECT_TRUE(uuid.match(QString::fromStdString(first)).hasMatch()) << first;
}
