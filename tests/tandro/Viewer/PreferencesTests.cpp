/*
 * Checks how viewer preferences are stored, presented and moved between paths. The tests that need
 * a store build an in-memory UserDefaults, drive a setting or zoom store over it, then read the
 * same defaults by raw key to see what was really written. Signal spies on the setting or on the
 * defaults tell a change that observers hear from a plain write. The last test exercises the
 * path-keyed table alone, with no defaults behind it.
 */
#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/Viewer/PathKeyedTable.h"
#include "tandro/Viewer/ShowLineNumbersSetting.h"
#include "tandro/Viewer/ZoomStore.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tandro;

namespace {

TEST(ShowLineNumbersSettingTest, ReadsTheStoredValueAndWritesEveryAssignment)
{
    const auto defaults = UserDefaults::makeInMemory();
    {
        ShowLineNumbersSetting setting(*defaults);
        EXPECT_FALSE(setting.isEnabled()); // absent reads as off
        QSignalSpy spy(&setting, &ShowLineNumbersSetting::isEnabledChanged);
        // Off to off is no change, so no signal is due, but the key was absent before and its
        // presence afterwards proves the write.
        setting.setEnabled(false);
        EXPECT_TRUE(defaults->hasValue("ShowLineNumbers")) << "an unchanged assignment is written too";
        EXPECT_EQ(spy.count(), 0);
        setting.setEnabled(true);
        EXPECT_EQ(spy.count(), 1);
        EXPECT_TRUE(defaults->boolValue("ShowLineNumbers"));
    }
    // Built after the first setting has gone out of scope, so the true it reports has come through
    // the shared defaults.
    ShowLineNumbersSetting later(*defaults);
    EXPECT_TRUE(later.isEnabled());
}

TEST(ShowLineNumbersSettingTest, OverrideLeavesThePreferenceAlone)
{
    const auto defaults = UserDefaults::makeInMemory();
    defaults->setBool("ShowLineNumbers", false);
    ShowLineNumbersSetting setting(*defaults);
    QSignalSpy spy(&setting, &ShowLineNumbersSetting::isEnabledChanged);
    setting.applyOverride(true);
    EXPECT_TRUE(setting.isEnabled());
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(defaults->boolValue("ShowLineNumbers"));
    // The override already made the setting true, so a setter that skipped equal values would
    // leave the stored false in place.
    setting.setEnabled(true); // the next ordinary toggle writes again
    EXPECT_TRUE(defaults->boolValue("ShowLineNumbers"));
}

TEST(ZoomStoreTest, StoredZoomIsClampedWhenPresented)
{
    const auto defaults = UserDefaults::makeInMemory();
    ZoomStore zooms(*defaults);
    // Pairs of stored and presented zoom. The range is 0.5 to 2.0 with both ends included: 3.0
    // comes down to 2.0, 0.25 goes up to 0.5, and 1.25 passes unchanged.
    const std::pair<double, double> cases[] = {{3.0, 2.0}, {0.25, 0.5}, {1.25, 1.25}, {0.5, 0.5}, {2.0, 2.0}};
    for (const auto &[stored, presented] : cases) {
        zooms.setZoom(stored, "/docs/a.md");
        EXPECT_DOUBLE_EQ(zooms.zoom("/docs/a.md"), presented) << stored;
    }
    EXPECT_DOUBLE_EQ(zooms.zoom("/docs/never-zoomed.md"), 1.0);
    // NaN compares false with any number, so simple range checks could let it through; it has to
    // land on the lower bound.
    EXPECT_DOUBLE_EQ(ZoomStore::clamped(std::numeric_limits<double>::quiet_NaN()), 0.5);
    // Reading does not rewrite what is stored.
    zooms.setZoom(3.0, "/docs/a.md");
    // Called for its possible side effect: if reading wrote back the clamped value, the table
    // would now hold 2.0 instead of 3.0.
    zooms.zoom("/docs/a.md");
    EXPECT_DOUBLE_EQ(defaults->dictionary("ViewerZoomLevels").value("/docs/a.md").toDouble(), 3.0);
}

TEST(ZoomStoreTest, ATableOfTheWrongShapeReadsEmptyAndIsReplacedOnWrite)
{
    // In the third shape one bad value spoils the whole table: a.md holds a usable 1.5 and still
    // reads as the default 1.0.
    const std::vector<QVariant> wrongShapes = {
        QVariant(QStringLiteral("not a table")),
        QVariant(QVariantList{1.0, 2.0}),
        QVariant(QVariantMap{{"/docs/a.md", 1.5}, {"/docs/b.md", QStringLiteral("big")}}),
    };
    for (const QVariant &stored : wrongShapes) {
        const auto defaults = UserDefaults::makeInMemory();
        defaults->setObject("ViewerZoomLevels", stored);
        ZoomStore zooms(*defaults);
        EXPECT_DOUBLE_EQ(zooms.zoom("/docs/a.md"), 1.0);
        zooms.setZoom(1.75, "/docs/c.md");
        EXPECT_EQ(defaults->dictionary("ViewerZoomLevels"), (QVariantMap{{"/docs/c.md", 1.75}}));
    }
}

TEST(ZoomStoreTest, MigrationFollowsTheResolvedPath)
{
    QTemporaryDir dir;
    const QString target = dir.path() + "/target.md";
    const QString link = dir.path() + "/link.md";
    // The temporary QFile closes at the end of the statement and leaves an empty file for the link
    // to resolve to.
    QFile(target).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(target, link));

    const auto defaults = UserDefaults::makeInMemory();
    ZoomStore zooms(*defaults);
    zooms.setZoom(1.5, link);
    EXPECT_DOUBLE_EQ(zooms.zoom(target), 1.5) << "a link shares its target's entry";

    QSignalSpy writes(defaults.get(), &UserDefaults::valueChanged);
    zooms.migrate(link, target); // same file: nothing
    EXPECT_EQ(writes.count(), 0);
    EXPECT_DOUBLE_EQ(zooms.zoom(target), 1.5);

    zooms.setZoom(0.75, "/docs/new.md");
    // Drops the write of 0.75 just made, so that the count below speaks for the migration alone.
    writes.clear();
    zooms.migrate("/docs/untouched.md", "/docs/new.md"); // no entry to move: keep the new one
    EXPECT_EQ(writes.count(), 0);
    EXPECT_DOUBLE_EQ(zooms.zoom("/docs/new.md"), 0.75);

    zooms.migrate(target, "/docs/new.md"); // overwrites
    EXPECT_DOUBLE_EQ(zooms.zoom("/docs/new.md"), 1.5);
    EXPECT_DOUBLE_EQ(zooms.zoom(target), 1.0);
}

TEST(PathKeyedTableTest, MigrateMovesOverwritesOrLeavesAlone)
{
    PathKeyedTable<double> table;
    table.setValue(10, "/a");
    table.setValue(20, "/b");
    table.migrateValue("/missing", "/b");
    EXPECT_EQ(table.value("/b"), 20.0);
    table.migrateValue("/a", "/b");
    EXPECT_EQ(table.value("/b"), 10.0);
    EXPECT_FALSE(table.value("/a"));
    // The second path normalizes to /b, so this moves an entry onto itself. Writing the value and
    // then removing the old key would lose it.
    table.migrateValue("/b", "/x/../b");
    EXPECT_EQ(table.value("/b"), 10.0);
    EXPECT_EQ(table.count(), 1);
}

} // namespace
