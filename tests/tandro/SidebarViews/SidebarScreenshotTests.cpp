// Pictures of the sidebar and the folder listing over a real repository, in
// light and dark, for looking at: set TANDRO_SIDEBAR_SHOTS to a folder.
#include "tests/tandro/Sidebar/SidebarFakes.h"

#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/Git/GitCommandFileIndex.h"
#include "tandro/Git/GitComparisonBaseResolver.h"
#include "tandro/Git/GitRepository.h"
#include "tandro/Git/GitStatusReader.h"
#include "tandro/Sidebar/SidebarNavigator.h"
#include "tandro/SidebarViews/FileListView.h"
#include "tandro/SidebarViews/FolderListingView.h"
#include "tandro/SidebarViews/SidebarHeaderView.h"
#include "tests/support/TestSupport.h"
#include "tests/tandro/Windows/WindowShots.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QSplitter>
#include <QStyleFactory>

#include <gtest/gtest.h>

using namespace tandro;
using namespace tandro::test;

namespace {

// Stands in for a window: drives the navigator as the windows will.
class ShotWindow final : public QWidget, public SidebarNavigatorHost, public FileListViewHost {
public:
    std::optional<QString> currentFileURL() const override { return file; }
    std::optional<PreviewTarget> presentedTarget() const override { return PreviewTarget::file(); }
    // Always succeeds, and calls `done` before returning, so the navigator never waits for a load
    // here.
    void performFileSwitch(const QString &path, std::function<void(FileSwitchOutcome)> done) override
    {
        file = path;
        done(FileSwitchOutcome::switched);
    }
    void historyStateDidChange() override {}
    void gitContextDidChange() override {}
    GitComparisonTarget comparisonTarget() const override { return GitComparisonTarget::head; }
    void fileListDidSelectFile(const QString &path) override { file = path; }
    void fileListDidSelectFolder(const QString &) override {}
    void fileListDidRequestNavigation(const QString &folder) override
    {
        navigator->navigateToFolder(folder, [](const QString &) {});
    }
    void fileListDidRequestOpenElsewhere(const QString &, OpenDisposition) override {}
    void fileListDidRequestExpand(const FileListEntry &entry) override { navigator->tree().expand(entry); }
    void fileListDidRequestCollapse(const FileListEntry &entry) override { navigator->tree().collapse(entry); }
    void fileListDidRequestDisplayChange(const SidebarDisplayChange &change) override
    {
        // A layout switch goes through its own transition object; the other display changes are
        // applied by the listing coordinator.
        if (change.kind == SidebarDisplayChange::Kind::toggleLayoutMode)
            navigator->layoutTransition().toggleLayoutMode();
        else
            navigator->listing().applyDisplayChange(change);
    }
    void fileListDidRequestComparisonTarget(GitComparisonTarget) override {}

    std::optional<QString> file;
    // Set after the navigator is built, as the navigator itself needs the window first. The
    // handlers above use it unchecked, so no request may reach them before that.
    SidebarNavigator *navigator = nullptr;
};

void write(const QString &path, const QByteArray &text = "text\n")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
}

