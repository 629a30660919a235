/*
 * Checks the sidebar's listing functions against a real directory tree on disk, then the settings
 * that decide which rows are shown and in what order. The listing tests rest on two identities per
 * row: the url as it was reached and a path key with links resolved, and lookups compare keys
 * while results carry urls. The settings tests follow one path: values are read from a
 * UserDefaults store, optionally overlaid with command line overrides, held by a window's state
 * object, and written back only through record. In-memory defaults keep these tests apart from the
 * user's own settings.
 */
#include "tests/tandro/Sidebar/SidebarFakes.h"

#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/Sidebar/FileListEntry.h"
#include "tandro/Sidebar/SidebarDisplaySettings.h"

#include <gtest/gtest.h>

using namespace tandro;
using namespace tandro::test;

TEST(DirectoryLister, ListsFoldersFirstOrMergedByName)
{
    SampleTree tree;
    // The last argument turns hidden entries on; with false, .cache and .env are left out.
    const auto foldersFirst = DirectoryLister::childEntries(tree.path("p"), SortOrder::foldersFirst, false);
    ASSERT_TRUE(foldersFirst);
    // The symlinked folder lists as a folder, the dangling link as a file.
    EXPECT_EQ(names(*foldersFirst), QStringList({"a", "c", "link-to-a", "dangling", "x.md", "y.md"}));
    for (const FileListEntry &row : *foldersFirst) {
        EXPECT_EQ(row.depth, 0);
        EXPECT_FALSE(row.disclosure);
    }
    // Merged order ignores the kind of a row, so the file "dangling" now sorts before the folder
    // "link-to-a".
    const auto merged = DirectoryLister::childEntries(tree.path("p"), SortOrder::alphabetical, true);
    ASSERT_TRUE(merged);
    EXPECT_EQ(names(*merged), QStringList({".cache", ".env", "a", "c", "dangling", "link-to-a", "x.md", "y.md"}));

    // The link's row keeps its own url but carries the target's key.
    const auto link = std::find_if(foldersFirst->begin(), foldersFirst->end(),
                                   [](const FileListEntry &e) { return e.name() == "link-to-a"; });
    EXPECT_EQ(link->url, tree.path("p/link-to-a"));
    EXPECT_EQ(link->pathKey, tree.path("p/a"));
    EXPECT_EQ(link->kind, FileListEntry::Kind::folder);

    // An empty folder yields an engaged optional holding no rows, while a folder that can't be
    // listed yields no value. Callers depend on that difference to tell "nothing here" from
    // "failed".
    QDir().mkpath(tree.path("empty"));
    EXPECT_EQ(DirectoryLister::childEntries(tree.path("empty"), SortOrder::foldersFirst, false),
              std::vector<FileListEntry>{});
    EXPECT_FALSE(DirectoryLister::childEntries(tree.path("nowhere"), SortOrder::foldersFirst, false));

    // This listing includes hidden entries: six visible ones plus .cache and .env make 8. Its
    // elements are compared as full paths, not as rows.
    const auto all = DirectoryLister::allEntriesSorted(tree.path("p"), *DirectoryLister::fileReader());
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 8);
    EXPECT_EQ(all->first(), tree.path("p/.cache"));
}

TEST(DirectoryLister, AppendsTheShownFileOnlyWhenItsFolderLacksIt)
{
    SampleTree tree;
    QFile::link(tree.path("p"), tree.path("plink"));
    // The rows hold y.md alone although the folder has more files on disk, so the outcome depends
    // on the rows passed in and not on a new listing.
    const std::vector<FileListEntry> rows{fileRow(tree.path("p/y.md"))};
    struct Case {
        const char *name;
        std::optional<QString> shown;
        QString listed;
        std::vector<FileListEntry> rows;
        bool appended;
    };
    // Two questions decide each case, both answered with links resolved: is the shown file's
    // parent the listed folder, and does a row already stand for the file? plink/y.md matches the
    // row p/y.md, so nothing is added; p/x.md belongs to plink and has no row, so it is.
    const std::vector<Case> cases{
        {"missing file is appended last", tree.path("p/.env"), tree.path("p"), rows, true},
        {"present row", tree.path("p/y.md"), tree.path("p"), rows, false},
        {"present through a link", tree.path("plink/y.md"), tree.path("p"), rows, false},
        {"folder reached through a link", tree.path("p/x.md"), tree.path("plink"), rows, true},
        {"file in another folder", tree.path("q/q1.md"), tree.path("p"), rows, false},
        {"no shown file", std::nullopt, tree.path("p"), rows, false},
    };
    for (const Case &c : cases) {
        const auto out = DirectoryLister::appendingOpenFile(c.shown, c.rows, c.listed);
        EXPECT_EQ(out.size(), c.rows.size() + (c.appended ? 1 : 0)) << c.name;
        if (c.appended) {
            // The new row keeps the shown path as given: for the folder listed as plink it is
            // p/x.md, not plink/x.md.
            EXPECT_EQ(out.back().url, *c.shown) << c.name;
            EXPECT_EQ(out.back().kind, FileListEntry::Kind::file) << c.name;
            EXPECT_EQ(out.back().depth, 0) << c.name;
        }
    }
}

