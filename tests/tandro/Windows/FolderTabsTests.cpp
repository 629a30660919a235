// Real windows listing folders: folder tabs on the open road, a viewer
// window listing a folder over its document, and a window following its
// renamed file. TANDRO_WINDOWS_SHOTS=<folder> saves screenshots of a folder
// tab for a person to look at.
#include "TandroKit/Bookmarks/BookmarkStore.h"
#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "TandroKit/Page/FindOptionsPreference.h"
#include "tandro/App/ViewerWindowManagerFactory.h"
#include "tandro/Document/ViewerContentView.h"
#include "tandro/Git/GitCommandFileIndex.h"
#include "tandro/Git/GitComparisonBaseResolver.h"
#include "tandro/Git/GitDiffLoader.h"
#include "tandro/Git/GitRepository.h"
#include "tandro/Session/SessionStore.h"
#include "tandro/Sidebar/SidebarListingCoordinator.h"
#include "tandro/SidebarViews/FileListView.h"
#include "tandro/SidebarViews/FolderListingView.h"
#include "tandro/Viewer/DiffDisplayPreference.h"
#include "tandro/Viewer/HeadingJumpLevelDefaults.h"
#include "tandro/Viewer/ZoomStore.h"
#include "tandro/Windows/BlankTabWindowController.h"
#include "tandro/Windows/TabGroupWindow.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerSplitView.h"
#include "tandro/Windows/ViewerWindowController.h"
#include "tandro/Windows/ViewerWindowManager.h"
#include "tandro/Windows/ViewerWindowSessionSync.h"
#include "tests/support/InMemoryServices.h"
#include "tests/tandro/Windows/WindowShots.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPalette>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tandro;

namespace {

QStringList names(const FolderListingView &listing)
{
    QStringList result;
    for (const FileListEntry &entry : listing.displayedEntries().value_or(std::vector<FileListEntry>{}))
        result.append(entry.name());
    return result;
}

// The listing a viewer window shows now. The window makes a new one each
// time it presents another folder, so a test asks for it again rather than
// holding on to one it may have deleted.
FolderListingView *shownListing(ViewerWindowController &controller)
{
    return qobject_cast<FolderListingView *>(controller.documentArea().contentView().folderListing());
}

QStringList shownNames(ViewerWindowController &controller)
{
    FolderListingView *listing = shownListing(controller);
    return listing ? names(*listing) : QStringList();
}

std::string presented(ViewerWindowController &controller)
{
    return "presented folder: " + controller.presentedFolder().value_or(QStringLiteral("none")).toStdString() +
           ", rows: " + shownNames(controller).join(QLatin1Char(',')).toStdString();
}

// Opens the listing's row named `name` with Return, as the keyboard does.
void activate(FolderListingView &listing, const QString &name)
{
    const int row = int(names(listing).indexOf(name));
    ASSERT_GE(row, 0) << name.toStdString();
    QTreeView *table = listing.table();
    table->setCurrentIndex(table->model()->index(row, 0));
    QTest::keyClick(table, Qt::Key_Return);
}

class FolderTabsTest : public ::testing::Test, protected test::InMemoryServices {
protected:
    FolderTabsTest()
    {
        manager = makeViewerWindowManager(stores, git);
        root = QFileInfo(dir.path()).canonicalFilePath();
    }
    ~FolderTabsTest() override
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (qobject_cast<TabGroupWindow *>(top))
                delete top;
        }
        manager.reset();
    }
    QString write(const QString &name, const QByteArray &text = "# Title\n\nText.\n")
    {
        const QString path = root + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    // Under the home folder: the sidebar navigates only there.
    QTemporaryDir dir{QDir::homePath() + QStringLiteral("/.tandro-test-XXXXXX")};
    QString root;
    std::unique_ptr<ViewerWindowManager> manager;
};

