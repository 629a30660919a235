/*
 * Tests bookmarks at three levels: BookmarkLibrary as a value with a stored form, BookmarkStore as
 * the object that changes it, and a defaults file shared by several stores. The fixture tests work
 * on defaults in memory and on four real files in a temporary folder. The file tests open several
 * UserDefaults over one file to act as separate programs, and one test starts real processes. For
 * that, this binary doubles as the writer, chosen by an environment variable during static
 * initialisation.
 */
#include "TandroKit/Bookmarks/BookmarkStore.h"
#include "TandroKit/Foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace tandro;

namespace {

// Writer mode: the two-process test starts this binary again with
// TANDRO_BOOKMARK_WRITER="<defaults file>|<folder of files>|<prefix>|<count>";
// it bookmarks its files and exits before the test main runs.
const bool writerModeHandled = [] {
    const QByteArray spec = qgetenv("TANDRO_BOOKMARK_WRITER");
    // In an ordinary run the variable is unset, and the tests go on as usual.
    if (spec.isEmpty())
        return false;
    // The parts are split at each |, so neither path may contain that character. Any count other
    // than four ends with code 2, which keeps a malformed request apart from a failed add, code 1.
    const QList<QByteArray> parts = spec.split('|');
    if (parts.size() != 4)
        std::exit(2);
    auto defaults = UserDefaults::makeWithFile(QString::fromLocal8Bit(parts[0]));
    BookmarkStore store(*defaults);
    const QString folder = QString::fromLocal8Bit(parts[1]);
    const QString prefix = QString::fromLocal8Bit(parts[2]);
    bool ok = true;
    // With prefix left and count 30 this adds left0.md to left29.md. The files are never created;
    // the store has to accept paths that don't exist.
    for (int i = 0; i < parts[3].toInt(); ++i)
        ok &= store.add(folder + QLatin1Char('/') + prefix + QString::number(i) + QStringLiteral(".md"));
    // Leaving here also keeps the child from running the tests itself, among them the one that
    // starts writers.
    std::exit(ok ? 0 : 1);
}();

// Reduces entries to file names in their list order, so the expected lists stay short and don't
// depend on the temporary folder.
QStringList paths(const QList<BookmarkEntry> &entries)
{
    QStringList out;
    for (const BookmarkEntry &e : entries)
        out.append(QFileInfo(e.path).fileName());
    return out;
}

// Gives each test an empty store of its own and the files a.md to d.md.
class BookmarkStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char *name : {"a.md", "b.md", "c.md", "d.md"}) {
            QFile file(path(QLatin1String(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    // Resolves the folder because the store keeps resolved paths; otherwise comparisons would fail
    // where the temporary folder lies behind a link. The name is appended afterwards, so
    // path("link.md") still means the link and not its target.
    QString path(const QString &name) const { return QDir(dir.path()).canonicalPath() + QLatin1Char('/') + name; }
    QStringList top() const { return paths(store.library().children({}).entries); }
    QStringList in(const QStringList &folder) const { return paths(store.library().children(folder).entries); }

    QTemporaryDir dir;
    // Must stay above store: members are built in this order and destroyed in reverse, and the
    // store is built from these defaults.
    std::unique_ptr<UserDefaults> defaults = UserDefaults::makeInMemory();
    BookmarkStore store{*defaults};
};

} // namespace

TEST_F(BookmarkStoreTest, AddRemoveToggleAndDuplicates)
{
    EXPECT_TRUE(store.library().children({}).isEmpty());
    EXPECT_TRUE(store.add(path("a.md")));
    EXPECT_TRUE(store.add(path("b.md")));
    EXPECT_FALSE(store.add(path("a.md"))) << "a duplicate is not added again";
    EXPECT_EQ(top(), (QStringList{"a.md", "b.md"}));
    EXPECT_TRUE(store.isBookmarked(path("a.md")));

    // toggle returns the new state: false once the bookmark is gone, true once it is back.
    EXPECT_FALSE(store.toggle(path("a.md")));
    EXPECT_FALSE(store.isBookmarked(path("a.md")));
    EXPECT_TRUE(store.toggle(path("a.md")));
    // A bookmark that was removed and added again goes to the end and doesn't regain its old
    // place.
    EXPECT_EQ(top(), (QStringList{"b.md", "a.md"}));

    EXPECT_TRUE(store.remove(path("b.md")));
    EXPECT_FALSE(store.remove(path("b.md")));
    // Returns how many were really removed; c.md was never bookmarked, so the answer is 1 and not
    // 2.
    EXPECT_EQ(store.removeAll({path("a.md"), path("c.md")}), 1);
    EXPECT_TRUE(store.bookmarkedURLs().isEmpty());
}

// Paths are resolved on the way in and for each question, so the link and its target count as one
// bookmark for adding, asking and removing. The folder sub in the relative path doesn't exist,
// which means the step back has to be folded in the text.
TEST_F(BookmarkStoreTest, SymlinkedFileIsOneBookmark)
{
    ASSERT_TRUE(QFile::link(path("a.md"), path("link.md")));
    EXPECT_TRUE(store.add(path("link.md")));
    EXPECT_FALSE(store.add(path("a.md")));
    EXPECT_EQ(store.bookmarkedURLs(), QStringList{path("a.md")}) << "stored resolved";
    EXPECT_TRUE(store.isBookmarked(path("a.md")));
    EXPECT_TRUE(store.isBookmarked(path("link.md")));
    // Relative steps fold to the same file.
    EXPECT_TRUE(store.isBookmarked(dir.path() + QStringLiteral("/sub/../a.md")));
    EXPECT_TRUE(store.remove(path("link.md")));
    EXPECT_FALSE(store.isBookmarked(path("a.md")));
}

// All steps act on one store, each starting from the lists the previous one left, so rows can't be
// reordered or taken out alone.
TEST_F(BookmarkStoreTest, MoveWithAndWithoutAnchor)
{
    ASSERT_TRUE(store.createFolder(QStringLiteral("Docs"), {}));
    for (const char *name : {"a.md", "b.md", "c.md", "d.md"})
        store.add(path(QLatin1String(name)));

    struct Step {
        const char *file;
        QStringList folder;
        // nullptr means no anchor is passed, which differs from an anchor that can't be found.
        const char *before;
        bool ok;
        QStringList top;
        QStringList docs;
    };
    const QStringList docs{"Docs"};
    // In the second row the list is c, a, b, d and c.md goes before d.md. With c.md taken out,
    // d.md is at index 2, giving a, b, c, d; its earlier index 3 would put c.md behind it. An
    // anchor that is missing or in another folder is no failure: the bookmark goes to the end of
    // the target folder. Only an unknown bookmark or an unknown folder is refused.
    const QList<Step> steps = {
        {"c.md", {}, "a.md", true, {"c.md", "a.md", "b.md", "d.md"}, {}},
        {"c.md", {}, "d.md", true, {"a.md", "b.md", "c.md", "d.md"}, {}},
        {"a.md", {}, nullptr, true, {"a.md", "b.md", "c.md", "d.md"}, {}}, // same folder, no anchor: stays
        {"a.md", docs, nullptr, true, {"b.md", "c.md", "d.md"}, {"a.md"}},
        {"b.md", docs, nullptr, true, {"c.md", "d.md"}, {"a.md", "b.md"}},
        {"d.md", docs, "a.md", true, {"c.md"}, {"d.md", "a.md", "b.md"}},
        {"c.md", docs, "c.md", true, {}, {"d.md", "a.md", "b.md", "c.md"}}, // itself as anchor: to the end
        {"c.md", {}, "missing.md", true, {"c.md"}, {"d.md", "a.md", "b.md"}},
        {"a.md", {}, "b.md", true, {"c.md", "a.md"}, {"d.md", "b.md"}}, // anchor in another folder: ignored
        {"missing.md", {}, nullptr, false, {"c.md", "a.md"}, {"d.md", "b.md"}},
        {"a.md", {"Nope"}, nullptr, false, {"c.md", "a.md"}, {"d.md", "b.md"}},
    };
    for (const Step &step : steps) {
        const auto anchor = step.before ? std::optional<QString>(path(QLatin1String(step.before))) : std::nullopt;
        SCOPED_TRACE(std::string(step.file) + " -> " + step.folder.join('/').toStdString());
        // The lists are compared after a refusal too, so a move that returns false must not have
        // changed anything.
        EXPECT_EQ(store.move(path(QLatin1String(step.file)), step.folder, anchor), step.ok);
        EXPECT_EQ(top(), step.top);
        EXPECT_EQ(in(docs), step.docs);
    }
}

TEST_F(BookmarkStoreTest, AliasAndDisplayTexts)
{
    store.add(path("a.md"));
    EXPECT_TRUE(store.setAlias(QStringLiteral("  Notes "), path("a.md")));
    // This is a copy, so it has to be fetched again after the alias changes below.
    BookmarkEntry entry = *store.library().entry(path("a.md"));
    EXPECT_EQ(entry.alias, QStringLiteral("Notes"));
    EXPECT_EQ(entry.displayName(), QStringLiteral("Notes"));
    EXPECT_EQ(entry.detailPath(), path("a.md")) << "an alias shows the real file in the detail line";

    EXPECT_TRUE(store.setAlias(QString(), path("a.md")));
    entry = *store.library().entry(path("a.md"));
    EXPECT_EQ(entry.alias, std::nullopt) << "an empty alias removes it";
    EXPECT_EQ(entry.displayName(), QStringLiteral("a.md"));
    // Without an alias the name already shows the file, so the detail line holds just its folder.
    EXPECT_EQ(entry.detailPath(), QDir(dir.path()).canonicalPath());
    EXPECT_FALSE(store.setAlias(QStringLiteral("x"), path("b.md"))) << "not bookmarked";

    // Built by hand, without a store or a file. It has no alias, so the line shows the folder,
    // with the home directory shortened to ~.
    const BookmarkEntry home{QDir::homePath() + QStringLiteral("/notes/todo.md"), std::nullopt, {}};
    EXPECT_EQ(home.detailPath(), QStringLiteral("~/notes"));
}

// Follows one tree through its changes, so later expectations depend on the earlier calls. Names
// must be unique only among siblings, and a refused call leaves the tree usable for the next.
TEST_F(BookmarkStoreTest, FolderCreateRenameDeleteAndRefusals)
{
    EXPECT_TRUE(store.createFolder(QStringLiteral("Work"), {}));
    EXPECT_TRUE(store.createFolder(QStringLiteral("Specs"), {"Work"}));
    EXPECT_TRUE(store.createFolder(QStringLiteral("Specs"), {})) << "same name at another level";
    EXPECT_FALSE(store.createFolder(QStringLiteral("Work"), {})) << "duplicate sibling";
    EXPECT_FALSE(store.createFolder(QStringLiteral(" \t "), {})) << "no name";
    EXPECT_FALSE(store.createFolder(QStringLiteral("X"), {"Missing"})) << "no parent";
    store.add(path("a.md"), {"Work", "Specs"});
    store.add(path("b.md"), {"Work"});
    // Unlike createFolder and move, add doesn't refuse an unknown folder, so the bookmark isn't
    // lost.
    store.add(path("c.md"), {"Missing"});
    EXPECT_EQ(top(), QStringList{"c.md"}) << "an unknown folder lands at the top level";

    EXPECT_FALSE(store.renameFolder({"Work"}, QStringLiteral("Specs"))) << "name taken";
    EXPECT_FALSE(store.renameFolder({"Nope"}, QStringLiteral("Other")));
    EXPECT_TRUE(store.renameFolder({"Work"}, QStringLiteral("Job")));
    // The rename has to reach deeper levels as well: the bookmark in Work/Specs must now be found
    // under Job/Specs.
    EXPECT_EQ(in({"Job", "Specs"}), QStringList{"a.md"}) << "contents follow the rename";
    EXPECT_EQ(in({"Job"}), QStringList{"b.md"});

    EXPECT_TRUE(store.setFolderExpanded(true, {"Job"}));
    EXPECT_TRUE(store.library().folder({"Job"})->isExpanded);

    // Deleting a folder lifts its contents one level, which is why a name clash there refuses the
    // whole deletion. Once Job/Specs is gone, the same call succeeds.
    EXPECT_FALSE(store.deleteFolder({"Job"})) << "its subfolder Specs would clash with the top-level Specs";
    EXPECT_TRUE(store.deleteFolder({"Job", "Specs"}));
    EXPECT_EQ(in({"Job"}), (QStringList{"a.md", "b.md"})) << "bookmarks move up, never dropped";
    EXPECT_TRUE(store.deleteFolder({"Job"}));
    // c.md was at the top level first but still comes last: moving up changes a bookmark's folder
    // and not its place in the overall order.
    EXPECT_EQ(top(), (QStringList{"a.md", "b.md", "c.md"}));
    EXPECT_FALSE(store.deleteFolder({"Job"}));
    // The empty path means the top level itself, which can't be deleted.
    EXPECT_FALSE(store.deleteFolder({}));
}

TEST(BookmarkLibrary, FolderNameNormalisation)
{
    // Runs of white space become one space, the ends are trimmed and control characters dropped; a
    // name longer than 255 characters is cut, here from 300. A slash may stay because a folder
    // path is a list of names and not one joined string.
    const struct {
        QString text;
        // nullopt means that nothing usable is left of the text.
        std::optional<QString> name;
    } cases[] = {
        {QStringLiteral("Work"), QStringLiteral("Work")},
        {QStringLiteral("  Work  "), QStringLiteral("Work")},
        {QStringLiteral("Two\n\tlines  here"), QStringLiteral("Two lines here")},
        {QStringLiteral("bell\x07"), QStringLiteral("bell")},
        {QStringLiteral("a/b"), QStringLiteral("a/b")},
        {QString(), std::nullopt},
        {QStringLiteral(" \n "), std::nullopt},
        {QString(300, QLatin1Char('x')), QString(255, QLatin1Char('x'))},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BookmarkLibrary::folderName(c.text), c.name) << c.text.toStdString();
}

// The icon's type comes from the name alone (the files here do not exist).
TEST(BookmarkLibrary, IconTypeFromTheExtension)
{
    // Case is ignored, and only the last extension counts, so archive.tar.gz is gzip. A dot at the
    // start or the end of the name, or in a folder's name, makes no extension. Those names and
    // unknown extensions get the general binary type.
    const struct {
        const char *path;
        const char *type;
    } cases[] = {
        {"/home/u/notes.md", "text/markdown"},
        {"/home/u/report.pdf", "application/pdf"},
        {"/home/u/PHOTO.JPG", "image/jpeg"},
        {"/home/u/drawing.svg", "image/svg+xml"},
        {"/home/u/notes.txt", "text/plain"},
        {"/home/u/archive.tar.gz", "application/gzip"},
        {"/home/u/Makefile", "application/octet-stream"},
        {"/home/u/.bashrc", "application/octet-stream"},
        {"/home/u/trailing.", "application/octet-stream"},
        {"/home/u/data.nosuchextension", "application/octet-stream"},
        {"/home/u/folder.d/README", "application/octet-stream"},
    };
    for (const auto &c : cases) {
        BookmarkEntry entry;
        entry.path = QString::fromUtf8(c.path);
        const QMimeType type = entry.iconType();
        // Even a name that tells nothing must give a valid type, so there is always one to look up
        // an icon for.
        EXPECT_TRUE(type.isValid()) << c.path;
        EXPECT_EQ(type.name().toStdString(), c.type) << c.path;
    }
}

TEST(BookmarkLibrary, ChildrenSortingAndForgivingDecode)
{
    // A damaged stored value must lose only its bad parts. Of five folders, B/x has no parent,
    // since b is not B, and the path 7 is no list, so three stay. Of five entries, the relative
    // path, the repeated one.md and the plain string go, so two stay; two.md keeps neither its
    // empty alias nor its invalid folder and lands at the top level.
    QVariantMap stored;
    stored.insert(QStringLiteral("folders"),
                  QVariantList{QVariantMap{{"path", QStringList{"b"}}},
                               QVariantMap{{"path", QStringList{"B", "x"}}}, // parent missing: dropped
                               QVariantMap{{"path", QStringList{"A"}}, {"expanded", true}},
                               QVariantMap{{"path", QStringList{"A", "z"}}}, QVariantMap{{"path", 7}}});
    stored.insert(QStringLiteral("entries"),
                  QVariantList{QVariantMap{{"path", "/x/one.md"}, {"folder", QStringList{"A"}}},
                               QVariantMap{{"path", "relative.md"}}, QVariantMap{{"path", "/x/one.md"}},
                               QVariantMap{{"path", "/x/two.md"}, {"alias", ""}, {"folder", "not a list"}},
                               QString("junk")});
    const BookmarkLibrary library = BookmarkLibrary::fromStored(stored);
    ASSERT_EQ(library.folders().size(), 3);
    ASSERT_EQ(library.entries().size(), 2);
    EXPECT_EQ(library.entries()[1].alias, std::nullopt);
    EXPECT_EQ(library.children({}).folders.size(), 2);
    EXPECT_EQ(library.children({"A"}).entries.size(), 1);
    QStringList sorted;
    for (const BookmarkFolder &f : library.foldersSortedByPath())
        sorted.append(f.path.join('/'));
    EXPECT_EQ(sorted, (QStringList{"A", "A/z", "b"}));
    // Compares the decoded libraries and not the raw maps, because the raw input still holds the
    // parts that were dropped.
    EXPECT_EQ(BookmarkLibrary::fromStored(library.toStored()), library) << "round trip";
    // An invalid QVariant, as for a key that was never stored, reads as an empty library.
    EXPECT_TRUE(BookmarkLibrary::fromStored(QVariant()).children({}).isEmpty());
}

TEST_F(BookmarkStoreTest, RenameFollowsAndChangesAreSignalled)
{
    QSignalSpy spy(&store, &BookmarkStore::changed);
    store.add(path("a.md"));
    store.add(path("b.md"));
    EXPECT_EQ(spy.count(), 2);
    // Nothing is renamed on disk, and renamed.md doesn't exist; the store goes by the two paths it
    // is given. This is the third signal, after the two adds.
    EXPECT_TRUE(store.noteRenamed(path("a.md"), path("renamed.md")));
    EXPECT_EQ(top(), (QStringList{"renamed.md", "b.md"})) << "keeps its place";
    store.add(path("b.md"));
    EXPECT_EQ(spy.count(), 3) << "a change that changes nothing is not signalled";
}

// Two UserDefaults objects over one file act like two programs. The tool has to add to what the
// file holds now: had it written back an older list, one.md would be gone and the size would be 1.
TEST(BookmarkStoreFile, WriteFromAnotherStoreIsSeen)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/defaults.json");
    auto appDefaults = UserDefaults::makeWithFile(file);
    auto toolDefaults = UserDefaults::makeWithFile(file);
    BookmarkStore app(*appDefaults);
    BookmarkStore tool(*toolDefaults);
    app.add(dir.path() + QStringLiteral("/one.md"));
    EXPECT_TRUE(tool.add(dir.path() + QStringLiteral("/two.md")));
    EXPECT_EQ(app.bookmarkedURLs().size(), 2);
    EXPECT_TRUE(app.isBookmarked(dir.path() + QStringLiteral("/two.md")));
}

TEST(BookmarkStoreFile, TwoProcessesAddingAtOnceLoseNothing)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/defaults.json");
    constexpr int count = 30;
    QList<QProcess *> writers;
    for (const char *prefix : {"left", "right"}) {
        auto *process = new QProcess;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The order must match what the writer mode at the top of the file splits apart.
        environment.insert(QStringLiteral("TANDRO_BOOKMARK_WRITER"),
                           QStringList{file, dir.path(), QLatin1String(prefix), QString::number(count)}.join('|'));
        process->setProcessEnvironment(environment);
        // Passes the child's output through to this test's output, so its messages show up in the
        // log.
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(QCoreApplication::applicationFilePath(), {});
        writers.append(process);
    }
    auto ours = UserDefaults::makeWithFile(file);
    BookmarkStore store(*ours);
    // Adds while both children are writing. Reading the list, changing it and writing it back must
    // act as one step across processes, or one writer would overwrite what another has just added.
    for (int i = 0; i < count; ++i)
        store.add(dir.path() + QStringLiteral("/main%1.md").arg(i));
    for (QProcess *process : writers) {
        EXPECT_TRUE(process->waitForFinished(120000));
        EXPECT_EQ(process->exitCode(), 0);
        delete process;
    }
    // Opens the file anew, so the count comes from what was written and not from this process's
    // memory. The prefixes left, right and main keep the names distinct: 3 times 30 makes 90.
    auto fresh = UserDefaults::makeWithFile(file);
    EXPECT_EQ(BookmarkStore(*fresh).bookmarkedURLs().size(), 3 * count);
}

