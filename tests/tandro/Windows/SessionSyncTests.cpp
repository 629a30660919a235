// What the windows write into the session as they live: the open files as
// windows open, switch files and close, the active file, renames followed
// through the session, the recent documents and bookmarks; slide windows
// take no part.
#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/App/AppStores.h"
#include "tandro/App/ViewerWindowManagerFactory.h"
#include "tandro/Windows/TabGroupWindow.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerWindowController.h"
#include "tandro/Windows/ViewerWindowManager.h"
#include "tests/support/InMemoryServices.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tandro;

namespace {

// The base class supplies the stores and git services the manager is built from. Bases are
// constructed before members and destroyed after them, so those services outlast the manager.
class SessionSyncTest : public ::testing::Test, protected test::InMemoryServices {
protected:
    SessionSyncTest() { manager = makeViewerWindowManager(stores, git); }
    ~SessionSyncTest() override
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (qobject_cast<TabGroupWindow *>(top))
                delete top;
        }
        manager.reset();
        // Deferred deletions are sent by hand because processEvents() leaves them pending when no
        // event loop is running.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    QString write(const QString &name)
    {
        // The tests compare stored paths as plain strings. The canonical form keeps a symbolic
        // link in the temporary folder's path from making two spellings of one file.
        const QString path = QDir(dir.path()).canonicalPath() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# " + name.toUtf8() + "\n");
        return path;
    }
    // Defaults to newWindow so that opening one path twice gives two controllers instead of
    // reusing the first.
    ViewerWindowController *open(const QString &path, OpenDisposition disposition = OpenDisposition::newWindow)
    {
        return static_cast<ViewerWindowController *>(manager->openViewer(path, {}, disposition));
    }

    QTemporaryDir dir;
    std::unique_ptr<ViewerWindowManager> manager;
};

} // namespace

TEST_F(SessionSyncTest, AFileLeavesTheSessionWhenNoWindowShowsItAnyMore)
{
    const QString a = write("a.md");
    const QString b = write("b.md");
    ViewerWindowController *first = open(a);
    ViewerWindowController *second = open(a);
    ViewerWindowController *third = open(b);
    // Two windows show a, yet it is listed once. Open files stand in the order they were first
    // opened, recent documents newest first.
    EXPECT_EQ(stores.sessionStore.openFilePaths(), (QStringList{a, b}));
    EXPECT_EQ(stores.recentDocumentsStore.recentPaths(), (QStringList{b, a}));

    // Switching away from a file another window still shows keeps it.
    first->switchFile(b);
    // The switch need not be complete when switchFile() returns, so the session is read only once
    // the controller reports b.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->currentFilePath() == b; }, 5000));
    EXPECT_EQ(stores.sessionStore.openFilePaths(), (QStringList{a, b}));
    // The second window was the last one showing a; the first and third both show b now.
    second->documentWindow()->closeWindow();
    EXPECT_EQ(stores.sessionStore.openFilePaths(), QStringList{b});

    // Closing one of two windows of b keeps it; the second removes it.
    third->documentWindow()->closeWindow();
    EXPECT_EQ(stores.sessionStore.openFilePaths(), QStringList{b});
    first->documentWindow()->closeWindow();
    EXPECT_EQ(stores.sessionStore.openFilePaths(), QStringList{});
}

TEST_F(SessionSyncTest, TheWindowThatBecomesKeyMakesItsFileTheActiveOne)
{
    const QString a = write("a.md");
    const QString b = write("b.md");
    ViewerWindowController *first = open(a);
    open(b);
    // Opening b came last, so the first window has to be brought forward again. Activation arrives
    // through the event loop, hence the wait.
    first->documentWindow()->showWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stores.sessionStore.activeFilePath() == a; }, 5000));
}

TEST_F(SessionSyncTest, ARenameIsFollowedThroughTheSessionTheRecentDocumentsAndBookmarks)
{
    const QString a = write("a.md");
    const QString other = write("other.md");
    stores.bookmarkStore.add(a);
    ViewerWindowController *window = open(a);
    open(other);
    window->documentWindow()->showWindow();
    // The active file must be a before the rename, or the later check could not tell a followed
    // active path from one that was never a.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stores.sessionStore.activeFilePath() == a; }, 5000));
    ASSERT_EQ(stores.recentDocumentsStore.recentPaths(), (QStringList{other, a}));
    // Written straight into the store so that its order is known beforehand: the rename has to
    // turn {a, other} into {renamed, other}, with a's place kept.
    stores.sessionStore.saveLayout(SessionLayout{{SessionTabGroup{{a, other}, a, {}}}});

    const QString renamed = QDir(dir.path()).canonicalPath() + "/renamed.md";
    ASSERT_TRUE(QFile::rename(a, renamed));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->currentFilePath() == renamed; }, 10000));
    // Unlike the saved layout, the open files do not keep the place: {a, other} becomes {other,
    // renamed}, with the new path at the end.
    EXPECT_EQ(stores.sessionStore.openFilePaths(), (QStringList{other, renamed}));
    EXPECT_EQ(stores.sessionStore.activeFilePath(), renamed);
    EXPECT_EQ(stores.sessionStore.savedLayout()->groups.constFirst().paths, (QStringList{renamed, other}));
    EXPECT_EQ(stores.recentDocumentsStore.recentPaths(), (QStringList{renamed, other}))
        << "renamed in place, then to the front as the window's new file";
    EXPECT_TRUE(stores.bookmarkStore.isBookmarked(renamed));
    EXPECT_EQ(manager->viewerWindow(pathKey(renamed)), window->documentWindow());
}

TEST_F(SessionSyncTest, SlideWindowsTakeNoPartInTheSession)
{
    const QString slides = write("slides.md");
    ViewerWindowController *slide = open(slides, OpenDisposition::slideWindow);
    EXPECT_EQ(stores.sessionStore.openFilePaths(), QStringList{});
    EXPECT_EQ(stores.recentDocumentsStore.recentPaths(), QStringList{});
    slide->documentWindow()->showWindow();
    // Something that must not happen offers no condition to wait for, so a short fixed wait gives
    // the activation time to arrive before the active file is checked.
    QTest::qWait(50);
    EXPECT_EQ(stores.sessionStore.activeFilePath(), std::nullopt);
    EXPECT_EQ(manager->viewerWindow(slides), nullptr);
}
