/*
 * Tests how repositories enter the recent list, leave it and appear in a menu, with fakes in place
 * of the disk, the repository lookup, the windows and the application. The store tests write
 * through an in-memory UserDefaults and read back both the entries and the stored bytes. The
 * recorder tests follow a document path through a root lookup into that store, and the menu tests
 * turn such entries plus known worktrees into a text outline that can be compared as a whole.
 * Asynchronous work is awaited with a helper that keeps the event loop running, and semaphores
 * hold background steps so that a test can act in between. The last test alone runs the git
 * command, to read the worktrees of a repository on disk.
 */
#include "tests/tandro/Git/GitTestRepository.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/SettingKeys.h"
#include "tandro/Git/RecentRepositoriesMenuController.h"
#include "tandro/Git/RecentRepositoriesStore.h"
#include "tandro/Git/RecentRepositoryRecorder.h"
#include "tandro/Git/WorktreeCatalog.h"
#include "tests/support/HeldPaths.h"

#include <QJsonDocument>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tandro;
using tandro::test::GitScratch;

namespace {

// Folders exist where the test says; a check can be held until released.
class FakeFolders final : public FileReading {
public:
    bool fileExists(const QString &path) const override { return directoryExists(path); }
    bool directoryExists(const QString &path) const override
    {
        // The flag is read without the mutex, so a test sets it before it starts a prune. Checking
        // is released before the wait: the test learns that a check has begun and is now stuck,
        // then lets it go on through release.
        if (holdChecks) {
            checking.release();
            release.acquire();
        }
        // Locked only after the hold, so a held check answers from the set as it is when released,
        // and a waiting check does not block others on the mutex.
        QMutexLocker lock(&mutex);
        return existing.contains(path);
    }
    bool regularFileExists(const QString &) const override { return false; }
    std::optional<QString> readText(const QString &) const override { return std::nullopt; }
    std::optional<QByteArray> readData(const QString &) const override { return std::nullopt; }
    std::optional<QDateTime> modificationDate(const QString &) const override { return std::nullopt; }
    std::optional<qint64> fileSize(const QString &) const override { return std::nullopt; }

    // Mutable, like the semaphores, because the checks are const methods; the mutex is there
    // because checks run on another thread than the test.
    mutable QMutex mutex; // guards existing
    QSet<QString> existing;
    bool holdChecks = false;
    mutable QSemaphore checking;
    mutable QSemaphore release;
};

// Member order matters: the store is built from the defaults and the folders, so both are declared
// before it and outlive it on destruction. The store's limit is 10 entries, which the cap test
// relies on.
struct StoreFixture {
    StoreFixture()
        : defaults(UserDefaults::makeInMemory()), folders(std::make_shared<FakeFolders>()),
          store(*defaults, 10, folders)
    {}
    // The roots in stored order, most recently recorded first, so one comparison checks both
    // membership and order.
    QStringList roots() const
    {
        QStringList roots;
        for (const RecentRepositoryEntry &entry : store.storedEntries())
            roots << entry.rootPath;
        return roots;
    }
    std::unique_ptr<UserDefaults> defaults;
    std::shared_ptr<FakeFolders> folders;
    RecentRepositoriesStore store;
};

// Uses the first path as the group's second field and leaves the frame unset. For an empty list,
// value(0) gives a null string instead of failing, so that field is then set but empty.
SessionTabGroup group(QStringList paths)
{
    return SessionTabGroup{paths, paths.value(0), std::nullopt};
}

// Waits up to 5 seconds while events are processed, since a plain blocking wait would starve any
// step of the future that has to run on this thread. The last processEvents delivers what was
// still queued when the future finished. On a timeout the ASSERT leaves only this helper, and the
// calling test goes on.
void wait(QFuture<void> future)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 5000));
    QCoreApplication::processEvents();
}

} // namespace

