// The document opener: the command line's files in order, folders as folder
// tabs, drops and the open dialog over a blank tab, opens aimed at one blank
// tab one after another, and a missing file among others.
#include "TandroKit/Foundation/Strings.h"
#include "tandro/App/MainWindow.h"
#include "tandro/Windows/BlankTabWindowController.h"
#include "tandro/Windows/ViewerWindowControlling.h"
#include "tests/support/HeldPaths.h"
#include "tests/tandro/App/AppFixture.h"
#include "tests/tandro/Windows/WindowDrops.h"

#include <QFileDialog>
#include <QRegularExpression>
#include <QUrl>

using namespace tandro;

namespace {

class DocumentOpenerTest : public test::AppFixture {
protected:
    // The open dialog the opener shows, once it is up.
    QFileDialog *openDialog()
    {
        QFileDialog *dialog = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                dialog = qobject_cast<QFileDialog *>(opener().openPanel());
                return dialog && dialog->isVisible();
            },
            5000);
        return dialog;
    }

    // Opens `hung` (on a file system held still) and a file beside it the
    // way `open` does: the main loop goes on while the path is held, the
    // other file opens, the main thread never asks about the held path, and
    // once the bound has passed the user is told it was not opened.
    void expectAHeldPathHoldsNothingUp(const std::function<void(const QString &hung, const QString &a)> &open)
    {
        const QString a = write("a.md");
        const QString hung = write("mount/hung.md");
        test::HeldPaths held({QFileInfo(hung).absolutePath()});
        test::AlertDismisser dismisser;
        int turns = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
        ticker.start(10);
        open(hung, a);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dismisser.alerts.isEmpty(); }, 7000))
            << "no word of the path that did not answer";
        EXPECT_TRUE(held.isHolding());
        EXPECT_GT(turns, 100) << "the main loop stood still while the path was held";
        EXPECT_EQ(dismisser.alerts, QStringList{hung});
        EXPECT_EQ(held.mainThreadLookups(), QStringList{});
        ASSERT_TRUE(QTest::qWaitFor([&] { return windows().viewerWindow(a); }, 5000));
        EXPECT_FALSE(windows().viewerWindow(hung));
        held.release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !held.isHolding(); }, 5000));
        QTest::qWait(50);
        EXPECT_FALSE(windows().viewerWindow(hung)) << "a late answer opens nothing";
    }

    ViewerWindowControlling *blankTabWindow()
    {
        ViewerWindowControlling *tab = windows().openBlankTab(nullptr);
        EXPECT_TRUE(tab && QTest::qWaitForWindowExposed(TabGroupWindow::groupOf(tab->documentWindow())));
        return tab;
    }
};

} // namespace

TEST_F(DocumentOpenerTest, TheCommandLinesFilesOpenInOrderEachInItsWindowAndTheLastTakesTheKeyboard)
{
    const QString a = write("a.md");
    const QString b = write("b.md");
    const QString c = write("c.md");
    test::AlertDismisser dismisser;
    opener().openPaths({a, dir.path() + "/gone.md", b, c}, {});
    ASSERT_TRUE(opened());
    EXPECT_EQ(dismisser.alerts, QStringList{dir.path() + "/gone.md"}) << "one alert; the others still open";
    QStringList order;
    for (ViewerWindowControlling *controller : windows().allControllers())
        order.append(*controller->currentFilePath());
    EXPECT_EQ(QSet<QString>(order.begin(), order.end()), (QSet<QString>{a, b, c}));
    EXPECT_EQ(tabWindows().size(), 3) << "current-tab requests: a window each";
    // The last one opened comes last, in front, with its document focused.
    ViewerDocumentWindow *front = windows().viewerWindow(c);
    ASSERT_TRUE(front);
    ASSERT_TRUE(QTest::qWaitFor([&] { return front->isAncestorOf(QApplication::focusWidget()); }, 5000));

    // With --new-window an open file gets a window of its own all the same.
    CLIOpenOptions newWindow;
    newWindow.opensInNewWindow = true;
    opener().openPaths({a}, newWindow);
    ASSERT_TRUE(opened());
    EXPECT_EQ(tabWindows().size(), 4);
}

