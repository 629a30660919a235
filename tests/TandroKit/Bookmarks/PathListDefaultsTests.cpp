/*
 * Runs a stored, ordered list of file paths against an in-memory defaults store. The first test
 * drives one capped list through a chain of operations, so each expected value builds on all the
 * steps before it. The others cover the difference between a cleared and a never written list, and
 * a link and its target counting as one file. The list reads through to the store: an array
 * written directly under its key shows up at the next urls() call.
 */
#include "TandroKit/Bookmarks/PathListDefaults.h"
#include "TandroKit/Foundation/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tandro;

namespace {

QStringList names(const QStringList &paths)
{
    QStringList out;
    for (const QString &p : paths)
        out.append(p.section(QLatin1Char('/'), -1));
    return out;
}

} // namespace

TEST(PathListDefaults, OrderAndCap)
{
    auto defaults = UserDefaults::makeInMemory();
    PathListDefaults recent(*defaults, QStringLiteral("Recent"), 3);
    struct Step {
        void (*op)(PathListDefaults &);
        QStringList expected;
    };
    // Which end loses an entry at the cap of 3 depends on the operation: moveToFront drops the
    // last one, while appendIfAbsent drops the first, so {e, c, f} plus g becomes {c, f, g}.
    // replace keeps the position of the entry it changes.
    const Step steps[] = {
        {[](PathListDefaults &l) { l.moveToFront("/d/a.md"); }, {"a.md"}},
        {[](PathListDefaults &l) { l.moveToFront("/d/b.md"); }, {"b.md", "a.md"}},
        {[](PathListDefaults &l) { l.moveToFront("/d/c.md"); }, {"c.md", "b.md", "a.md"}},
        {[](PathListDefaults &l) { l.moveToFront("/d/./a.md"); }, {"a.md", "c.md", "b.md"}},
        {[](PathListDefaults &l) { l.moveToFront("/d/e.md"); }, {"e.md", "a.md", "c.md"}}, // cap drops the oldest
        {[](PathListDefaults &l) { l.replace("/d/a.md", "/d/x.md"); }, {"e.md", "x.md", "c.md"}},
        {[](PathListDefaults &l) { l.replace("/d/x.md", "/d/c.md"); }, {"e.md", "c.md"}}, // one entry per file
        {[](PathListDefaults &l) { l.replace("/d/none.md", "/d/y.md"); }, {"e.md", "c.md"}},
        {[](PathListDefaults &l) { l.appendIfAbsent("/d/e.md"); }, {"e.md", "c.md"}},
        {[](PathListDefaults &l) { l.appendIfAbsent("/d/f.md"); }, {"e.md", "c.md", "f.md"}},
        {[](PathListDefaults &l) { l.appendIfAbsent("/d/g.md"); }, {"c.md", "f.md", "g.md"}},
        {[](PathListDefaults &l) { l.remove("/d/sub/../f.md"); }, {"c.md", "g.md"}},
        {[](PathListDefaults &l) {
             // Duplicates go before the cap applies: 1, 2, 1, 3, 4 becomes 1, 2, 3, 4 and is then
             // cut to 1, 2, 3. Cutting first would leave only 1 and 2.
             l.replaceAll({"/d/1", "/d/2", "/d/1", "/d/3", "/d/4"});
         },
         {"1", "2", "3"}},
    };
    int index = 0;
    for (const Step &step : steps) {
        step.op(recent);
        EXPECT_EQ(names(recent.urls()), step.expected) << "step " << index++;
    }
    EXPECT_EQ(recent.urls().first(), QStringLiteral("/d/1")) << "kept absolute";
}

TEST(PathListDefaults, ClearedIsNotNeverSet)
{
    auto defaults = UserDefaults::makeInMemory();
    PathListDefaults list(*defaults, QStringLiteral("Open"));
    EXPECT_FALSE(list.hasStoredValue());
    EXPECT_TRUE(list.urls().isEmpty());
    list.appendIfAbsent(QStringLiteral("/a"));
    list.replaceAll({});
    EXPECT_TRUE(list.hasStoredValue()) << "a cleared list is still a stored value";
    EXPECT_TRUE(list.urls().isEmpty());

    // Without a cap nothing is dropped; junk in the stored value is skipped.
    defaults->setArray(QStringLiteral("Open"), {QStringLiteral("/x"), 5, QString(), QStringLiteral("/y")});
    EXPECT_EQ(list.urls(), (QStringList{"/x", "/y"}));
    // The two valid stored entries plus 40 new ones make 42.
    for (int i = 0; i < 40; ++i)
        list.appendIfAbsent(QStringLiteral("/f%1").arg(i));
    EXPECT_EQ(list.urls().size(), 42);
}

TEST(PathListDefaults, LinkAndTargetAreOneEntry)
{
    QTemporaryDir dir;
    const QString target = dir.path() + QStringLiteral("/doc.md");
    QFile(target).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(target, dir.path() + QStringLiteral("/link.md")));
    auto defaults = UserDefaults::makeInMemory();
    PathListDefaults list(*defaults, QStringLiteral("Recent"), 25);
    list.moveToFront(target);
    list.moveToFront(dir.path() + QStringLiteral("/link.md"));
    EXPECT_EQ(names(list.urls()), QStringList{"link.md"}) << "kept as opened, listed once";
    // The entry is stored under the link's path, so removing it by the target's path works only if
    // files are compared after resolving links.
    list.remove(target);
    EXPECT_TRUE(list.urls().isEmpty());
}