TEST(RecentRepositoriesStore, RecordMovesToTheFrontKeepsGroupAndMainRootAndCaps)
{
    StoreFixture f;
    // Recorded with a main root and given a tab group, so that the later record of the same root,
    // which passes neither, shows that both survive while the label changes.
    f.store.record("/r/wt", "app (wt)", QString("/r/app"));
    f.store.updateLastTabGroup("/r/wt", group({"/r/wt/a.md"}), true);
    f.store.record("/r/other", "other", std::nullopt);
    f.store.record("/r/wt", "app (wt) renamed", std::nullopt);
    const QList<RecentRepositoryEntry> entries = f.store.storedEntries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0],
              (RecentRepositoryEntry{"/r/wt", "app (wt) renamed", group({"/r/wt/a.md"}), QString("/r/app")}));
    EXPECT_EQ(entries[1], (RecentRepositoryEntry{"/r/other", "other", std::nullopt, std::nullopt}));

    // Ten new roots fill the limit of 10 by themselves: n9 ends up in front, and both earlier
    // entries, /r/wt and /r/other, drop off the end.
    for (int i = 0; i < 10; ++i)
        f.store.record(QString("/r/n%1").arg(i), "n", std::nullopt);
    EXPECT_EQ(f.roots().size(), 10);
    EXPECT_EQ(f.roots().first(), "/r/n9");
    EXPECT_FALSE(f.roots().contains("/r/other")); // the oldest went
}

TEST(RecentRepositoriesStore, TabGroupUpdates)
{
    // Each case saves a first group by force, then applies the update. An unforced update that has
    // fewer paths, all of them already stored, must not shrink the saved group: {a} over {a, b}
    // leaves {a, b}. But {a, c} over {a, b} brings a new path and replaces it.
    struct Case {
        const char *name;
        QStringList stored;
        QStringList update;
        bool force;
        QStringList expected;
    };
    const Case cases[] = {
        {"fewer, all known: kept", {"a", "b"}, {"a"}, false, {"a", "b"}},
        {"same count, one new: replaced", {"a", "b"}, {"a", "c"}, false, {"a", "c"}},
        {"more: replaced", {"a", "b"}, {"a", "b", "c"}, false, {"a", "b", "c"}},
        {"forced: replaced", {"a", "b"}, {"a"}, true, {"a"}},
        {"duplicates count once", {"a", "b"}, {"a", "a", "b"}, false, {"a", "a", "b"}},
    };
    for (const Case &c : cases) {
        // A new fixture for each case, so no saved group carries over from the case before.
        StoreFixture f;
        f.store.record("/r/app", "app", std::nullopt);
        f.store.updateLastTabGroup("/r/app", group(c.stored), true);
        f.store.updateLastTabGroup("/r/app", group(c.update), c.force);
        EXPECT_EQ(f.store.storedEntries()[0].lastTabGroup->paths, c.expected) << c.name;
    }

    // A root not in the list, or a list that does not decode: nothing written.
    StoreFixture f;
    // Counts writes to the defaults from here on. The update for an unknown root must add none,
    // setData adds one, and the update over undecodable data must again add none, which makes 1.
    QSignalSpy written(f.defaults.get(), &UserDefaults::valueChanged);
    f.store.updateLastTabGroup("/r/unknown", group({"a"}), true);
    f.defaults->setData(SettingKeys::recentRepositories.key(), "not json");
    f.store.updateLastTabGroup("/r/app", group({"a"}), true);
    EXPECT_EQ(written.count(), 1); // the test's own write only
    EXPECT_EQ(f.defaults->data(SettingKeys::recentRepositories.key()), "not json");
}

TEST(RecentRepositoriesStore, StoredFormLoadOutcomesAndClear)
{
    StoreFixture f;
    // Nothing stored yet is a different outcome from a value that does not decode, although
    // storedEntries gives an empty list for the latter too.
    EXPECT_TRUE(std::holds_alternative<RecentRepositoriesStore::Missing>(f.store.loadEntries()));
    f.store.record("/r/app", "app", std::nullopt);
    f.store.updateLastTabGroup("/r/app", SessionTabGroup{{"/r/app/a.md"}, std::nullopt, "0 0 800 600"}, true);
    // Parsed before comparing, so key order and spacing do not matter. What does matter is that
    // unset optional fields are left out: there is no key for the main root, nor for the group's
    // unset second field.
    const QJsonDocument stored = QJsonDocument::fromJson(f.defaults->data(SettingKeys::recentRepositories.key()));
    EXPECT_EQ(
        stored,
        QJsonDocument::fromJson(
            R"([{"rootPath":"/r/app","label":"app","lastTabGroup":{"paths":["/r/app/a.md"],"frame":"0 0 800 600"}}])"));

    // In turn: an entry without its root path, an object where the list should be, an element that
    // is no object, a root path of the wrong type, and text that is not JSON. One bad entry makes
    // the whole value undecodable.
    for (const char *broken : {"[{\"label\":\"x\"}]", "{}", "[1]", "[{\"rootPath\":1,\"label\":\"x\"}]", "nonsense"}) {
        f.defaults->setData(SettingKeys::recentRepositories.key(), broken);
        EXPECT_TRUE(std::holds_alternative<RecentRepositoriesStore::Undecodable>(f.store.loadEntries())) << broken;
        EXPECT_TRUE(f.store.storedEntries().isEmpty());
    }
    // The next record replaces an undecodable value.
    f.store.record("/r/new", "new", std::nullopt);
    EXPECT_EQ(f.roots(), QStringList{"/r/new"});

    f.store.clear();
    // Clearing stores an empty list rather than removing the key.
    EXPECT_EQ(f.defaults->data(SettingKeys::recentRepositories.key()), "[]");
    EXPECT_TRUE(f.store.storedEntries().isEmpty());
}