TEST_F(FolderTabsTest, AFolderTabListsItsFolderMovesIntoSubfoldersAndGivesWayToAPickedFile)
{
    write("docs/guide.md");
    write("docs/notes.txt", "plain\n");
    const QString deep = write("docs/sub/deep.md");
    const QString docs = root + QStringLiteral("/docs");
    auto *tab = dynamic_cast<BlankTabWindowController *>(manager->openFolder(docs, {}, OpenDisposition::currentTab));
    ASSERT_TRUE(tab);
    ASSERT_TRUE(tab->folderListing());
    FolderListingView &listing = *tab->folderListing();
    ViewerDocumentWindow *window = tab->documentWindow();
    EXPECT_EQ(window->windowTitle(), "docs");
    EXPECT_EQ(window->windowFilePath(), docs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listing.displayedEntries().has_value(); }, 5000));
    EXPECT_EQ(names(listing), (QStringList{"sub", "guide.md", "notes.txt"}));
    TabGroupWindow *group = TabGroupWindow::groupOf(window);
    ASSERT_TRUE(group);
    group->resize(900, 560);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(group));
    EXPECT_EQ(group->windowTitle(), "docs");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !listing.metadata().isEmpty(); }, 5000));
    test::shootWindowLightAndDark(*group, "folder-tab");

    // The same folder again comes back to this tab.
    EXPECT_EQ(manager->openFolder(docs + QStringLiteral("/"), {}, OpenDisposition::currentTab), tab);

    // A folder row moves the tab into the folder.
    activate(listing, QStringLiteral("sub"));
    EXPECT_EQ(window->windowTitle(), "sub");
    EXPECT_EQ(tab->presentedFolder(), docs + QStringLiteral("/sub"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return names(listing) == QStringList{"deep.md"}; }, 5000));

    // A file row: on the next turn the file's window takes the tab's place.
    QPointer<ViewerDocumentWindow> folderWindow = window;
    activate(listing, QStringLiteral("deep.md"));
    EXPECT_EQ(group->count(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->hasReusableWindow(deep); }, 5000));
    ASSERT_EQ(group->count(), 1);
    EXPECT_EQ(group->selectedWindow()->windowTitle(), "deep.md");
    EXPECT_TRUE(manager->blankTabs().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !folderWindow; }, 2000));
}

TEST_F(FolderTabsTest, AViewerWindowListsAFolderOverItsDocumentAndAFilePickedThereBringsADocumentBack)
{
    const QString a = write("a.md");
    const QString b = write("b.md");
    write("sub/c.md");
    auto *controller = static_cast<ViewerWindowController *>(manager->openViewer(a, {}, OpenDisposition::currentTab));
    ViewerDocumentWindow *window = controller->documentWindow();

    controller->navigateToFolder(root);
    EXPECT_EQ(controller->presentedFolder(), root);
    EXPECT_EQ(window->windowTitle(), QFileInfo(root).fileName());
    EXPECT_EQ(window->windowFilePath(), root);
    ASSERT_TRUE(shownListing(*controller));
    // The sidebar's list takes the keyboard focus when a listing appears; that
    // alone must not pick its first row (the folder "sub") and move on.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return shownNames(*controller) == QStringList{"sub", "a.md", "b.md"};
        },
        5000))
        << presented(*controller);
    // The document stays the window's: the registry does not move.
    EXPECT_TRUE(manager->hasReusableWindow(a));

    // Back to the file already shown: the document returns as it was.
    controller->switchFile(a);
    EXPECT_FALSE(controller->presentedFolder());
    EXPECT_EQ(window->windowTitle(), "a.md");
    EXPECT_EQ(window->windowFilePath(), a);

    // A subfolder, then a file picked in its listing.
    controller->navigateToFolder(root);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownNames(*controller).size() == 3; }, 5000)) << presented(*controller);
    EXPECT_EQ(controller->presentedFolder(), root);
    activate(*shownListing(*controller), QStringLiteral("sub"));
    EXPECT_EQ(controller->presentedFolder(), root + QStringLiteral("/sub"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownNames(*controller) == QStringList{"c.md"}; }, 5000))
        << presented(*controller);
    // The file's path is looked up off the main thread before it is shown.
    activate(*shownListing(*controller), QStringLiteral("c.md"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->windowTitle() == "c.md"; }, 5000)) << presented(*controller);
    EXPECT_FALSE(controller->presentedFolder());
    EXPECT_TRUE(manager->hasReusableWindow(root + QStringLiteral("/sub/c.md")));
    EXPECT_FALSE(manager->hasReusableWindow(a));
    EXPECT_FALSE(manager->hasReusableWindow(b));
}

