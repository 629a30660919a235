/*
 * Checks how the diff layout, the heading jump levels and a window's presentation state are read,
 * written and carried over a rename. The two preferences run over in-memory defaults that are
 * seeded and read back by raw key, which puts the stored text itself under test. The window memory
 * needs no defaults: its tables are filled by path, and display modes and scroll positions are
 * then looked up from them.
 */
#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/Viewer/DiffDisplayPreference.h"
#include "tandro/Viewer/HeadingJumpLevelDefaults.h"
#include "tandro/Viewer/WindowPresentationMemory.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tandro;
using Layout = ViewerDiffBridge::Layout;

namespace {

TEST(DiffDisplayPreferenceTest, OnlyTheExactSideBySideTextReadsSideBySide)
{
    // The match is exact in case and punctuation. Any other text here, a bool or a null value
    // falls back to inline instead of failing.
    const std::vector<std::pair<QVariant, Layout>> cases = {
        {QVariant(QStringLiteral("side-by-side")), Layout::sideBySide},
        {QVariant(QStringLiteral("Side-by-side")), Layout::inlineLayout},
        {QVariant(QStringLiteral("sidebyside")), Layout::inlineLayout},
        {QVariant(QStringLiteral("inline")), Layout::inlineLayout},
        {QVariant(true), Layout::inlineLayout},
        {QVariant(), Layout::inlineLayout},
    };
    for (const auto &[stored, expected] : cases) {
        const auto defaults = UserDefaults::makeInMemory();
        defaults->setObject("SourceDiffLayout", stored);
        EXPECT_EQ(DiffDisplayPreference(*defaults).layout(), expected) << stored.toString().toStdString();
    }
}

TEST(DiffDisplayPreferenceTest, EveryAssignmentWritesTheKeyObserversHearChanges)
{
    const auto defaults = UserDefaults::makeInMemory();
    // Not the exact text, so it reads as inline. Assigning inline next is therefore no change to
    // observers, yet it must replace this text in the store.
    defaults->setString("SourceDiffLayout", "Side-By-Side");
    DiffDisplayPreference preference(*defaults);
    QSignalSpy observed(&preference, &DiffDisplayPreference::layoutChanged);

    preference.setLayout(Layout::inlineLayout); // unchanged, still written
    EXPECT_EQ(defaults->string("SourceDiffLayout"), "inline");
    EXPECT_EQ(observed.count(), 0);

    // Created after the first assignment, so the count of 2 covers just the two toggles below.
    QSignalSpy writes(defaults.get(), &UserDefaults::valueChanged);
    preference.setLayout(Layout::sideBySide);
    EXPECT_EQ(defaults->string("SourceDiffLayout"), "side-by-side");
    preference.setLayout(Layout::inlineLayout);
    EXPECT_EQ(defaults->string("SourceDiffLayout"), "inline");
    EXPECT_EQ(writes.count(), 2);
    EXPECT_EQ(observed.count(), 2);
}

TEST(HeadingJumpLevelDefaultsTest, ReadsStoredLevelsAndRecordsOnlyChanges)
{
    const auto defaults = UserDefaults::makeInMemory();
    EXPECT_EQ(HeadingJumpLevelDefaults(*defaults).levels(), HeadingJumpLevels::stored(std::nullopt));

    // A list with elements of the wrong type is treated like an absent key and gives the same
    // default levels.
    defaults->setObject("HeadingJumpLevels", QVariantList{1, 2}); // not strings
    EXPECT_EQ(HeadingJumpLevelDefaults(*defaults).levels(), HeadingJumpLevels::stored(std::nullopt));

    defaults->setStringList("HeadingJumpLevels", {"h2", "h4"});
    HeadingJumpLevelDefaults levels(*defaults);
    const HeadingJumpLevels stored = HeadingJumpLevels::stored(QStringList{"h2", "h4"});
    EXPECT_EQ(levels.levels(), stored);

    // Removed behind the object's back while it still holds h2 and h4. Recording those same levels
    // would bring the key back if equal values were written.
    defaults->remove("HeadingJumpLevels");
    levels.record(stored);
    EXPECT_FALSE(defaults->hasValue("HeadingJumpLevels")) << "equal levels write nothing";

    const HeadingJumpLevels other = HeadingJumpLevels::stored(QStringList{"h1"});
    levels.record(other);
    EXPECT_EQ(levels.levels(), other);
    EXPECT_EQ(defaults->stringList("HeadingJumpLevels"), other.storedValue());
}

TEST(WindowPresentationMemoryTest, ModeFromTheFilesSideAndTheWindowsDiff)
{
    WindowPresentationMemory memory;
    memory.sourceSides.setValue(true, "/docs/source.md");
    memory.sourceSides.setValue(false, "/docs/rendered.md");
    struct Case {
        const char *path;
        bool showsDiff;
        ViewerDisplayMode expected;
    };
    // The path picks the side and showsDiff picks whether a diff is laid over it: source with a
    // diff gives diff, rendered with a diff gives renderedDiff. A path with no entry counts as
    // rendered.
    const Case cases[] = {
        {"/docs/source.md", true, ViewerDisplayMode::diff},
        {"/docs/source.md", false, ViewerDisplayMode::source},
        {"/docs/rendered.md", true, ViewerDisplayMode::renderedDiff},
        {"/docs/never.md", false, ViewerDisplayMode::rendered},
    };
    for (const Case &each : cases) {
        // The flag belongs to the window and not to a path, so it has to be set before each
        // lookup.
        memory.showsDiff = each.showsDiff;
        EXPECT_EQ(memory.displayMode(each.path), each.expected) << each.path << each.showsDiff;
    }
}

TEST(WindowPresentationMemoryTest, ScrollPositionsPerSideFollowARename)
{
    using VM = ViewerBridge::ViewMode;
    WindowPresentationMemory memory;
    // A path with no recorded position reads as 0.0, the top, so callers need no separate check.
    EXPECT_EQ(memory.scrollPosition("/a.md", VM::rendered), 0.0);
    memory.setScrollPosition(120, "/a.md", VM::rendered);
    // Same path, other side: 120 and 40 have to live side by side without one replacing the other.
    memory.setScrollPosition(40, "/a.md", VM::source);
    memory.rotations.setValue(90, "/a.md");
    EXPECT_EQ(memory.scrollPosition("/a.md", VM::rendered), 120.0);
    EXPECT_EQ(memory.scrollPosition("/a.md", VM::source), 40.0);

    // One call has to carry both scroll positions and the rotation. The old path then reads 0.0
    // again, which shows the entries were moved and not copied.
    memory.migrate("/a.md", "/moved/a.md");
    EXPECT_EQ(memory.scrollPosition("/moved/a.md", VM::rendered), 120.0);
    EXPECT_EQ(memory.scrollPosition("/moved/a.md", VM::source), 40.0);
    EXPECT_EQ(memory.rotations.value("/moved/a.md"), 90);
    EXPECT_EQ(memory.scrollPosition("/a.md", VM::rendered), 0.0);

    // Each diff mode maps to the side it is drawn over. The result has the type that keys scroll
    // positions, so it can be used to look one up.
    EXPECT_EQ(WindowPresentationMemory::viewMode(ViewerDisplayMode::diff), VM::source);
    EXPECT_EQ(WindowPresentationMemory::viewMode(ViewerDisplayMode::renderedDiff), VM::rendered);
}

} // namespace