TEST(RecentRepositoriesStore, PruneRemovesMissingFoldersAndWritesOnlyThen)
{
    StoreFixture f;
    // Recorded from c to a, so the stored order is a, b, c.
    for (const char *root : {"/r/c", "/r/b", "/r/a"})
        f.store.record(root, "x", std::nullopt);
    f.folders->existing = {"/r/a", "/r/b", "/r/c"};
    QSignalSpy written(f.defaults.get(), &UserDefaults::valueChanged);
    wait(f.store.pruneMissingAsync());
    // Every folder exists, so the list is unchanged and must not be written again; a needless
    // write would announce a change to whoever listens to valueChanged.
    EXPECT_EQ(written.count(), 0);

    f.folders->existing = {"/r/a", "/r/c"};
    wait(f.store.pruneMissingAsync());
    EXPECT_EQ(written.count(), 1);
    // Only /r/b went, in a single write, and the others keep their order.
    EXPECT_EQ(f.roots(), QStringList({"/r/a", "/r/c"}));

    // Nothing stored, or nothing decodable: nothing to do.
    f.defaults->setData(SettingKeys::recentRepositories.key(), "nonsense");
    written.clear();
    wait(f.store.pruneMissingAsync());
    EXPECT_EQ(written.count(), 0);
}

TEST(RecentRepositoriesStore, PruneKeepsWhatWasRecordedWhileFoldersWereChecked)
{
    // The list starts as kept, gone, back. Neither gone nor back has a folder, so a prune left
    // alone would remove both.
    StoreFixture f;
    f.store.record("/r/back", "back", std::nullopt);
    f.store.record("/r/gone", "gone", std::nullopt);
    f.store.record("/r/kept", "kept", std::nullopt);
    f.folders->existing = {"/r/kept", "/r/new"};
    f.folders->holdChecks = true;
    QFuture<void> prune = f.store.pruneMissingAsync();
    // The prune works on another thread; if it checked folders on this one, pruneMissingAsync
    // would never return while the checks are held. Waiting for the first check ensures that the
    // records below land in the middle of the prune.
    ASSERT_TRUE(f.folders->checking.tryAcquire(1, 5000)); // the checks have started

    // Meanwhile a window records a repository and saves a tab group, and a
    // repository whose folder was just found missing is recorded again.
    f.store.record("/r/new", "new", std::nullopt);
    f.store.record("/r/back", "back", std::nullopt);
    f.store.updateLastTabGroup("/r/kept", group({"/r/kept/a.md"}), true);

    // One permit lets one check through. Ten are more than the three roots that were stored when
    // the prune began, so no check stays stuck.
    f.folders->release.release(10);
    wait(prune);
    // Recording new and then back gives back, new, kept, gone, and the prune takes out only gone.
    // Back stays although its folder was found missing, because it was recorded during the checks.
    // Writing back the list as read at the start would have lost new and the tab group of kept.
    EXPECT_EQ(f.roots(), QStringList({"/r/back", "/r/new", "/r/kept"}));
    EXPECT_EQ(f.store.storedEntries()[2].lastTabGroup, group({"/r/kept/a.md"}));

    // Once the prune is over, a later prune removes what is missing again.
    f.folders->holdChecks = false;
    // Back was spared for that one prune only: its folder is still missing, so it goes now.
    wait(f.store.pruneMissingAsync());
    EXPECT_EQ(f.roots(), QStringList({"/r/new", "/r/kept"}));
}