TEST_F(DocumentOpenerTest, AFolderFromTheCommandLineIsListedInAFolderTabAndADroppedOneIsIgnored)
{
    write("notes/readme.md");
    const QString notes = QDir(dir.path()).canonicalPath() + "/notes";
    opener().openPaths({notes}, {});
    ASSERT_TRUE(opened());
    ASSERT_EQ(windows().blankTabs().size(), 1);
    auto *folderTab = dynamic_cast<ManagedBlankTab *>(windows().blankTabs().constFirst());
    ASSERT_TRUE(folderTab);
    EXPECT_EQ(folderTab->presentedFolder(), notes);

    const QString a = write("a.md");
    opener().openPaths({a}, {});
    ASSERT_TRUE(opened());
    ViewerDocumentWindow *window = windows().viewerWindow(a);
    ASSERT_TRUE(window);
    // A drag is judged by its names alone (asking the disk while it passes
    // over the window could hang): the folder is left out once looked up.
    test::dropOn(window, {QUrl::fromLocalFile(notes)});
    ASSERT_TRUE(opened());
    EXPECT_EQ(TabGroupWindow::groupOf(window)->count(), 1);
}

TEST_F(DocumentOpenerTest, TwoFilesDroppedOnABlankTabTakeItsPlaceAndTheFirstIsSelected)
{
    ViewerWindowControlling *blank = blankTabWindow();
    TabGroupWindow *group = TabGroupWindow::groupOf(blank->documentWindow());
    const QString a = write("a.md");
    const QString b = write("b.md");
    ASSERT_TRUE(test::dropOn(blank->documentWindow(), {QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)}));
    ASSERT_TRUE(opened());
    EXPECT_EQ(tabWindows(), (QList<QStringList>{{"a.md", "b.md"}}));
    EXPECT_EQ(group->selectedWindow(), windows().viewerWindow(a));
    EXPECT_TRUE(windows().blankTabs().isEmpty());

    // On a window of files: the dropped files go to the end of its tabs; one
    // already open in the group is reused and selected, the next follows it.
    const QString c = write("c.md");
    ASSERT_TRUE(test::dropOn(windows().viewerWindow(a), {QUrl::fromLocalFile(b), QUrl::fromLocalFile(c)}));
    ASSERT_TRUE(opened());
    EXPECT_EQ(tabWindows(), (QList<QStringList>{{"a.md", "b.md", "c.md"}}));
    EXPECT_EQ(group->selectedWindow(), windows().viewerWindow(b));
}

TEST_F(DocumentOpenerTest, ADropWhoseFirstFileIsOpenElsewhereLeavesTheRestNextToTheDropWindow)
{
    const QString x = write("x.md");
    opener().openPaths({x}, {});
    ASSERT_TRUE(opened());
    const QString a = write("a.md");
    const QString c = write("c.md");
    CLIOpenOptions newWindow;
    newWindow.opensInNewWindow = true;
    opener().openPaths({a}, newWindow);
    ASSERT_TRUE(opened());
    ViewerDocumentWindow *target = windows().viewerWindow(a);
    ASSERT_TRUE(test::dropOn(target, {QUrl::fromLocalFile(x), QUrl::fromLocalFile(c)}));
    ASSERT_TRUE(opened());
    // x is reused in its own window; c opens next to the window dropped on.
    EXPECT_EQ(TabGroupWindow::groupOf(windows().viewerWindow(c)), TabGroupWindow::groupOf(target));
    EXPECT_NE(TabGroupWindow::groupOf(windows().viewerWindow(x)), TabGroupWindow::groupOf(target));
}

TEST_F(DocumentOpenerTest, TwoQuickDropsOnOneBlankTabOpenOneAfterTheOtherInTheWindowThatReplacedIt)
{
    ViewerWindowControlling *blank = blankTabWindow();
    QPointer<ViewerDocumentWindow> tab = blank->documentWindow();
    const QString a = write("a.md");
    const QString b = write("b.md");
    // The second drop comes before the first has opened anything.
    ASSERT_TRUE(test::dropOn(tab, {QUrl::fromLocalFile(a)}));
    ASSERT_TRUE(test::dropOn(tab, {QUrl::fromLocalFile(b)}));
    ASSERT_TRUE(opened());
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows().viewerWindow(b); }, 5000));
    EXPECT_EQ(tabWindows(), (QList<QStringList>{{"a.md", "b.md"}}));
}

