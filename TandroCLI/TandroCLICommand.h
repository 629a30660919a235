#pragma once

#include "TandroKit/Requests/CLIOpenOptions.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tandro {

// The display and window options as given on the command line; an absent
// field means that its flags or option were not used.
struct OpenCLIOptions {
    std::optional<bool> hiddenFiles;                           // --hidden-files / --no-hidden-files
    std::optional<CLISortOrderOption> sortOrder;               // --sort
    std::optional<bool> lineNumbers;                           // --line-numbers / --no-line-numbers
    std::optional<CLIDisplayModeOption> displayMode;           // --source / --preview / --diff
    std::optional<CLIComparisonTargetOption> comparisonTarget; // --compare
    std::optional<int> line;                                   // --line
    bool newWindow = false;                                    // --new-window
    std::optional<bool> sidebar;                               // --sidebar / --no-sidebar

    // The request's options; "--line" without a mode flag implies the source
    // view.
    CLIOpenOptions cliOpenOptions() const;
};

// The tool's one command.
struct TandroCLICommand {
    bool check = false;
    bool bookmark = false;
    OpenCLIOptions openOptions;
    QStringList paths;

    using DirectoryTest = std::function<bool(const QString &absolutePath)>;
    // The first rule the command line breaks, as the message shown after
    // "Error: "; none when it is valid. Relative paths are taken from the
    // current folder.
    std::optional<QString> validate(const DirectoryTest &isDirectory) const;
};

// Parsing: either a command to run, or what to print and the exit status
// (help and version: status 0 on standard output; errors: status 64 on
// standard error, "Error: " + the message and the usage line).
struct CLIParseOutcome {
    std::optional<TandroCLICommand> command;
    int exitCode = 0;
    QString standardOutput;
    QString standardError;
};

namespace TandroCLIParser {
inline constexpr int usageExitCode = 64;
// `arguments` without the program name. Validation runs too.
CLIParseOutcome parse(const QStringList &arguments, const TandroCLICommand::DirectoryTest &isDirectory);
} // namespace TandroCLIParser

} // namespace tandro