// "annex" begins with the characters of "ann", so a bare string prefix test would wrongly place it
// inside home. Home itself counts as within.
TEST(DirectoryLister, HomeLimitComparesWholeComponents)
{
    SampleTree tree;
    QDir().mkpath(tree.path("ann"));
    QDir().mkpath(tree.path("annex"));
    const QString home = tree.path("ann");
    EXPECT_TRUE(DirectoryLister::isWithinHome(home, home));
    EXPECT_TRUE(DirectoryLister::isWithinHome(tree.path("ann/x"), home));
    EXPECT_FALSE(DirectoryLister::isWithinHome(tree.path("annex"), home));
    EXPECT_FALSE(DirectoryLister::isWithinHome("/tmp", home));
}

TEST(FileListEntryIndex, FirstRowPerKeyWins)
{
    SampleTree tree;
    // Four rows share two keys: both folder rows resolve to p/a, and both file rows to p/a/a1.md.
    // In each pair the earlier row must win, whether it was reached through the link or directly.
    const std::vector<FileListEntry> rows{fileRow(tree.path("p/a/a1.md")), folderRow(tree.path("p/link-to-a")),
                                          folderRow(tree.path("p/a")), fileRow(tree.path("p/link-to-a/a1.md"))};
    const FileListEntryIndex index(rows);
    EXPECT_EQ(index.entry(tree.path("p/a"))->url, tree.path("p/link-to-a"));
    EXPECT_EQ(index.folderByPathKey.value(tree.path("p/a")).url, tree.path("p/link-to-a"));
    EXPECT_EQ(index.matchingEntryURL(tree.path("p/link-to-a/a1.md")), tree.path("p/a/a1.md"));
    // With no matching row the url comes back unchanged, so a caller gets a usable url either way;
    // entry() reports the miss instead.
    EXPECT_EQ(index.matchingEntryURL(tree.path("q/q1.md")), tree.path("q/q1.md"));
    EXPECT_FALSE(index.entry(tree.path("q")));
}

// These strings are what the SidebarSortOrder key stores, so changing one would orphan settings
// already saved.
TEST(SortOrder, RawValuesAreExact)
{
    EXPECT_EQ(rawValue(SortOrder::foldersFirst), "foldersFirst");
    EXPECT_EQ(rawValue(SortOrder::alphabetical), "alphabetical");
}

TEST(SidebarDisplayDefaults, ReadsFallbacksAndRecordsAllFourKeys)
{
    auto defaults = UserDefaults::makeInMemory();
    {
        const SidebarDisplayDefaults fresh(*defaults);
        EXPECT_EQ(fresh.settings(), SidebarDisplaySettings{});
        EXPECT_TRUE(SidebarStateStore(*defaults).lastToggledCollapsed());
    }
    // "Tree" differs from the stored form "tree" only by case and is not recognised, so the layout
    // falls back to drillDown.
    defaults->setString("SidebarLayoutMode", "Tree");
    defaults->setString("SidebarSortOrder", "");
    defaults->setBool("SidebarLastToggledCollapsed", false);
    SidebarDisplayDefaults stored(*defaults);
    EXPECT_EQ(stored.settings().layoutMode, SidebarLayoutMode::drillDown);
    EXPECT_EQ(stored.settings().sortOrder, SortOrder::foldersFirst);
    EXPECT_FALSE(SidebarStateStore(*defaults).lastToggledCollapsed());

    // Window A turns hidden files on; B (a tree) then changes its sort order:
    // every key now holds B's settings.
    SidebarDisplaySettings a;
    a.showHiddenFiles = true;
    stored.record(a);
    EXPECT_TRUE(defaults->boolValue("ShowHiddenFiles"));
    // Recording writes the whole set, not just the changed field: the unrecognised "Tree" is
    // replaced although the layout in effect was drillDown before and after.
    EXPECT_EQ(defaults->string("SidebarLayoutMode"), "drillDown");
    SidebarDisplaySettings b;
    b.layoutMode = SidebarLayoutMode::tree;
    b.sortOrder = SortOrder::alphabetical;
    stored.record(b);
    EXPECT_FALSE(defaults->boolValue("ShowHiddenFiles"));
    EXPECT_EQ(defaults->string("SidebarLayoutMode"), "tree");
    EXPECT_EQ(defaults->string("SidebarSortOrder"), "alphabetical");

    // Equal settings write nothing, even over an outside edit.
    defaults->setString("SidebarSortOrder", "foldersFirst");
    // The comparison is with the settings this object last recorded, not with the store, which is
    // why the outside edit survives.
    stored.record(b);
    EXPECT_EQ(defaults->string("SidebarSortOrder"), "foldersFirst");
    // A newly built reader takes its values from the store, so it sees what was recorded earlier.
    EXPECT_EQ(SidebarDisplayDefaults(*defaults).settings().layoutMode, SidebarLayoutMode::tree);
}