// A document a folder listing covers comes back as that folder tab only; the
// session's open files must say the same, or a later start gives the file a
// window of its own that nobody had open.
TEST_F(FolderTabsTest, TheSessionsOpenFilesFollowWhatTheWindowsShow)
{
    const QString a = write("a.md");
    const QString b = write("b.md");
    auto *controller = static_cast<ViewerWindowController *>(manager->openViewer(a, {}, OpenDisposition::currentTab));
    ASSERT_TRUE(manager->openViewer(b, {}, OpenDisposition::newWindow));
    SessionStore &session = stores.sessionStore;
    EXPECT_EQ(session.openFilePaths(), (QStringList{a, b}));

    controller->navigateToFolder(root);
    ASSERT_EQ(controller->presentedFolder(), root);
    manager->sessionSync().saveSession();
    EXPECT_EQ(session.openFilePaths(), QStringList{b});
    const std::optional<SessionLayout> layout = session.savedLayout();
    ASSERT_TRUE(layout);
    QList<SessionFolderTab> folders;
    for (const SessionTabGroup &group : layout->groups)
        folders += group.folders;
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(folders[0].document, a);

    // Back to the document: it is shown, and listed, again.
    controller->switchFile(a);
    ASSERT_FALSE(controller->presentedFolder());
    manager->sessionSync().saveSession();
    EXPECT_EQ(session.openFilePaths(), (QStringList{b, a}));
}

TEST_F(FolderTabsTest, AWindowFollowsItsFileMovedOnDiskAndALaterOpenOfTheNewPathReusesIt)
{
    const QString before = write("notes.md");
    auto *controller =
        static_cast<ViewerWindowController *>(manager->openViewer(before, {}, OpenDisposition::currentTab));
    ViewerDocumentWindow *window = controller->documentWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->documentArea().store().contentState().contentRevision() > 0; },
                                10000));

    // Moved into another folder under another name.
    ASSERT_TRUE(QDir(root).mkdir(QStringLiteral("moved")));
    const QString after = root + QStringLiteral("/moved/renamed.md");
    ASSERT_TRUE(QFile::rename(before, after));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->windowFilePath() == after; }, 5000));
    EXPECT_EQ(window->windowTitle(), "renamed.md");
    EXPECT_TRUE(manager->hasReusableWindow(after));
    EXPECT_FALSE(manager->hasReusableWindow(before));
    EXPECT_EQ(manager->openViewer(after, {}, OpenDisposition::currentTab), controller);

    // A new file at the old path gets a window of its own.
    write("notes.md");
    ManagedViewerWindow *fresh = manager->openViewer(before, {}, OpenDisposition::currentTab);
    EXPECT_NE(fresh, controller);

    // Moved within its folder, keeping the folder: the title follows too.
    const QString again = root + QStringLiteral("/moved/final.md");
    ASSERT_TRUE(QFile::rename(after, again));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->windowFilePath() == again; }, 5000));
    EXPECT_EQ(window->windowTitle(), "final.md");
    EXPECT_EQ(manager->openViewer(again, {}, OpenDisposition::currentTab), controller);
    EXPECT_FALSE(manager->hasReusableWindow(after));
}