namespace {

class FixedRootIndex final : public GitFileIndexing {
public:
    std::shared_ptr<const SuffixPathIndex> trackedFileIndex(const QString &) override { return nullptr; }
    std::optional<QString> repositoryRoot(const QString &path) override
    {
        // Blocks the calling thread, so the lookup has to run on another thread than the one that
        // releases the gate.
        if (gate)
            gate->acquire();
        for (auto it = roots.begin(); it != roots.end(); ++it) {
            // The added slash keeps /r/app from claiming /r/app-wt/doc.md. The hash has no fixed
            // order, so the roots a test sets must not lie inside one another, or either could be
            // returned.
            if (path.startsWith(it.key() + '/'))
                return it.key();
        }
        return std::nullopt;
    }
    GitRootLookup repositoryRootLookup(const QString &) override { return GitRootLookup::noRepository(); }
    void warm(const QString &) override {}
    QHash<QString, QString> roots; // root -> main root
    QSemaphore *gate = nullptr;    // when set, each lookup waits for a permit
};

// A window as the recorder sees it, with plain fields for the test to set. The QObject is a
// member, so it is destroyed with the window, and its end can tell a pending answer that the
// window is gone.
class FakeWindow final : public RecordedWindow {
public:
    QObject *windowObject() override { return &object; }
    bool isSlideWindow() const override { return slide; }
    std::optional<QString> currentDocumentPath() const override { return document; }
    std::optional<QString> repositoryRoot() const override { return root; }
    void setRepositoryRoot(const QString &value) override { root = value; }
    std::optional<SessionTabGroup> tabGroup() const override { return tabs; }

    QObject object;
    bool slide = false;
    std::optional<QString> document;
    std::optional<QString> root;
    std::optional<SessionTabGroup> tabs;
};

} // namespace

TEST(RecentRepositoryRecorder, RecordsTheDocumentsRepositoryUnlessTheWindowMovedOn)
{
    StoreFixture f;
    auto index = std::make_shared<FixedRootIndex>();
    index->roots = {{"/r/app", "/r/app"}, {"/r/app-wt", "/r/app"}};
    QStringList refreshed;
    // Stands in for reading a repository's identity: a root that is its own main root is labelled
    // app, the worktree app (app-wt).
    RecentRepositoryRecorder recorder(f.store, index, [index](const QString &root) {
        const QString main = index->roots.value(root);
        return RepositoryIdentity{main == root ? "app" : "app (app-wt)", main};
    });
    QObject::connect(&recorder, &RecentRepositoryRecorder::repositoryRecorded,
                     [&](const QString &mainRoot) { refreshed << mainRoot; });

    // The document is set to the same path that is passed on, since an answer counts only while
    // the window still shows that document.
    FakeWindow window;
    window.document = "/r/app-wt/doc.md";
    wait(recorder.recordIfNeeded("/r/app-wt/doc.md", window));
    EXPECT_EQ(window.root, "/r/app-wt");
    window.document = "/r/app/readme.md";
    wait(recorder.recordIfNeeded("/r/app/readme.md", window));
    const QList<RecentRepositoryEntry> entries = f.store.storedEntries();
    ASSERT_EQ(entries.size(), 2);
    // For the main repository itself the entry has no main root; only the worktree's entry names
    // /r/app.
    EXPECT_EQ(entries[0], (RecentRepositoryEntry{"/r/app", "app", std::nullopt, std::nullopt}));
    EXPECT_EQ(entries[1], (RecentRepositoryEntry{"/r/app-wt", "app (app-wt)", std::nullopt, QString("/r/app")}));
    // The signal carries the main root, so recording the worktree and recording the main
    // repository both announce /r/app.
    EXPECT_EQ(refreshed, QStringList({"/r/app", "/r/app"}));

    // Outside a repository, a window that moved on, a slide window: nothing.
    FakeWindow other;
    other.document = "/elsewhere/x.md";
    wait(recorder.recordIfNeeded("/elsewhere/x.md", other));
    // The window shows another document than the one asked about, so the answer for
    // /r/app-wt/doc.md comes too late for it.
    other.document = "/r/app/moved-on.md";
    wait(recorder.recordIfNeeded("/r/app-wt/doc.md", other));
    other.slide = true;
    // The document matches again, so being a slide window is the only reason left for recording
    // nothing.
    other.document = "/r/app-wt/doc.md";
    wait(recorder.recordIfNeeded("/r/app-wt/doc.md", other));
    EXPECT_EQ(other.root, std::nullopt);
    EXPECT_EQ(f.store.storedEntries().size(), 2);
    EXPECT_EQ(refreshed.size(), 2);

    // A window's tab group goes to its repository's entry.
    window.tabs = group({"/r/app/readme.md", "/r/app/b.md"});
    // The window's root is /r/app since the second record, and that entry is in front. It has no
    // group yet, so the update is saved even without force.
    recorder.recordTabGroup(window, false);
    EXPECT_EQ(f.store.storedEntries()[0].lastTabGroup, window.tabs);
    FakeWindow noRoot;
    noRoot.tabs = group({"x"});
    // Without a root there is no entry to give the group to, and force does not change that.
    recorder.recordTabGroup(noRoot, true);
    EXPECT_EQ(f.store.storedEntries()[0].lastTabGroup, window.tabs);
}

