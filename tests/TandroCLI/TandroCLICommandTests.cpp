/*
 * Feeds argument lists to TandroCLIParser::parse and checks the CLIParseOutcome that comes back:
 * either a command to carry out, or no command but an exit code with text for standard output or
 * standard error. The directory check is passed in as a function, so folders named in the cases
 * need not exist. Tables of cases cover refused arguments, then single tests cover how accepted
 * options map to CLIOpenOptions and what help and version print. Refused arguments give exit code
 * 64, help and version give 0.
 */
#include "TandroCLI/TandroCLICommand.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tandro;

namespace {

// Two folders and a file, as the directory test sees them.
bool isDirectory(const QString &path)
{
    // The slash is part of the match, so a bare argument dirA counts as a folder only when the
    // parser asks with a directory in front of it. The valid case with dirA and dirB relies on
    // that.
    return path.endsWith(QLatin1String("/dirA")) || path.endsWith(QLatin1String("/dirB"));
}

// Puts isDirectory in place of a look at the disk, so no result depends on which folders exist
// where the tests run.
CLIParseOutcome parse(const QStringList &arguments)
{
    return TandroCLIParser::parse(arguments, &isDirectory);
}

// Starts with a line feed because it directly follows the error message. The message test compares
// the whole text, so a change to the parser's usage line has to be made here too.
const QString usage = QStringLiteral("\nUsage: tandro [options] [file/folder...]\n");

} // namespace

TEST(TandroCLICommand, ValidationMessagesInOrder)
{
    const struct {
        QStringList arguments;
        const char *message; // nullptr: valid
    } cases[] = {
        {{"--check"}, "At least one path is required with --check/--bookmark."},
        {{"--check", "--bookmark"}, "At least one path is required with --check/--bookmark."},
        {{"--check", "--bookmark", "a.md"}, "--check and --bookmark cannot be combined."},
        {{"--compare", "head"}, "--compare requires --diff unless every path is a folder."},
        {{"--compare", "head", "dirA", "dirB"}, nullptr},
        {{"--compare", "head", "dirA", "a.md"}, "--compare requires --diff unless every path is a folder."},
        {{"--compare", "head", "--diff", "a.md"}, nullptr},
        {{"--compare", "head", "--line", "3", "a.md"}, "--compare requires --diff unless every path is a folder."},
        {{"--line", "0", "a.md"}, "--line must be 1 or greater."},
        {{"--line", "2", "--preview", "a.md"},
         "--line applies to source view and cannot be combined with --preview/--diff."},
        {{"--line", "2", "--diff", "a.md"},
         "--line applies to source view and cannot be combined with --preview/--diff."},
        {{"--line", "2", "a.md", "b.md"}, "--line takes exactly one path."},
        {{"--line", "2", "--source", "a.md"}, nullptr},
        {{"--line", "2"}, "Display options apply to the files being opened, so at least one path is required."},
        {{"--source"}, "Display options apply to the files being opened, so at least one path is required."},
        {{"--check", "--sidebar", "a.md"},
         "Display options cannot be combined with --check/--bookmark, which don't open a window."},
        {{"--new-window"}, nullptr},
        {{}, nullptr},
        {{"--bookmark", "a.md", "b.md"}, nullptr},
    };
    for (const auto &c : cases) {
        const CLIParseOutcome outcome = parse(c.arguments);
        const std::string label = c.arguments.join(' ').toStdString();
        // A valid row needs only a command; the checks after this describe a refusal and don't
        // apply to it.
        if (!c.message) {
            EXPECT_TRUE(outcome.command) << label << ": " << outcome.standardError.toStdString();
            continue;
        }
        EXPECT_FALSE(outcome.command) << label;
        // The next test expects the same code for errors met while reading the options, so a
        // caller sees one exit code for both kinds.
        EXPECT_EQ(outcome.exitCode, 64) << label;
        EXPECT_EQ(outcome.standardOutput, QString()) << label;
        EXPECT_EQ(outcome.standardError, QStringLiteral("Error: ") + QString::fromUtf8(c.message) + usage) << label;
    }
}

// These arguments fail on their own, before any rule about paths matters: options that exclude
// each other, values that are not allowed or not a number, and options that don't exist. Only the
// start and the end of the error text are fixed here, which leaves the wording in between free.
TEST(TandroCLICommand, ParserErrorsAreUsageErrors)
{
    for (const QStringList &arguments : QList<QStringList>{{"--source", "--diff", "a.md"},
                                                           {"--hidden-files", "--no-hidden-files", "a.md"},
                                                           {"--sort", "sideways", "a.md"},
                                                           {"--compare", "origin", "a.md"},
                                                           {"--line", "x", "a.md"},
                                                           {"--unknown"},
                                                           {"-s", "a.md"}}) {
        const CLIParseOutcome outcome = parse(arguments);
        const std::string label = arguments.join(' ').toStdString();
        EXPECT_FALSE(outcome.command) << label;
        EXPECT_EQ(outcome.exitCode, 64) << label;
        EXPECT_TRUE(outcome.standardOutput.isEmpty()) << label;
        EXPECT_TRUE(outcome.standardError.startsWith(QLatin1String("Error: "))) << label;
        EXPECT_TRUE(outcome.standardError.endsWith(usage)) << label;
    }
    EXPECT_TRUE(parse({"--sort", "sideways", "a.md"}).standardError.contains(QLatin1String("folders-first")))
        << "names the allowed values";
}