TEST(BookmarkStoreFile, IsBookmarkedFollowsEveryChangeWithoutReadingTheListForEachQuestion)
{
    // Every opened file asks, several times; with thousands of bookmarks a
    // read of the whole list for each question held the main thread for
    // most of a second. The answer must still follow every way the list
    // changes: this store, another store over the same defaults, another
    // process.
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/defaults.json");
    auto appDefaults = UserDefaults::makeWithFile(file);
    auto toolDefaults = UserDefaults::makeWithFile(file);
    // app and manager share one defaults object, while tool has its own over the same file and
    // plays the other process.
    BookmarkStore app(*appDefaults);
    BookmarkStore manager(*appDefaults);
    BookmarkStore tool(*toolDefaults);
    const auto path = [&](int i) { return dir.path() + QStringLiteral("/file%1.md").arg(i); };
    for (int i = 0; i < 50; ++i)
        app.add(path(i));

    // Opening files: questions, and writes of other keys (recent files, the
    // session) in between.
    for (int i = 0; i < 100; ++i) {
        // Files 0 to 49 are bookmarked, 50 to 99 are not. The write after each question changes
        // the same defaults but another key, and must not make the index stale.
        EXPECT_EQ(app.isBookmarked(path(i)), i < 50) << i;
        appDefaults->setStringList(QStringLiteral("RecentDocuments"), {path(i)});
    }
    // One build for 50 adds and 100 questions: the index is made when first asked for, not on each
    // add.
    EXPECT_EQ(app.indexBuilds(), 1u);

    struct Step {
        const char *what;
        std::function<void()> change;
        int file;
        bool bookmarked;
    };
    // The steps build on each other, and each uses a file number of its own so that no earlier
    // step can supply its answer.
    const Step steps[] = {
        {"added here", [&] { app.add(path(60)); }, 60, true},
        {"removed here", [&] { app.remove(path(3)); }, 3, false},
        {"added through another store", [&] { manager.add(path(61)); }, 61, true},
        {"removed in another process", [&] { tool.remove(path(4)); }, 4, false},
        {"added in another process", [&] { tool.add(path(62)); }, 62, true},
        {"renamed in another process", [&] { tool.noteRenamed(path(5), path(63)); }, 63, true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        const quint64 builds = app.indexBuilds();
        step.change();
        EXPECT_EQ(app.isBookmarked(path(step.file)), step.bookmarked);
        // File 0 is never touched, so it must stay bookmarked. As the second question after the
        // change, it also has to be answered from the index the first one built.
        EXPECT_EQ(app.isBookmarked(path(0)), true);
        EXPECT_EQ(app.indexBuilds(), builds + 1) << "made again once per change";
    }
    // The rename step asked only about the new path; the old one must be gone as well.
    EXPECT_FALSE(app.isBookmarked(path(5)));
}
