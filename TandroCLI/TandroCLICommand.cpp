/*
 * Turns the arguments of one call into either a command to run or the text and status to end with.
 * parse declares the options on a CLI11 app, feeds it the arguments, copies what was given into a
 * TandroCLICommand and passes that through validate, so a command in the outcome has met the rules
 * of both. CLI11 rejects unknown options, bad words and flags that exclude each other; validate
 * holds the rules that depend on several options or on the paths. cliOpenOptions maps the parsed
 * options to the request's form, which validate uses too, so an implied source view counts there.
 */
#include "TandroCLI/TandroCLICommand.h"

#include "TandroKit/Foundation/AppBundle.h"
#include "TandroKit/Foundation/FileNameCoding.h"

#include <QDir>

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

namespace tandro {

namespace {

const char *kAbstract = "Document and diagram viewer (Markdown, Mermaid, code, CSV, PDF, images and more).";
// Shown both in the help, through Formatter, and under usage errors.
const char *kUsage = "tandro [options] [file/folder...]";
const char *kDiscussion = "Each path opens in its own window; a file that is already open comes to the front in its "
                          "window instead. A folder opens as a listing of its contents.\n"
                          "To open a path starting with a hyphen, use `--` to treat everything after it as paths "
                          "(e.g. tandro -- -notes.md).";

// The usage line is ours, not the one the parser would build.
class Formatter : public CLI::Formatter {
public:
    std::string make_usage(const CLI::App *, std::string) const override
    {
        return std::string("Usage: ") + kUsage + "\n";
    }
    // Flags show their name alone: which ones exclude each other is in the
    // error when it matters.
    std::string make_option_opts(const CLI::Option *option) const override
    {
        // A flag takes no value and has an empty type name, so this part stays blank for it;
        // options such as --sort, which set a type name, keep CLI11's own text.
        return option->get_type_name().empty() ? std::string() : CLI::Formatter::make_option_opts(option);
    }
};

QString absolute(const QString &path)
{
    // Just the folder test in validate needs this form; command.paths keeps what was typed.
    return QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
}

} // namespace

CLIOpenOptions OpenCLIOptions::cliOpenOptions() const
{
    CLIOpenOptions options;
    options.showHiddenFiles = hiddenFiles;
    options.sortOrder = sortOrder;
    options.showLineNumbers = lineNumbers;
    options.displayMode = displayMode;
    if (!displayMode && line)
        options.displayMode = CLIDisplayModeOption::source;
    options.comparisonTarget = comparisonTarget;
    options.showSidebar = sidebar;
    options.line = line;
    options.opensInNewWindow = newWindow;
    return options;
}

// The checks run in a fixed order and the first failure wins, so moving one changes which message
// a call with several mistakes gets. isDirectory is called only for --compare without --diff,
// which keeps this test off the file system for other calls.
std::optional<QString> TandroCLICommand::validate(const DirectoryTest &isDirectory) const
{
    const CLIOpenOptions mapped = openOptions.cliOpenOptions();
    if ((check || bookmark) && paths.isEmpty())
        return QStringLiteral("At least one path is required with --check/--bookmark.");
    if (check && bookmark)
        return QStringLiteral("--check and --bookmark cannot be combined.");
    if (mapped.comparisonTarget && mapped.displayMode != CLIDisplayModeOption::diff) {
        // With no paths this starts false, so a lone `--compare head` gets the --compare message,
        // not the one about missing paths.
        bool allFolders = !paths.isEmpty();
        for (const QString &path : paths) {
            if (!isDirectory(absolute(path))) {
                allFolders = false;
                break;
            }
        }
        if (!allFolders)
            return QStringLiteral("--compare requires --diff unless every path is a folder.");
    }
    if (openOptions.line) {
        if (*openOptions.line < 1)
            return QStringLiteral("--line must be 1 or greater.");
        if (mapped.displayMode && *mapped.displayMode != CLIDisplayModeOption::source)
            return QStringLiteral("--line applies to source view and cannot be combined with --preview/--diff.");
        // A call with no path at all passes this test and is left to the next block.
        if (paths.size() >= 2)
            return QStringLiteral("--line takes exactly one path.");
    }
    // --check or --bookmark without paths has already returned above, so the empty case here
    // concerns calls that would open something.
    if (mapped.requiresPaths()) {
        if (paths.isEmpty())
            return QStringLiteral("Display options apply to the files being opened, so at least one path is required.");
        if (check || bookmark)
            return QStringLiteral(
                "Display options cannot be combined with --check/--bookmark, which don't open a window.");
    }
    return std::nullopt;
}

// Options with a value and simple on switches write into variables bound by reference; paired
// flags are bound to nothing and are read through count() after parsing, which tells "not given"
// from "off". Help and version leave through exceptions before validate runs, so they answer even
// when the rest of the line breaks one of its rules.
CLIParseOutcome TandroCLIParser::parse(const QStringList &arguments, const TandroCLICommand::DirectoryTest &isDirectory)
{
    CLI::App app(kAbstract, "tandro");
    app.formatter(std::make_shared<Formatter>());
    app.footer(kDiscussion);
    app.set_version_flag("--version", AppVersion::currentWithBuild().toStdString());

    TandroCLICommand command;
    OpenCLIOptions &open = command.openOptions;
    // CLI11 keeps references to these, so they have to stay in scope until app.parse has returned.
    std::string sortWord;
    std::string compareWord;
    int line = 0;
    std::vector<std::string> paths;

    app.add_flag("--check", command.check, "Check whether the given paths can be opened, instead of opening them.");
    app.add_flag("--bookmark", command.bookmark, "Bookmark the given paths, instead of opening them.");

    // Each flag group: at most one of its flags.
    const auto exclusive = [](const std::vector<CLI::Option *> &group) {
        for (CLI::Option *a : group) {
            for (CLI::Option *b : group) {
                // CLI11 throws when an option is told to exclude itself, hence the test.
                if (a != b)
                    a->excludes(b);
            }
        }
    };
    CLI::Option *hidden = app.add_flag("--hidden-files")->description("Show hidden files in the sidebar.");
    CLI::Option *noHidden = app.add_flag("--no-hidden-files")->description("Don't show hidden files in the sidebar.");
    exclusive({hidden, noHidden});
    // IsMember refuses other words while parsing, so sortOrderOption below gets one of these two.
    CLI::Option *sort = app.add_option("--sort", sortWord, "Specify the sidebar sort order.")
                            ->type_name("<sort>")
                            ->check(CLI::IsMember({"folders-first", "alphabetical"}));
    CLI::Option *lineNumbers = app.add_flag("--line-numbers")->description("Show line numbers in source view.");
    CLI::Option *noLineNumbers =
        app.add_flag("--no-line-numbers")->description("Don't show line numbers in source view.");
    exclusive({lineNumbers, noLineNumbers});
    CLI::Option *source = app.add_flag("--source")->description("Open in source view mode.");
    CLI::Option *preview = app.add_flag("--preview")->description("Open in preview mode.");
    CLI::Option *diff =
        app.add_flag("--diff")->description("Open in diff mode (git changes against the --compare base).");
    exclusive({source, preview, diff});
    CLI::Option *compare =
        app.add_option("--compare", compareWord, "Diff base. Requires --diff unless all paths are folders.")
            ->type_name("<compare>")
            ->check(CLI::IsMember({"parent-branch", "default-branch", "head"}));
    CLI::Option *lineOption =
        app.add_option("--line", line,
                       "Scroll to the given line (1-based) in source view. Implies --source; takes exactly one path.")
            ->type_name("<line>");
    app.add_flag("--new-window", open.newWindow, "Open in a new window even when the file is already open in one.");
    CLI::Option *sidebar = app.add_flag("--sidebar")->description("Open with the sidebar shown.");
    CLI::Option *noSidebar = app.add_flag("--no-sidebar")->description("Open with the sidebar hidden.");
    exclusive({sidebar, noSidebar});
    app.add_option("paths", paths,
                   "Paths of files/folders to open (multiple allowed; also used as the target of --check/--bookmark).")
        ->type_name("<paths>");

    // CLI11 skips the first element as the program name, and `arguments` comes without one;
    // without this filler the first real argument would be lost.
    std::vector<std::string> storage{"tandro"};
    for (const QString &argument : arguments)
        storage.push_back(encodeFileName(argument).toStdString());
    // The pointers are taken in a second loop, once storage has stopped growing: a push_back that
    // reallocates moves the strings and could leave earlier c_str() pointers dangling.
    std::vector<const char *> argv;
    for (const std::string &s : storage)
        argv.push_back(s.c_str());

    // Parser errors and validate's messages share this form; command stays empty, which tells the
    // caller to print and exit.
    const auto usageError = [](const QString &message) {
        CLIParseOutcome outcome;
        outcome.exitCode = TandroCLIParser::usageExitCode;
        outcome.standardError = QStringLiteral("Error: ") + message + QStringLiteral("\nUsage: ") +
                                QLatin1String(kUsage) + QLatin1Char('\n');
        return outcome;
    };
    // In CLI11 the help and version signals derive from ParseError, so their handlers must come
    // before its own; otherwise --help would end as a usage error with status 64.
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::CallForHelp &) {
        return {std::nullopt, 0, QString::fromStdString(app.help()), {}};
    } catch (const CLI::CallForAllHelp &) {
        return {std::nullopt, 0, QString::fromStdString(app.help("", CLI::AppFormatMode::All)), {}};
    } catch (const CLI::CallForVersion &version) {
        // what() carries the text given to set_version_flag.
        return {std::nullopt, 0, QString::fromStdString(version.what()) + QLatin1Char('\n'), {}};
    } catch (const CLI::ParseError &error) {
        return usageError(QString::fromStdString(error.what()));
    }

