/*
 * Checks how the store treats a stored bookmark value that it can't read in full. Each case writes
 * a damaged value straight through UserDefaults and then opens a store on it. The store uses what
 * is readable and leaves the file alone until the first change, which keeps the old value under a
 * separate key. The last test is the counterpart: values written by the store itself leave no such
 * copy.
 */
#include "TandroKit/Bookmarks/BookmarkStore.h"
#include "TandroKit/Foundation/SettingKeys.h"
#include "TandroKit/Foundation/UserDefaults.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tandro;

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Finds the kept copies by their key prefix, so the tests don't depend on how the rest of the key
// is formed.
QStringList unreadableKeys(const UserDefaults &defaults)
{
    QStringList keys;
    for (const QString &key : defaults.keys()) {
        if (key.startsWith(SettingKeys::unreadableBookmarksPrefix.key()))
            keys.append(key);
    }
    return keys;
}

TEST(BookmarkStoreUnreadable, ADamagedValueIsReadAsWhatItHoldsAndKeptBesideTheFirstWrite)
{
    const QVariantMap good{{"path", "/srv/good.md"}};
    const QVariantMap bad{{"path", 42}};
    struct Case {
        const char *name;
        QVariant value;
        int readable; // bookmarks read from it
    };
    // Each value would lose something if it were simply overwritten. A map with only an unknown
    // key counts as damaged and not as empty, and the folder a/b is dropped because its parent a
    // is missing.
    const Case cases[] = {
        {"text", QString("not bookmarks"), 0},
        {"list", QVariantList{1, 2}, 0},
        {"entries not a list", QVariantMap{{"entries", "x"}}, 0},
        {"unknown shape", QVariantMap{{"bookmarks", QVariantList{good}}}, 0},
        {"one bad entry", QVariantMap{{"entries", QVariantList{good, bad}}}, 1},
        {"orphan folder", QVariantMap{{"folders", QVariantList{QVariantMap{{"path", QVariantList{"a", "b"}}}}}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString file = dir.filePath("defaults.json");
        {
            // The inner scope ends the seeding object before the store's own defaults open the
            // file.
            auto seed = UserDefaults::makeWithFile(file);
            ASSERT_TRUE(seed->setObject(SettingKeys::bookmarks.key(), c.value));
        }
        const QByteArray before = contents(file);
        auto defaults = UserDefaults::makeWithFile(file);
        BookmarkStore store(*defaults);
        EXPECT_EQ(store.library().entries().size(), c.readable);
        EXPECT_FALSE(store.isBookmarked("/srv/other.md"));
        // Both the library and the isBookmarked question have been read by now, and the file must
        // still be the same byte for byte.
        EXPECT_EQ(contents(file), before); // reading never writes

        ASSERT_TRUE(store.add("/srv/new.md"));
        EXPECT_EQ(store.library().entries().size(), c.readable + 1);
        const QStringList kept = unreadableKeys(*defaults);
        ASSERT_EQ(kept.size(), 1);
        // The copy is the complete old value, including the parts that could be read.
        EXPECT_EQ(defaults->object(kept[0]), c.value);
        // Once replaced by a whole value, later changes keep nothing more.
        ASSERT_TRUE(store.add("/srv/more.md"));
        EXPECT_EQ(unreadableKeys(*defaults).size(), 1);
    }
}

TEST(BookmarkStoreUnreadable, AWholeValueIsNeverCopied)
{
    auto defaults = UserDefaults::makeInMemory();
    BookmarkStore store(*defaults);
    ASSERT_TRUE(store.createFolder("Work", {}));
    ASSERT_TRUE(store.add("/srv/a.md", {"Work"}));
    ASSERT_TRUE(store.setAlias(QString("A"), "/srv/a.md"));
    ASSERT_TRUE(store.add("/srv/b.md"));
    EXPECT_TRUE(unreadableKeys(*defaults).isEmpty());
    // Folders, an alias and entries at two levels must all survive decoding, or the store's own
    // output would count as damaged at the next change.
    EXPECT_TRUE(BookmarkLibrary::readsBackWhole(defaults->object(SettingKeys::bookmarks.key())));
}

} // namespace