TEST(RecentRepositoryRecorder, AWindowClosedBeforeTheAnswerRecordsNothing)
{
    StoreFixture f;
    auto index = std::make_shared<FixedRootIndex>();
    index->roots = {{"/r/app", "/r/app"}};
    RecentRepositoryRecorder recorder(f.store, index, [](const QString &root) {
        return RepositoryIdentity{"app", root};
    });
    QSemaphore gate;
    // Holds the lookup until the window has been destroyed, which fixes the order of events: ask,
    // close, answer. The recorder was given a reference to the window, so after the lookup it must
    // not use the window without first finding out whether it still exists.
    index->gate = &gate;
    auto window = std::make_unique<FakeWindow>();
    window->document = "/r/app/a.md";
    QFuture<void> recorded = recorder.recordIfNeeded("/r/app/a.md", *window);
    window.reset();
    gate.release();
    wait(recorded);
    EXPECT_TRUE(f.store.storedEntries().isEmpty());
}

namespace {

// Turns a menu into lines of text: separators as --, submenus as their title and > with their
// items indented by two spaces, other items as their title. An item that carries an entry also
// shows its root, then +tabs and main= where set, as in "feature (app-feature) [/r/app-feature
// +tabs main=/r/app]".
QStringList describe(QMenu *menu, const QString &indent = {})
{
    QStringList lines;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator()) {
            lines << indent + "--";
        } else if (QMenu *submenu = action->menu()) {
            lines << indent + action->text() + " >";
            lines += describe(submenu, indent + "  ");
        } else {
            QString line = indent + action->text();
            if (action->data().canConvert<RecentRepositoryEntry>()) {
                const auto entry = action->data().value<RecentRepositoryEntry>();
                line += " [" + entry.rootPath + (entry.lastTabGroup ? " +tabs" : "") +
                        (entry.mainRootPath ? " main=" + *entry.mainRootPath : QString()) + "]";
            }
            lines << line;
        }
    }
    return lines;
}

} // namespace

// The application as the recent-repositories menu reaches it.
struct FakeRecentRepositories final : RecentRepositoriesMenuHost {
    // Returned afresh on each call, so a test can change the list between two openings of the
    // menu.
    QList<RecentRepositoryEntry> entries;
    QHash<QString, std::vector<GitWorktree>> worktreesOf;
    QList<RecentRepositoryEntry> opened;
    int cleared = 0;

    QList<RecentRepositoryEntry> recentRepositories() const override { return entries; }
    // A main root without an entry gives an empty list, which is how the tests express that no
    // worktrees are known.
    std::vector<GitWorktree> worktrees(const QString &mainRoot) const override { return worktreesOf.value(mainRoot); }
    void openRecentRepository(const RecentRepositoryEntry &entry) override { opened << entry; }
    void clearRecentRepositories() override { ++cleared; }
};

