/*
 * Checks how the options for opening files become overrides for the viewer, and how their
 * enumerations are written and read as words. The first test fills a CLIOpenOptions, builds a
 * CLIDisplayOverrides from it and compares mode, target and line. The others turn words into
 * options and back, and ask which options make paths necessary.
 */
#include "tandro/Viewer/CLIDisplayOverrides.h"

#include <gtest/gtest.h>

using namespace tandro;

TEST(CLIDisplayOverrides, MapsTheOpenOptions)
{
    const struct {
        std::optional<CLIDisplayModeOption> mode;
        std::optional<CLIComparisonTargetOption> target;
        std::optional<int> line;
        std::optional<ViewerDisplayMode> expectedMode;
        std::optional<GitComparisonTarget> expectedTarget;
    } cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {CLIDisplayModeOption::preview, std::nullopt, std::nullopt, ViewerDisplayMode::rendered, std::nullopt},
        {CLIDisplayModeOption::source, std::nullopt, 12, ViewerDisplayMode::source, std::nullopt},
        {CLIDisplayModeOption::diff, CLIComparisonTargetOption::parentBranch, std::nullopt, ViewerDisplayMode::diff,
         GitComparisonTarget::parentBranch},
        {CLIDisplayModeOption::diff, CLIComparisonTargetOption::defaultBranch, std::nullopt, ViewerDisplayMode::diff,
         GitComparisonTarget::defaultBranch},
        {std::nullopt, CLIComparisonTargetOption::head, std::nullopt, std::nullopt, GitComparisonTarget::head},
    };
    for (const auto &c : cases) {
        CLIOpenOptions options;
        options.displayMode = c.mode;
        options.comparisonTarget = c.target;
        options.line = c.line;
        options.showSidebar = true; // fields that do not travel are ignored
        const CLIDisplayOverrides overrides(options);
        EXPECT_EQ(overrides.displayMode, c.expectedMode);
        EXPECT_EQ(overrides.comparisonTarget, c.expectedTarget);
        EXPECT_EQ(overrides.line, c.line);
    }
}

// The readers return an optional, so a word they refuse fails the round trip as well.
TEST(CLIOpenOptions, RawValuesRoundTripAndUnknownWordsAreRefused)
{
    for (auto option : {CLISortOrderOption::foldersFirst, CLISortOrderOption::alphabetical})
        EXPECT_EQ(sortOrderOption(rawValue(option)), option);
    for (auto option : {CLIDisplayModeOption::preview, CLIDisplayModeOption::source, CLIDisplayModeOption::diff})
        EXPECT_EQ(displayModeOption(rawValue(option)), option);
    for (auto option : {CLIComparisonTargetOption::parentBranch, CLIComparisonTargetOption::defaultBranch,
                        CLIComparisonTargetOption::head})
        EXPECT_EQ(comparisonTargetOption(rawValue(option)), option);
    EXPECT_EQ(rawValue(CLIComparisonTargetOption::defaultBranch), QStringLiteral("default-branch"));
    // The case of the letters counts, and an empty word is refused too.
    EXPECT_FALSE(sortOrderOption(QStringLiteral("Folders-First")));
    EXPECT_FALSE(comparisonTargetOption(QString()));
}

TEST(CLIOpenOptions, OnlyDisplayOptionsRequirePaths)
{
    CLIOpenOptions options;
    EXPECT_FALSE(options.requiresPaths());
    options.opensInNewWindow = true;
    EXPECT_FALSE(options.requiresPaths());
    // The same object is carried on, so the line alone turns the answer from false to true.
    options.line = 3;
    EXPECT_TRUE(options.requiresPaths());
    CLIOpenOptions hidden;
    hidden.showHiddenFiles = false; // an option set to false still counts
    EXPECT_TRUE(hidden.requiresPaths());
}