// The pictures of one repository; one in SHA-256 only the list, with the
// note under the chip, its file names starting "sha256-".
void takePictures(bool sha256)
{
    const QString out = qEnvironmentVariable("TANDRO_SIDEBAR_SHOTS");
    // The skip, like the ASSERTs below, returns from this function alone and needs it to return
    // void. It comes before the repository is made, so an ordinary test run costs nothing.
    if (out.isEmpty())
        GTEST_SKIP() << "set TANDRO_SIDEBAR_SHOTS to a folder to take the pictures";
    QDir().mkpath(out);
    // Keeps the machine's system-wide git settings from changing the result. The variable stays
    // set for the rest of the process.
    qputenv("GIT_CONFIG_NOSYSTEM", "1");
    QTemporaryDir dir;
    // A named folder inside the temporary one, so the pictures show the same name on each run.
    const QString repo = pathKey(dir.path()) + "/tandro-notes";
    for (const char *file : {"README.md", "CHANGELOG.md", "docs/architecture.md", "docs/guide/installing.md",
                             "docs/guide/a-rather-long-file-name-that-needs-shortening-in-the-middle.md",
                             "src/main.cpp", "src/sidebar/model.cpp", "src/sidebar/model.h", "data/table.csv",
                             "diagram.mmd", "logo.svg", "notes.txt", ".gitignore", "CMakeLists.txt", "todo.txt"})
        write(repo + "/" + file);
    // The identity is passed with each command, so the commit works on a machine where git has no
    // user set up.
    const auto git = [&](QStringList arguments) {
        runCommand("git", QStringList{"-C", repo, "-c", "user.name=Shots", "-c", "user.email=shots@example.invalid"} +
                              arguments);
    };
    git(QStringList{"init", "-q", "-b", "main"} + (sha256 ? QStringList{"--object-format=sha256"} : QStringList()));
    git({"add", "-A"});
    git({"commit", "-q", "-m", "files"});
    // After the commit the working tree gets one of each state: README.md and installing.md are
    // modified, view.cpp is new and staged, idea.md is untracked and notes.txt is deleted but not
    // staged.
    write(repo + "/README.md", "changed\n");
    write(repo + "/docs/guide/installing.md", "changed\n");
    write(repo + "/src/sidebar/view.cpp");
    write(repo + "/drafts/idea.md");
    QFile::remove(repo + "/notes.txt");
    git({"add", "src/sidebar/view.cpp"});

    QApplication::setStyle(QStyleFactory::create("Fusion"));
    const QPalette light = QApplication::style()->standardPalette();
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? test::darkWindowPalette() : light);
        const auto fileReader = std::make_shared<const DefaultFileReader>();
        // The index, the store and the navigator are made anew for each palette, so the dark
        // pictures do not reuse what the light pass had read.
        auto index = std::make_shared<GitCommandFileIndex>(std::make_shared<const GitRepository>(fileReader));
        GitStatusStore store(
            std::make_shared<const GitStatusReader>(std::make_shared<const GitRepository>(fileReader),
                                                    std::make_shared<const GitComparisonBaseResolver>(), fileReader),
            [index](const QString &directory) { return index->repositoryRootForDirectory(directory); });
        auto defaults = UserDefaults::makeInMemory();
        SidebarDisplayDefaults display(*defaults);
        ShotWindow window;
        window.file = repo + "/README.md";
        // The git reader gets a bare pointer to the store. The store is declared earlier in the
        // loop body, so it is destroyed after the navigator that reads through it.
        SidebarNavigator navigator(repo, {}, window.file, pathKey(dir.path()), display, SidebarDisplayOverrides{},
                                   {{}, {}, std::make_shared<SidebarGitReader>(index, &store), {}});
        window.navigator = &navigator;
        navigator.attach(WeakInterface<SidebarNavigatorHost>(&window), std::nullopt, {});
        auto *layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *splitter = new QSplitter(&window);
        auto *sidebar = new FileListView(&navigator.fileListModel(), WeakInterface<FileListViewHost>(&window),
                                         pathKey(dir.path()), splitter);
        auto *listing = new FolderListingView(splitter);
        // The sidebar shows the repository's root while the listing shows docs, so the first
        // pictures have two different folders side by side.
        listing->bindSidebar(&navigator.fileListModel(), repo + "/docs");
        splitter->addWidget(sidebar);
        splitter->addWidget(listing);
        splitter->setSizes({280, 620});
        layout->addWidget(splitter);
        window.resize(900, 460);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        navigator.listing().refreshFileList();
        // A fixed wait for listers, git and repaints on other threads or timers; the drain then
        // runs what they posted.
        const auto settle = [&] {
            QTest::qWait(400);
            drainMainLoop();
        };
        // Status comes from real git commands, hence the long limit. Without this wait the first
        // picture could lack its badges.
        ASSERT_TRUE(QTest::qWaitFor([&] { return navigator.fileListModel().gitStatus().has_value(); }, 20000));
        settle();
        const QString mode = dark ? "dark" : "light";
        window.grab().save(out + (sha256 ? "/sha256-list-" : "/list-") + mode + ".png");
        if (sha256) {
            // Ends the background work before this round's objects go. The other pictures are left
            // out, but the loop still comes round for the dark palette.
            navigator.cancelPendingWork();
            continue;
        }

        window.fileListDidRequestDisplayChange(SidebarDisplayChange::toggleLayoutMode());
        settle();
        for (const char *folder : {"docs", "docs/guide", "src"})
            navigator.tree().expand(FileListEntry::make(repo + "/" + folder, FileListEntry::Kind::folder));
        settle();
        navigator.fileListModel().setSelection(repo + "/docs/guide/installing.md");
        settle();
        window.grab().save(out + "/tree-" + mode + ".png");
        // The listing of the sidebar's own folder: its rows come from the
        // tree, and each file its own kind.
        listing->bindSidebar(&navigator.fileListModel(), repo);
        settle();
        window.grab().save(out + "/tree-listing-" + mode + ".png");
        listing->bindSidebar(&navigator.fileListModel(), repo + "/docs");

        window.fileListDidRequestDisplayChange(SidebarDisplayChange::toggleChangedFilesOnly());
        // The open folders hold 16 entries that are not hidden: 10 at the top and 2 each in docs,
        // docs/guide and src. Falling below 12 therefore shows that the filter has taken effect,
        // where a plain wait might photograph the old rows.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return navigator.fileListModel().listSnapshot().visible().size() < 12; }, 10000));
        settle();
        window.grab().save(out + "/changed-" + mode + ".png");

        // Opens the filter field; no file in the repository has "zebra" in its name, so the list
        // is empty under both filters.
        sidebar->header()->toggleFilter();
        navigator.fileListModel().transient().setFilterText("zebra");
        settle();
        window.grab().save(out + "/no-matches-" + mode + ".png");

        // A name only a file inside a collapsed folder has.
        window.fileListDidRequestDisplayChange(SidebarDisplayChange::toggleChangedFilesOnly());
        // Clears the text but leaves the field open, so the next filter text needs no second
        // toggle.
        navigator.fileListModel().transient().setFilterText(QString());
        settle();
        // With docs closed, installing.md is no longer a row. Filtering for it then empties the
        // list, though the file is on disk.
        for (const char *folder : {"docs/guide", "docs", "src"})
            navigator.tree().collapse(FileListEntry::make(repo + "/" + folder, FileListEntry::Kind::folder));
        settle();
        navigator.fileListModel().transient().setFilterText("installing");
        settle();
        window.grab().save(out + "/filter-collapsed-" + mode + ".png");
        navigator.cancelPendingWork();
    }
}

} // namespace

// Writes six pictures for each palette, twelve in all.
TEST(SidebarScreenshots, ListTreeFiltersAndFolderListing)
{
    takePictures(false);
}

// Writes two pictures, the list in light and in dark. The repository is created with git's sha256
// object format, which is what brings up the note.
TEST(SidebarScreenshots, Sha256RepositoryWithItsNote)
{
    takePictures(true);
}