TEST(RecentRepositoriesMenuController, GroupsWorktreesUnderTheirMainRepository)
{
    FakeRecentRepositories host;
    // References into the host, so the changes further down reach the controller, which keeps a
    // pointer to that same host.
    QList<RecentRepositoryEntry> &entries = host.entries;
    entries = {
        {"/r/app-feature", "app (app-feature)", group({"x"}), QString("/r/app")},
        {"/r/solo", "solo", std::nullopt, std::nullopt},
        {"/r/app-old", "app (app-old)", std::nullopt, QString("/r/app")},
    };
    QHash<QString, std::vector<GitWorktree>> &worktrees = host.worktreesOf;
    worktrees = {
        {"/r/app",
         {GitWorktree{"/r/app", true, QString("main")}, GitWorktree{"/r/app-feature", false, QString("feature")},
          GitWorktree{"/r/app-detached", false, std::nullopt}}},
        {"/r/solo", {GitWorktree{"/r/solo", true, QString("main")}}},
    };
    RecentRepositoriesMenuController controller(&host);
    QMenu menu;
    controller.attach(&menu);
    // The controller fills the menu on this signal, so emitting it by hand builds the items
    // without showing anything on screen.
    emit menu.aboutToShow();
    // The two app worktrees share one submenu, placed where the most recent of them stood. Known
    // worktrees come first, titled by branch and folder, or by folder alone without a branch. The
    // recorded app-old, which is not among them, follows under its own label. Solo has a single
    // worktree and stays a plain item.
    EXPECT_EQ(describe(&menu), QStringList({
                                   "app >",
                                   "  main (app) [/r/app]",
                                   "  feature (app-feature) [/r/app-feature +tabs main=/r/app]",
                                   "  app-detached [/r/app-detached main=/r/app]",
                                   "  app (app-old) [/r/app-old main=/r/app]",
                                   "solo [/r/solo]",
                                   "--",
                                   "Clear Menu",
                               }));
    menu.actions()[0]->menu()->actions()[0]->trigger(); // the unopened main worktree: no saved tabs
    EXPECT_EQ(host.opened, (QList<RecentRepositoryEntry>{{"/r/app", "main (app)", std::nullopt, std::nullopt}}));

    // Rebuilt on every opening; nothing cached: plain items.
    worktrees.clear();
    emit menu.aboutToShow();
    // Without known worktrees there is nothing to group by, so each recorded entry is listed on
    // its own with its recorded label.
    EXPECT_EQ(describe(&menu),
              QStringList({"app (app-feature) [/r/app-feature +tabs main=/r/app]",
                           "app (app-old) [/r/app-old main=/r/app]", "solo [/r/solo]", "--", "Clear Menu"}));
    entries.clear();
    emit menu.aboutToShow();
    // With no entries the separator goes too, so the item at index 0 is now Clear Menu.
    EXPECT_EQ(describe(&menu), QStringList({"Clear Menu"}));
    menu.actions()[0]->trigger();
    EXPECT_EQ(host.cleared, 1);
}

// Branch and folder names are anyone's text: shown escaped like file names,
// "&" not a mnemonic, a long name cut; what the item opens keeps them whole.
TEST(RecentRepositoriesMenuController, NamesInTitlesAreEscapedAndCut)
{
    FakeRecentRepositories host;
    const QString longBranch = QString(300, 'b');
    host.entries = {{"/r/R&D", "R&D", std::nullopt, std::nullopt},
                    {"/r/tab\there", "tab\there", std::nullopt, std::nullopt}};
    // The texts cover a right-to-left override (U+202E), which would display the rest of the name
    // reversed, a tab, an ampersand and a branch of 300 characters.
    host.worktreesOf = {
        {"/r/R&D",
         {GitWorktree{"/r/R&D", true, QString("fix\u202Egnp.md")}, GitWorktree{"/r/R&D-x", false, QString("a\tb&c")},
          GitWorktree{"/r/R&D-long", false, longBranch}}},
    };
    RecentRepositoriesMenuController controller(&host);
    QMenu menu;
    controller.attach(&menu);
    emit menu.aboutToShow();
    // Fatal, because the lines below follow this submenu pointer.
    ASSERT_TRUE(menu.actions()[0]->menu());
    EXPECT_EQ(menu.actions()[0]->text(), "R&&D");
    EXPECT_EQ(menu.actions()[1]->text(), "tab<U+0009>here");
    const QList<QAction *> worktreeItems = menu.actions()[0]->menu()->actions();
    ASSERT_EQ(worktreeItems.size(), 3);
    // Qt shows && as a single &, while a lone & would vanish and mark the next letter as a
    // shortcut.
    EXPECT_EQ(worktreeItems[0]->text(), "fix<U+202E>gnp.md (R&&D)");
    EXPECT_EQ(worktreeItems[1]->text(), "a<U+0009>b&&c (R&&D-x)");
    // The ellipsis shows that the branch was cut; the folder in brackets must stay whole, as it
    // tells the worktrees apart.
    EXPECT_TRUE(worktreeItems[2]->text().contains(QChar(0x2026)));
    EXPECT_TRUE(worktreeItems[2]->text().endsWith("(R&&D-long)"));
    EXPECT_LT(menu.actions()[0]->menu()->sizeHint().width(), 700);
    worktreeItems[0]->trigger();
    ASSERT_EQ(host.opened.size(), 1);
    EXPECT_EQ(host.opened[0].rootPath, "/r/R&D");
    // This root was recorded, so its own label is opened, not the escaped title of the item.
    EXPECT_EQ(host.opened[0].label, "R&D") << "what was recorded, as it was";
}

