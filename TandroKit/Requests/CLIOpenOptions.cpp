/*
 * Translates the option enums to and from their words, with one table per enum that both
 * directions search, so a word that can be written can also be read back. The overloads of
 * rawValue and the three functions that take a raw word only pick the table for the templates word
 * and parse.
 */
#include "TandroKit/Requests/CLIOpenOptions.h"

#include <array>
#include <utility>

namespace tandro {

namespace {

template <typename Option, std::size_t N>
std::optional<Option> parse(const std::array<std::pair<Option, const char *>, N> &table, const QString &raw)
{
    // The comparison is exact, case included: "source" finds its row, while "Source" or "source "
    // ends in nullopt.
    for (const auto &[option, word] : table) {
        if (raw == QLatin1String(word))
            return option;
    }
    return std::nullopt;
}

template <typename Option, std::size_t N>
QString word(const std::array<std::pair<Option, const char *>, N> &table, Option option)
{
    for (const auto &[candidate, text] : table) {
        if (candidate == option)
            return QString::fromLatin1(text);
    }
    // Reached when an enumerator has no row in its table; the caller then gets a null string, so a
    // new enumerator needs a row as well.
    return {};
}

constexpr std::array<std::pair<CLISortOrderOption, const char *>, 2> kSortOrders{{
    {CLISortOrderOption::foldersFirst, "folders-first"},
    {CLISortOrderOption::alphabetical, "alphabetical"},
}};
constexpr std::array<std::pair<CLIDisplayModeOption, const char *>, 3> kDisplayModes{{
    {CLIDisplayModeOption::preview, "preview"},
    {CLIDisplayModeOption::source, "source"},
    {CLIDisplayModeOption::diff, "diff"},
}};
constexpr std::array<std::pair<CLIComparisonTargetOption, const char *>, 3> kComparisonTargets{{
    {CLIComparisonTargetOption::parentBranch, "parent-branch"},
    {CLIComparisonTargetOption::defaultBranch, "default-branch"},
    {CLIComparisonTargetOption::head, "head"},
}};

} // namespace

QString rawValue(CLISortOrderOption option)
{
    return word(kSortOrders, option);
}

QString rawValue(CLIDisplayModeOption option)
{
    return word(kDisplayModes, option);
}

QString rawValue(CLIComparisonTargetOption option)
{
    return word(kComparisonTargets, option);
}

std::optional<CLISortOrderOption> sortOrderOption(const QString &raw)
{
    return parse(kSortOrders, raw);
}

std::optional<CLIDisplayModeOption> displayModeOption(const QString &raw)
{
    return parse(kDisplayModes, raw);
}

std::optional<CLIComparisonTargetOption> comparisonTargetOption(const QString &raw)
{
    return parse(kComparisonTargets, raw);
}

bool CLIOpenOptions::requiresPaths() const
{
    // Asks whether an option was given, not what it holds: showHiddenFiles set to false still
    // counts.
    return showHiddenFiles || sortOrder || showLineNumbers || displayMode || comparisonTarget || showSidebar || line;
}

} // namespace tandro