TEST_F(FolderTabsTest, ANewTabBesideAWindowBrowsesItsSidebarAndAFileClickedThereTakesTheTabsPlace)
{
    const QString a = write("a.md");
    const QString b = write("b.md");
    const QString c = write("c.md");
    write("sub/d.md");
    CLIOpenOptions shown;
    shown.showSidebar = true;
    auto *first = static_cast<ViewerWindowController *>(manager->openViewer(a, shown, OpenDisposition::currentTab));
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->sidebar().model().hasLoadedEntries(); }, 5000));
    TabGroupWindow *group = TabGroupWindow::groupOf(first->documentWindow());
    ASSERT_TRUE(group);
    group->resize(900, 560);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(group));

    // The plus button: an empty tab at the end whose sidebar shows the
    // window's folder and rows at once, open as the window's was.
    first->documentWindow()->newWindowForTab();
    ASSERT_EQ(manager->blankTabs().size(), 1);
    auto *blank = dynamic_cast<BlankTabWindowController *>(manager->blankTabs().constFirst());
    ASSERT_TRUE(blank && blank->sidebar() && blank->splitView());
    FileListModel &model = blank->sidebar()->fileListModel();
    EXPECT_TRUE(model.hasLoadedEntries());
    EXPECT_EQ(pathKey(model.currentDirectory()), pathKey(root));
    EXPECT_FALSE(blank->splitView()->resolvedSidebarCollapsed());
    EXPECT_EQ(group->selectedWindow(), blank->documentWindow());
    EXPECT_EQ(blank->documentWindow()->windowTitle(), "New Tab");
    // Another tab after it, so the pick has a place to keep.
    ASSERT_TRUE(manager->openViewer(c, {}, OpenDisposition::newTab, first->documentWindow()));
    ASSERT_EQ(group->count(), 3);
    group->selectWindow(blank->documentWindow());
    test::shootWindowLightAndDark(*group, "blank-tab-with-sidebar");

    // A click on b.md in the tab's sidebar.
    SidebarListWidget *list = blank->sidebarView()->list();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible() && list->model()->rowCount() >= 4; }, 5000));
    int row = -1;
    for (int i = 0; i < list->model()->rowCount(); ++i) {
        if (list->model()->index(i, 0).data().toString() == "b.md")
            row = i;
    }
    ASSERT_GE(row, 0);
    QPointer<ViewerDocumentWindow> blankWindow = blank->documentWindow();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->hasReusableWindow(b); }, 5000));
    QStringList titles;
    for (const ViewerDocumentWindow *window : group->windows())
        titles.append(window->windowTitle());
    EXPECT_EQ(titles, (QStringList{"a.md", "b.md", "c.md"}));
    EXPECT_EQ(group->selectedWindow()->windowTitle(), "b.md");
    EXPECT_TRUE(manager->blankTabs().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !blankWindow; }, 2000));
    // The window's sidebar stands where the tab's did, open.
    auto *picked = static_cast<ViewerWindowController *>(group->selectedWindow()->controller());
    EXPECT_EQ(pathKey(picked->sidebar().model().currentDirectory()), pathKey(root));
    EXPECT_FALSE(picked->splitView().resolvedSidebarCollapsed());
}

