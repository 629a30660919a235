#pragma once

#include <QString>

#include <optional>

namespace tandro {

// The display options that travel with an open request, from the
// command-line tool or an open command to the application. The raw values
// are the words of the command line and of the request wire.
enum class CLISortOrderOption { foldersFirst, alphabetical };
enum class CLIDisplayModeOption { preview, source, diff };
enum class CLIComparisonTargetOption { parentBranch, defaultBranch, head };

QString rawValue(CLISortOrderOption option);        // "folders-first", "alphabetical"
QString rawValue(CLIDisplayModeOption option);      // "preview", "source", "diff"
QString rawValue(CLIComparisonTargetOption option); // "parent-branch", "default-branch", "head"
std::optional<CLISortOrderOption> sortOrderOption(const QString &raw);
std::optional<CLIDisplayModeOption> displayModeOption(const QString &raw);
std::optional<CLIComparisonTargetOption> comparisonTargetOption(const QString &raw);

struct CLIOpenOptions {
    std::optional<bool> showHiddenFiles;
    std::optional<CLISortOrderOption> sortOrder;
    std::optional<bool> showLineNumbers;
    std::optional<CLIDisplayModeOption> displayMode;
    std::optional<CLIComparisonTargetOption> comparisonTarget;
    std::optional<bool> showSidebar;
    std::optional<int> line; // 1-based
    // A link's fragment ("part" of "OTHER.md#part"), as written: its element
    // is shown instead of a line. Only links inside the application set it;
    // it does not travel on the request wire.
    std::optional<QString> fragment;
    bool opensInNewWindow = false;

    // Every display option applies to the files being opened; a new window
    // on its own does not need any.
    bool requiresPaths() const;

    bool operator==(const CLIOpenOptions &) const = default;
};

} // namespace tandro