TEST(SidebarDisplayState, ChangesOverridesAndNotifications)
{
    SidebarDisplayState state(SidebarDisplaySettings{});
    QSignalSpy spy(&state, &SidebarDisplayState::settingsChanged);
    // Each of these four calls alters one field, so each must emit exactly one signal.
    state.apply(SidebarDisplayChange::toggleHiddenFiles());
    state.apply(SidebarDisplayChange::toggleChangedFilesOnly());
    state.apply(SidebarDisplayChange::toggleLayoutMode());
    state.apply(SidebarDisplayChange::setSortOrder(SortOrder::alphabetical));
    EXPECT_EQ(state.settings(), (SidebarDisplaySettings{true, true, SidebarLayoutMode::tree, SortOrder::alphabetical}));
    EXPECT_EQ(spy.count(), 4);
    // Neither an override without values nor setting the current sort order again changes
    // anything, so the count stays at 4.
    state.applyCLIOverride(std::nullopt, std::nullopt);
    state.apply(SidebarDisplayChange::setSortOrder(SortOrder::alphabetical));
    EXPECT_EQ(spy.count(), 4);
    // An override touches only the fields it is given; the changed-files filter set above stays
    // on.
    state.applyCLIOverride(SortOrder::foldersFirst, false);
    EXPECT_EQ(state.settings().sortOrder, SortOrder::foldersFirst);
    EXPECT_FALSE(state.settings().showHiddenFiles);
    EXPECT_TRUE(state.settings().showChangedFilesOnly);

    // Equality covers the carried sort order, not only the type of change.
    EXPECT_EQ(SidebarDisplayChange::setSortOrder(SortOrder::alphabetical),
              SidebarDisplayChange::setSortOrder(SortOrder::alphabetical));
    EXPECT_NE(SidebarDisplayChange::setSortOrder(SortOrder::alphabetical),
              SidebarDisplayChange::setSortOrder(SortOrder::foldersFirst));

    SidebarDisplayOverrides overrides;
    overrides.sortOrder = SortOrder::alphabetical;
    const SidebarDisplaySettings stored{true, false, SidebarLayoutMode::tree, SortOrder::foldersFirst};
    EXPECT_EQ(overrides.appliedTo(stored),
              (SidebarDisplaySettings{true, false, SidebarLayoutMode::tree, SortOrder::alphabetical}));

    SidebarTransientState transient;
    QSignalSpy textSpy(&transient, &SidebarTransientState::filterTextChanged);
    transient.setFilterText("");
    transient.setFilterText("md");
    transient.setFilterText("md");
    // Three calls, one signal: repeating "md" is not a change.
    EXPECT_EQ(textSpy.count(), 1);
}

TEST(SidebarDisplayDefaults, CommandLineOverridesAreNeverRecorded)
{
    auto defaults = UserDefaults::makeInMemory();
    SidebarDisplayDefaults stored(*defaults);
    SidebarDisplayOverrides overrides;
    overrides.sortOrder = SortOrder::alphabetical;
    // The overrides are laid over a copy of the stored settings, so the window starts alphabetical
    // while the store has no sort key and the stored settings keep foldersFirst.
    SidebarDisplayState window(overrides.appliedTo(stored.settings()));
    EXPECT_EQ(window.settings().sortOrder, SortOrder::alphabetical);
    EXPECT_FALSE(defaults->hasValue("SidebarSortOrder"));
    EXPECT_EQ(stored.settings().sortOrder, SortOrder::foldersFirst);
}