// A recorded repository on a mount that does not answer: the menu lists it
// (grouped with its worktrees as last read) without asking the disk
// anything on the main thread, where the menu froze every window before.
TEST(RecentRepositoriesMenuController, ARepositoryOnAMountThatDoesNotAnswerIsListedWithoutAskingTheDisk)
{
    QTemporaryDir dir;
    const QString mount = dir.path() + "/mount";
    ASSERT_TRUE(QDir().mkpath(mount + "/app"));
    // Created after mkpath, so that the test's own access to the folder comes before the paths are
    // held.
    test::HeldPaths held({mount});
    FakeRecentRepositories host;
    host.entries = {{mount + "/app-feature", "app (app-feature)", std::nullopt, mount + "/app"},
                    {dir.path() + "/solo", "solo", std::nullopt, std::nullopt}};
    // The worktrees are given as data; app-feature is never created on disk, so its line in the
    // menu can come only from this list.
    host.worktreesOf = {{mount + "/app",
                         {GitWorktree{mount + "/app", true, QString("main")},
                          GitWorktree{mount + "/app-feature", false, QString("feature")}}}};
    RecentRepositoriesMenuController controller(&host);
    QMenu menu;
    controller.attach(&menu);
    emit menu.aboutToShow();
    // Checked right after the menu is built, before anything else here could touch the mount.
    EXPECT_EQ(held.mainThreadLookups(), QStringList{});
    EXPECT_EQ(describe(&menu), QStringList({
                                   "app >",
                                   "  main (app) [" + mount + "/app]",
                                   "  feature (app-feature) [" + mount + "/app-feature main=" + mount + "/app]",
                                   "solo [" + dir.path() + "/solo]",
                                   "--",
                                   "Clear Menu",
                               }));
}

TEST(WorktreeCatalog, ReadsTheWorktreesOfARealRepository)
{
    GitScratch scratch;
    // The file matters: it gives the repository a first commit, from which worktree add can start
    // the feature branch.
    scratch.makeRepository("app", {{"a.md", "a"}});
    scratch.git("app", {"worktree", "add", "-q", "-b", "feature", scratch.path("app-feature")});
    WorktreeCatalog catalog;
    // Worktrees are read by the refresh, and worktrees() then answers from what it stored, so the
    // refresh has to finish first.
    wait(catalog.refresh({scratch.path("app")}));
    const std::vector<GitWorktree> worktrees = catalog.worktrees(scratch.path("app"));
    ASSERT_EQ(worktrees.size(), 2u);
    EXPECT_TRUE(worktrees[0].isMain);
    // Compared by path key, since git may spell the folder differently, for example when the
    // temporary folder is reached through a symbolic link. The main worktree comes first and the
    // added one second.
    EXPECT_EQ(pathKey(worktrees[1].root), pathKey(scratch.path("app-feature")));
    EXPECT_EQ(worktrees[1].branch, QString("feature"));
    EXPECT_TRUE(catalog.worktrees("/nowhere").empty());
    // A refresh of other roots keeps what is cached.
    wait(catalog.refresh({scratch.path("app-feature")}));
    EXPECT_EQ(catalog.worktrees(scratch.path("app")).size(), 2u);
}