TEST(TandroCLICommand, MappingAndPaths)
{
    const CLIParseOutcome bare = parse({"a.md"});
    ASSERT_TRUE(bare.command);
    // Equality with a default CLIOpenOptions shows that options the user didn't give are not
    // filled in.
    EXPECT_EQ(bare.command->openOptions.cliOpenOptions(), CLIOpenOptions());
    // The path stays as it was typed, even though the directory check is asked with a longer one.
    EXPECT_EQ(bare.command->paths, QStringList{"a.md"});

    const CLIParseOutcome line = parse({"--line", "7", "a.md"});
    ASSERT_TRUE(line.command);
    // No display mode was given; --line works only in source view, so the mapping has to choose
    // that mode itself.
    EXPECT_EQ(line.command->openOptions.cliOpenOptions().displayMode, CLIDisplayModeOption::source) << "implied";
    EXPECT_EQ(line.command->openOptions.cliOpenOptions().line, 7);

    const CLIParseOutcome all = parse({"--no-hidden-files", "--sort", "alphabetical", "--line-numbers", "--diff",
                                       "--compare", "parent-branch", "--new-window", "--no-sidebar", "x.md"});
    ASSERT_TRUE(all.command);
    // Starts from the defaults and sets just the seven fields named on the command line. Comparing
    // the whole value also catches an option that changes a field it shouldn't. The --no- forms
    // must arrive as an explicit false, and --compare is accepted here because --diff is present.
    CLIOpenOptions expected;
    expected.showHiddenFiles = false;
    expected.sortOrder = CLISortOrderOption::alphabetical;
    expected.showLineNumbers = true;
    expected.displayMode = CLIDisplayModeOption::diff;
    expected.comparisonTarget = CLIComparisonTargetOption::parentBranch;
    expected.opensInNewWindow = true;
    expected.showSidebar = false;
    EXPECT_EQ(all.command->openOptions.cliOpenOptions(), expected);

    // After the bare -- everything is a path, even text that looks like an option. Had --source
    // been read as one, the display mode would be set, and the combination with --check would have
    // been refused.
    const CLIParseOutcome dashed = parse({"--check", "--", "-notes.md", "--source"});
    ASSERT_TRUE(dashed.command) << dashed.standardError.toStdString();
    EXPECT_EQ(dashed.command->paths, (QStringList{"-notes.md", "--source"}));
    EXPECT_FALSE(dashed.command->openOptions.displayMode);
}

TEST(TandroCLICommand, HelpAndVersion)
{
    const CLIParseOutcome help = parse({"--help"});
    // Help has no command either, so a missing command alone doesn't mean failure; the exit code
    // tells the two apart.
    EXPECT_FALSE(help.command);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.standardError.isEmpty());
    // The help text is wrapped, so simplified() first turns line feeds and runs of spaces into
    // single spaces. A phrase is then found wherever the lines happen to break.
    for (const char *text :
         {"Document and diagram viewer (Markdown, Mermaid, code, CSV, PDF, images and more).",
          "Usage: tandro [options] [file/folder...]", "--hidden-files", "--compare",
          "Scroll to the given line (1-based) in source view.", "Each path opens in its own window",
          "a file that is already open comes to the front in its window instead",
          "Open in a new window even when the file is already open in one.", "(e.g. tandro -- -notes.md)"})
        EXPECT_TRUE(help.standardOutput.simplified().contains(QString::fromUtf8(text))) << text;
    // What the help once said and the application never did: the paths of
    // one call each get a window (a plain open reuses only the window that
    // shows the same file), and --new-window applies to every path.
    for (const char *text : {"tabs of one", "as tabs beside it", "instead of reusing an existing one", "first path"})
        EXPECT_FALSE(help.standardOutput.simplified().contains(QString::fromUtf8(text))) << text;
    const CLIParseOutcome version = parse({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // Holds only while the major version is 0. The line feed checked next belongs to the outcome's
    // own text.
    EXPECT_TRUE(version.standardOutput.startsWith(QLatin1String("0.")));
    EXPECT_TRUE(version.standardOutput.endsWith(QLatin1Char('\n')));
}