    // With neither flag the field stays unset, while --no-hidden-files stores false. Both at once
    // cannot get here, since exclusive makes the parse fail.
    if (hidden->count() || noHidden->count())
        open.hiddenFiles = hidden->count() > 0;
    if (sort->count())
        open.sortOrder = sortOrderOption(QString::fromStdString(sortWord));
    if (lineNumbers->count() || noLineNumbers->count())
        open.lineNumbers = lineNumbers->count() > 0;
    // At most one of the three has a count, so the order of the branches doesn't matter.
    if (source->count())
        open.displayMode = CLIDisplayModeOption::source;
    else if (preview->count())
        open.displayMode = CLIDisplayModeOption::preview;
    else if (diff->count())
        open.displayMode = CLIDisplayModeOption::diff;
    if (compare->count())
        open.comparisonTarget = comparisonTargetOption(QString::fromStdString(compareWord));
    if (lineOption->count())
        open.line = line;
    if (sidebar->count() || noSidebar->count())
        open.sidebar = sidebar->count() > 0;
    // Back from the bytes handed to CLI11, with the counterpart of the encodeFileName above.
    for (const std::string &path : paths)
        command.paths.append(decodeFileName(QByteArray::fromStdString(path)));

    // Comes last because its rules need both the options and the paths filled in.
    if (const auto message = command.validate(isDirectory))
        return usageError(*message);
    CLIParseOutcome outcome;
    outcome.command = command;
    return outcome;
}

} // namespace tandro
