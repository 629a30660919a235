// The session's stored form and its bookkeeping: the layout's JSON, filtering
// a layout to the files that still exist, the open-file list, the active
// file, freezing, renames, and values a hand or a crash left behind.
#include "TandroKit/Foundation/SettingKeys.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/Session/SessionLayout.h"
#include "tandro/Session/SessionStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tandro;

namespace {

// Shortens the expected values below; what is not given stays absent, which is not the same as an
// empty string.
SessionTabGroup group(const QStringList &paths, std::optional<QString> selected = std::nullopt,
                      std::optional<QString> frame = std::nullopt)
{
    return SessionTabGroup{paths, std::move(selected), std::move(frame)};
}

} // namespace

TEST(SessionLayoutTest, JsonKeepsGroupsInOrderAndLeavesOutWhatIsAbsent)
{
    const SessionLayout layout{{group({"/a", "/b"}, "/b", "10 20 900 700"), group({"/c"})}};
    const QByteArray json = layout.toJson();
    // The exact bytes can be compared because a QJsonObject keeps its keys sorted, so "frame"
    // comes before "paths" whatever the order of insertion.
    EXPECT_EQ(json,
              R"({"groups":[{"frame":"10 20 900 700","paths":["/a","/b"],"selectedPath":"/b"},{"paths":["/c"]}]})")
        << "compact, optionals left out";
    EXPECT_EQ(SessionLayout::fromJson(json), layout);

    // Reading is all or nothing for the required parts: one group without paths, or one path that
    // is not a string, rejects the whole layout, good groups included. A null optional counts as
    // absent, but one of the wrong type also rejects the layout.
    struct Case {
        const char *name;
        QByteArray json;
        std::optional<SessionLayout> expected;
    };
    const std::vector<Case> cases = {
        {"null optionals", R"({"groups":[{"paths":["/a"],"selectedPath":null,"frame":null}]})",
         SessionLayout{{group({"/a"})}}},
        {"no groups key", R"({"group":[]})", std::nullopt},
        {"a group without paths", R"({"groups":[{"paths":["/a"]},{"selectedPath":"/a"}]})", std::nullopt},
        {"a path that is a number", R"({"groups":[{"paths":["/a",7]}]})", std::nullopt},
        {"a frame that is a number", R"({"groups":[{"paths":["/a"],"frame":7}]})", std::nullopt},
        {"groups not an array", R"({"groups":{"paths":["/a"]}})", std::nullopt},
        {"truncated", R"({"groups":[{"paths":["/a")", std::nullopt},
        {"not JSON", "\x89PNG\r\n", std::nullopt},
        {"an array", R"([{"paths":["/a"]}])", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SessionLayout::fromJson(c.json), c.expected) << c.name;
}

TEST(SessionLayoutTest, FilteringKeepsTheExistingPathsAndMovesALostSelection)
{
    // The middle path is selected, so a case can drop the selection while paths on both sides of
    // it remain.
    const SessionTabGroup abc = group({"/a", "/b", "/c"}, "/b", "0 0 900 700");
    struct Case {
        const char *name;
        QSet<QString> keep;
        QList<SessionTabGroup> expected;
    };
    const std::vector<Case> cases = {
        {"selection gone: the first kept", {"/a", "/c"}, {group({"/a", "/c"}, "/a", "0 0 900 700")}},
        {"selection kept", {"/b"}, {group({"/b"}, "/b", "0 0 900 700")}},
        {"nothing kept: the group goes", {}, {}},
        {"everything", {"/a", "/b", "/c"}, {abc}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SessionLayout{{abc}}.filtered(c.keep).groups, c.expected) << c.name;

    // A group without a selection gets its first path; groups keep their order.
    const SessionLayout two{{group({"/x", "/y"}), abc}};
    // Each group is filtered by itself: the first had no selection and gets "/y", the second loses
    // "/b" and gets "/c". The frame is carried over unchanged.
    EXPECT_EQ(two.filtered({"/y", "/c"}).groups,
              (QList<SessionTabGroup>{group({"/y"}, "/y"), group({"/c"}, "/c", "0 0 900 700")}));
}

TEST(SessionLayoutTest, FolderTabsKeepTheirPlacesAndOlderVersionsReadTheDocumentsAlone)
{
    // A tab is a path, whether it is a folder, and the document that goes with a folder tab, if
    // there is one.
    const QList<SessionTab> tabs{{"/a", false, std::nullopt}, {"/f", true, "/d"}, {"/b", false, std::nullopt}};
    // The folder sits between two documents, so its place is lost unless it is stored; "at":1 is
    // what puts it back between "/a" and "/b".
    const SessionTabGroup mixed = SessionTabGroup::fromTabs(tabs, "/f", std::nullopt);
    EXPECT_EQ(mixed.tabs(), tabs);
    const QByteArray json = SessionLayout{{mixed}}.toJson();
    // "paths" holds the documents alone, as versions without folder tabs
    // read it; the folder tabs are a field of their own.
    EXPECT_EQ(json, R"({"groups":[{"folders":[{"at":1,"document":"/d","path":"/f"}],"paths":["/a","/b"],)"
                    R"("selectedPath":"/f"}]})");
    EXPECT_EQ(SessionLayout::fromJson(json), SessionLayout{{mixed}});

    // Folder entries are read leniently, unlike "paths": an entry with a bad path, a missing or
    // negative place, or no object at all is dropped by itself, and "folders" of the wrong type is
    // ignored. The documents survive in each case. A place of 9 in a row of one tab means the end.
    struct Case {
        const char *name;
        QByteArray json;
        QList<SessionTab> tabs;
    };
    const std::vector<Case> cases = {
        {"a folder first",
         R"({"groups":[{"paths":["/a"],"folders":[{"path":"/f","at":0}]}]})",
         {{"/f", true, std::nullopt}, {"/a", false, std::nullopt}}},
        {"a place past the end goes last",
         R"({"groups":[{"paths":["/a"],"folders":[{"path":"/f","at":9}]}]})",
         {{"/a", false, std::nullopt}, {"/f", true, std::nullopt}}},
        {"folders only",
         R"({"groups":[{"paths":[],"folders":[{"path":"/f","at":0},{"path":"/g","at":1}]}]})",
         {{"/f", true, std::nullopt}, {"/g", true, std::nullopt}}},
        {"an entry that does not read is left out",
         R"({"groups":[{"paths":["/a"],"folders":[{"path":7,"at":0},{"path":"/f"},{"path":"/g","at":-1},"x"]}]})",
         {{"/a", false, std::nullopt}}},
        {"folders not an array",
         R"({"groups":[{"paths":["/a"],"folders":{"path":"/f","at":0}}]})",
         {{"/a", false, std::nullopt}}},
    };
    for (const Case &c : cases) {
        const std::optional<SessionLayout> layout = SessionLayout::fromJson(c.json);
        // Stops here when the layout did not read, since the next line dereferences it.
        ASSERT_TRUE(layout) << c.name;
        EXPECT_EQ(layout->groups.constFirst().tabs(), c.tabs) << c.name;
    }

    // Filtering keeps folder tabs by their folders; a selected folder that
    // went moves the selection to the first tab kept.
    EXPECT_EQ(SessionLayout{{mixed}}.filtered({"/f", "/b"}).groups.constFirst(),
              SessionTabGroup::fromTabs({tabs[1], tabs[2]}, "/f", std::nullopt));
    // With its only folder tab gone, the group equals a plain one made from documents.
    EXPECT_EQ(SessionLayout{{mixed}}.filtered({"/a", "/b"}).groups.constFirst(), group({"/a", "/b"}, "/a"));
}

class SessionStoreTest : public ::testing::Test {
protected:
    // Creates an empty file and returns its path under the resolved temporary folder. The store
    // resolves symlinks, so a path through a linked temporary folder would not compare equal to
    // what it returns.
    QString file(const QString &name)
    {
        const QString path = QDir(dir.path()).canonicalPath() + QLatin1Char('/') + name;
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        return path;
    }

    QTemporaryDir dir;
    // Declared before the store, which is constructed from it and must be destroyed first.
    const std::unique_ptr<UserDefaults> defaults = UserDefaults::makeInMemory();
    SessionStore store{*defaults};
};

TEST_F(SessionStoreTest, OpenFilesKeepTheirFirstOrderAndTheActiveFileIsResolved)
{
    const QString a = file("a.md");
    const QString b = file("b.md");
    const QString link = dir.path() + "/link.md";
    ASSERT_TRUE(QFile::link(a, link));

    store.noteOpened(a);
    store.noteOpened(b);
    // Opening through the link neither adds an entry nor moves a.md, so the list keeps the order
    // of first opening.
    store.noteOpened(link); // the same file as a
    EXPECT_EQ(store.openFilePaths(), (QStringList{a, b}));

    store.noteActive(link);
    EXPECT_EQ(store.activeFilePath(), a) << "symlinks resolved";
    store.noteClosed(b);
    EXPECT_EQ(store.activeFilePath(), a) << "another file closed: the active one stays";
    store.noteClosed(link);
    EXPECT_EQ(store.openFilePaths(), QStringList{});
    // Closing the active file, here by way of its link, removes the stored value altogether
    // instead of leaving an empty one.
    EXPECT_FALSE(defaults->hasValue(SettingKeys::sessionActiveFilePath.key()));
}

TEST_F(SessionStoreTest, FrozenTheStoreKeepsItsFilesButStillSavesTheLayout)
{
    const QString a = file("a.md");
    const QString b = file("b.md");
    store.noteOpened(a);
    store.noteActive(a);
    // From here on closings and changes of the active file are ignored. Unfrozen, the
    // noteClosed(a) below would leave both the list and the active file empty.
    store.freeze();

    store.noteClosed(a);
    store.noteActive(b);
    EXPECT_EQ(store.openFilePaths(), QStringList{a});
    EXPECT_EQ(store.activeFilePath(), a);

    store.noteOpened(b);
    EXPECT_EQ(store.openFilePaths(), (QStringList{a, b})) << "opening is noted even when frozen";
    const SessionLayout layout{{group({a, b}, b)}};
    store.saveLayout(layout);
    EXPECT_EQ(store.savedLayout(), layout);
}

TEST_F(SessionStoreTest, ARenameRewritesTheActiveFileAndEveryGroupThatNamesIt)
{
    const QString a = file("a.md");
    const QString b = file("b.md");
    const QString renamed = dir.path() + "/renamed.md";
    store.noteActive(a);
    // The file is named in both groups, at different places and selected in only one, so each of
    // these spots must be rewritten while b.md, the order and the frame stay.
    store.saveLayout(SessionLayout{{group({a, b}, a, "1 2 900 700"), group({b, a})}});

    // The file is moved on disk before the store is told, so the old path no longer exists at that
    // moment and has to be matched all the same.
    ASSERT_TRUE(QFile::rename(a, renamed));
    store.noteRenamed(a, renamed);
    EXPECT_EQ(store.activeFilePath(), renamed);
    EXPECT_EQ(store.savedLayout(), (SessionLayout{{group({renamed, b}, renamed, "1 2 900 700"), group({b, renamed})}}));

    // A rename to the same resolved path writes nothing.
    defaults->setData(SettingKeys::sessionLayout.key(), "not json");
    store.noteRenamed(renamed, dir.path() + "/./renamed.md");
    EXPECT_EQ(defaults->data(SettingKeys::sessionLayout.key()), "not json");
    // Nor does one without a readable layout.
    store.noteRenamed(renamed, a);
    EXPECT_EQ(defaults->data(SettingKeys::sessionLayout.key()), "not json");
}

TEST_F(SessionStoreTest, WhatCannotBeReadIsNoSessionAndWhatCanIsUsed)
{
    // The paths in these values do not exist on disk, and reading them back does not check that.
    const QByteArray good = R"({"groups":[{"paths":["/a"]}]})";
    const SessionLayout expected{{group({"/a"})}};
    struct Case {
        const char *name;
        QVariant stored;
        std::optional<SessionLayout> layout;
    };
    // The cut at 20 bytes falls right after "paths": and leaves no complete JSON. Bytes, text and
    // an already parsed object are all accepted as forms of the same layout, while a layout
    // without groups counts as no session.
    const std::vector<Case> cases = {
        {"as written", good, expected},
        {"no groups", QByteArray(R"({"groups":[]})"), std::nullopt},
        {"truncated", good.left(20), std::nullopt},
        {"a number", 42, std::nullopt},
        {"a list", QVariantList{1, 2}, std::nullopt},
        {"hand-written as text", QString::fromUtf8(good), expected},
        {"hand-written as an object", QJsonDocument::fromJson(good).toVariant(), expected},
    };
    for (const Case &c : cases) {
        // Each case overwrites the value of the one before, so nothing has to be cleared in
        // between.
        defaults->setObject(SettingKeys::sessionLayout.key(), c.stored);
        EXPECT_EQ(store.savedLayout(), c.layout) << c.name;
    }

    // Entries are kept only if they are non-empty strings. The number 3 is dropped, not turned
    // into the text "3", and the good entries around it stay in order.
    defaults->setObject(SettingKeys::sessionOpenFilePaths.key(), QVariantList{"/a", 3, QVariantMap{}, "", "/b"});
    EXPECT_EQ(store.openFilePaths(), (QStringList{"/a", "/b"})) << "only the paths";
    defaults->setInteger(SettingKeys::sessionActiveFilePath.key(), 7);
    // A number under the active file's key likewise gives no file instead of a path "7".
    EXPECT_EQ(store.activeFilePath(), std::nullopt);
}