TEST_F(FolderTabsTest, AFolderTabTakesALaterRequestsSidebarOrderAndHiddenFilesWithoutStoringThem)
{
    write("docs/b.md");
    write("docs/a/inner.md");
    write("docs/.hidden", "x\n");
    const QString docs = root + QStringLiteral("/docs");
    auto *tab = dynamic_cast<BlankTabWindowController *>(manager->openFolder(docs, {}, OpenDisposition::currentTab));
    ASSERT_TRUE(tab && tab->sidebar() && tab->splitView());
    FileListModel &model = tab->sidebar()->fileListModel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.hasLoadedEntries(); }, 5000));
    EXPECT_FALSE(tab->splitView()->resolvedSidebarCollapsed());
    const auto rows = [&] {
        QStringList result;
        for (const FileListEntry &entry : model.entries())
            result.append(entry.name());
        return result;
    };
    EXPECT_EQ(rows(), (QStringList{"a", "b.md"}));

    CLIOpenOptions options;
    options.showSidebar = false;
    options.sortOrder = CLISortOrderOption::alphabetical;
    options.showHiddenFiles = true;
    EXPECT_EQ(manager->openFolder(docs, options, OpenDisposition::currentTab), tab);
    EXPECT_TRUE(tab->splitView()->resolvedSidebarCollapsed());
    EXPECT_EQ(model.display().settings().sortOrder, SortOrder::alphabetical);
    EXPECT_TRUE(model.display().settings().showHiddenFiles);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows().contains(".hidden"); }, 5000));
    // The listing on the right lists the same way.
    ASSERT_TRUE(tab->folderListing());
    EXPECT_TRUE(tab->folderListing()->inputs().showHiddenFiles);
    EXPECT_EQ(tab->folderListing()->inputs().sortOrder, SortOrder::alphabetical);
    // Nothing stored: the next folder tab lists as before.
    auto *other = dynamic_cast<BlankTabWindowController *>(manager->openFolder(root, {}, OpenDisposition::newWindow));
    ASSERT_TRUE(other && other->sidebar());
    EXPECT_FALSE(other->sidebar()->fileListModel().display().settings().showHiddenFiles);
    EXPECT_EQ(other->sidebar()->fileListModel().display().settings().sortOrder, SortOrder::foldersFirst);
}

TEST_F(FolderTabsTest, AFolderTabListsAgainOnlyForAChangeAndTakesANewComparisonTarget)
{
    write("docs/b.md");
    const QString docs = root + QStringLiteral("/docs");
    auto *tab = dynamic_cast<BlankTabWindowController *>(manager->openFolder(docs, {}, OpenDisposition::currentTab));
    ASSERT_TRUE(tab && tab->sidebar());
    const SidebarListingCoordinator &listing = tab->sidebar()->listing();
    struct Case {
        const char *name;
        std::optional<bool> showHiddenFiles;
        std::optional<CLIComparisonTargetOption> comparisonTarget;
        GitComparisonTarget target;
        bool listedAgain;
    };
    // In turn on the same tab.
    const Case cases[] = {
        {"hidden files as they are", false, {}, GitComparisonTarget::parentBranch, false},
        {"the comparison target it has",
         {},
         CLIComparisonTargetOption::parentBranch,
         GitComparisonTarget::parentBranch,
         false},
        {"another comparison target", {}, CLIComparisonTargetOption::head, GitComparisonTarget::head, false},
        {"hidden files changed", true, {}, GitComparisonTarget::head, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 generation = listing.generation();
        CLIOpenOptions options;
        options.showHiddenFiles = c.showHiddenFiles;
        options.comparisonTarget = c.comparisonTarget;
        EXPECT_EQ(manager->openFolder(docs, options, OpenDisposition::currentTab), tab);
        EXPECT_EQ(tab->comparisonTarget(), c.target);
        EXPECT_EQ(listing.generation() != generation, c.listedAgain);
    }
}

TEST_F(FolderTabsTest, AViewerWindowWhoseListedFolderWasDeletedShowsItsDocumentWhenItComesForward)
{
    const QString a = write("a.md");
    write("gone/x.md");
    auto *controller = static_cast<ViewerWindowController *>(manager->openViewer(a, {}, OpenDisposition::currentTab));
    controller->presentFolder(root + QStringLiteral("/gone"));
    ASSERT_TRUE(controller->presentedFolder());
    ASSERT_TRUE(QDir(root + QStringLiteral("/gone")).removeRecursively());
    controller->windowDidBecomeKey();
    EXPECT_FALSE(controller->presentedFolder());
    EXPECT_EQ(controller->documentWindow()->windowTitle(), "a.md");
    EXPECT_EQ(controller->documentWindow()->windowFilePath(), a);
}

} // namespace