TEST_F(DocumentOpenerTest, TheOpenDialogStartsBesideTheMainWindowsFileAndOpensEveryFileChosen)
{
    const QString a = write("docs/a.md");
    const QString b = write("docs/b.md");
    const QString c = write("docs/c.md");
    opener().openPaths({a}, {});
    ASSERT_TRUE(opened());
    ASSERT_TRUE(QTest::qWaitFor([&] { return MainWindow::viewerWindow(); }, 5000));

    opener().presentOpenPanel();
    QFileDialog *dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->isModal()) << "a free-standing dialog";
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(dialog->windowTitle(), localized("open.windowTitle"));
    EXPECT_FALSE(dialog->windowTitle().isEmpty());
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QFileInfo(a).absolutePath());
    // The documents the viewer knows, chosen first, then every file.
    const QStringList filters = dialog->nameFilters();
    ASSERT_EQ(filters.size(), 2);
    // Shown by its name alone, the patterns left out of the list.
    EXPECT_TRUE(filters[0].startsWith(dialog->selectedNameFilter() + " ("))
        << dialog->selectedNameFilter().toStdString();
    EXPECT_TRUE(filters[1].endsWith(QStringLiteral("(*)"))) << filters[1].toStdString();
    const QString first = filters[0];
    const QStringList patterns =
        first.mid(first.indexOf('(') + 1).chopped(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const struct {
        const char *name;
        bool offered;
    } names[] = {
        {"notes.md", true},
        {"table.csv", true},
        {"diagram.mmd", true},
        {"page.html", true},
        {"paper.pdf", true},
        {"photo.png", true},
        {"main.cpp", true},
        {"Makefile", true},
        {"archive.zip", false},
        {"song.mp3", false},
        {"program.exe", false},
        // Any case, as the viewer itself reads names: the desktop's dialogs
        // match the patterns as written.
        {"README.MD", true},
        {"NOTES.Markdown", true},
        {"Table.CSV", true},
        {"MAKEFILE", true},
        {"makefile", true},
        {"ARCHIVE.ZIP", false},
    };
    for (const auto &n : names) {
        bool matched = false;
        for (const QString &pattern : patterns)
            matched = matched || QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern))
                                     .match(QString::fromLatin1(n.name))
                                     .hasMatch();
        EXPECT_EQ(matched, n.offered) << n.name;
    }
    emit dialog->filesSelected({b, c});
    dialog->close();
    ASSERT_TRUE(opened());
    EXPECT_TRUE(windows().viewerWindow(b) && windows().viewerWindow(c));
    EXPECT_EQ(tabWindows().size(), 3);
}

TEST_F(DocumentOpenerTest, OverABlankTabTheOpenDialogsFilesTakeItsPlace)
{
    ViewerWindowControlling *blank = blankTabWindow();
    blank->documentWindow()->showWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return MainWindow::blankTab(); }, 5000));
    // The Open button asks the application for its dialog.
    static_cast<BlankTabWindowController *>(blank)->showOpenPanel();
    QFileDialog *dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir::home().canonicalPath())
        << "no sidebar, no file: the home folder";
    const QString a = write("a.md");
    const QString b = write("b.md");
    emit dialog->filesSelected({a, b});
    dialog->close();
    ASSERT_TRUE(opened());
    EXPECT_EQ(tabWindows(), (QList<QStringList>{{"a.md", "b.md"}}));
}

TEST_F(DocumentOpenerTest, AMenuOpenOfAnOpenFileBringsItsWindowForwardAndLeavesTheBlankTab)
{
    const QString a = write("a.md");
    opener().openPaths({a}, {});
    ASSERT_TRUE(opened());
    ViewerWindowControlling *blank = blankTabWindow();
    blank->documentWindow()->showWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return MainWindow::blankTab(); }, 5000));

    delegate->openViewer(a);
    ASSERT_TRUE(opened());
    EXPECT_EQ(windows().blankTabs().size(), 1) << "the blank tab stays";
    EXPECT_EQ(tabWindows().size(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return MainWindow::documentWindow() == windows().viewerWindow(a); }, 5000));

    // A file not open yet takes the blank tab's place.
    blank->documentWindow()->showWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return MainWindow::blankTab(); }, 5000));
    const QString b = write("b.md");
    delegate->openViewer(b);
    ASSERT_TRUE(opened());
    EXPECT_TRUE(windows().blankTabs().isEmpty());
    EXPECT_EQ(tabWindows().size(), 2);
}

TEST_F(DocumentOpenerTest, APathHandedOverOnAFileSystemThatDoesNotAnswerHoldsNothingUpAndIsSaidToBeNotOpened)
{
    expectAHeldPathHoldsNothingUp([this](const QString &hung, const QString &a) {
        delegate->openRequestedPaths({hung, a}, {});
    });
}

TEST_F(DocumentOpenerTest, APathGivenAtStartOnAFileSystemThatDoesNotAnswerIsSaidToBeNotOpened)
{
    expectAHeldPathHoldsNothingUp([this](const QString &hung, const QString &a) {
        delegate->applicationWillFinishLaunching();
        delegate->applicationDidFinishLaunching({hung, a});
    });
}
