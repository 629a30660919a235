// A changed code font or CSV number format reaches the page of every open
// window once it is broadcast, and new windows start with it.
#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/App/AppStores.h"
#include "tandro/App/ViewerWindowManagerFactory.h"
#include "tandro/Git/GitCommandFileIndex.h"
#include "tandro/Git/GitComparisonBaseResolver.h"
#include "tandro/Git/GitDiffLoader.h"
#include "tandro/Git/GitRepository.h"
#include "tandro/Windows/TabGroupWindow.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerWindowController.h"
#include "tandro/Windows/ViewerWindowManager.h"
#include "tests/tandro/Windows/WindowPages.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tandro;
using namespace tandro::test;

namespace {

// Runs a real window manager over preferences kept in memory. Member order matters: defaults,
// stores, the diff loader and the file index are built before the manager that draws on them, and
// would be destroyed after it.
class DisplayBroadcastTest : public ::testing::Test {
protected:
    DisplayBroadcastTest()
    {
        // The diff loader goes in by address, so it has to outlive the manager.
        manager = makeViewerWindowManager(stores, ViewerGitServices{&diffLoader, fileIndex, nullptr});
    }
    ~DisplayBroadcastTest() override
    {
        // topLevelWidgets() returns its list by value, so a delete in the loop does not change
        // what is being iterated.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (qobject_cast<TabGroupWindow *>(top))
                delete top;
        }
        manager.reset();
        // processEvents() does not deliver deferred deletions by itself, so they are sent
        // explicitly; otherwise objects released with deleteLater() could live on into the next
        // test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    ViewerWindowController *open(const QString &name, OpenDisposition disposition)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // 1234567 has enough digits for grouping to change its text: 1,234,567 with it, 1234567
        // without.
        file.write("item,amount\nrent,1234567\nrefund,-2500\n");
        // Closing flushes the rows to disk before the viewer is asked to read them.
        file.close();
        auto *controller = static_cast<ViewerWindowController *>(manager->openViewer(file.fileName(), {}, disposition));
        controller->documentWindow()->showWindow();
        return controller;
    }

    QTemporaryDir dir;
    const std::unique_ptr<UserDefaults> defaults = UserDefaults::makeInMemory();
    AppStores stores{*defaults};
    GitDiffLoader diffLoader{
        std::make_shared<const GitDiffReader>(std::make_shared<const GitComparisonBaseResolver>())};
    std::shared_ptr<GitCommandFileIndex> fileIndex = std::make_shared<GitCommandFileIndex>(
        std::make_shared<const GitRepository>(std::make_shared<const DefaultFileReader>()));
    std::unique_ptr<ViewerWindowManager> manager;
};

// Scripts evaluated inside a page. This one reads the root element's inline style, so it reports a
// value set on that element and not one that comes from a style sheet.
const QString codeSize = QStringLiteral("document.documentElement.style.getPropertyValue('--tandro-code-font-size')");
const QString codeFamily =
    QStringLiteral("document.documentElement.style.getPropertyValue('--tandro-code-font-family')");
// String() turns the boolean into text, since results are compared as text. Neither spelling
// contains the other, so each script answers true only for its own format.
const QString groupedAmount = QStringLiteral("String(document.body.innerText.includes('1,234,567'))");
const QString plainAmount = QStringLiteral("String(document.body.innerText.includes('1234567'))");

} // namespace

TEST_F(DisplayBroadcastTest, FontAndNumberChangesReachThePageOfEveryOpenWindowOnceBroadcast)
{
    // Windows built now start with the stored size.
    stores.codeFontPreference.setFontSizePoints(12);
    ViewerWindowController *first = open("a.csv", OpenDisposition::currentTab);
    ViewerWindowController *second = open("b.csv", OpenDisposition::newWindow);
    ASSERT_NE(first->documentWindow()->window(), second->documentWindow()->window());
    for (ViewerWindowController *controller : {first, second}) {
        // CSS counts 96 pixels to 72 points, so 12 points give 12 × 96 / 72 = 16px, and the 18
        // points set below give 24px.
        ASSERT_TRUE(pageShows(controller, codeSize, QStringLiteral("16px")));
        ASSERT_TRUE(pageShows(controller, groupedAmount, QStringLiteral("true")));
    }

    stores.codeFontPreference.setFontFamily(QStringLiteral("Noto Mono"));
    stores.codeFontPreference.setFontSizePoints(18);
    manager->display().applyCodeFontToAllWindows();
    for (ViewerWindowController *controller : {first, second}) {
        EXPECT_TRUE(pageShows(controller, codeSize, QStringLiteral("24px")));
        EXPECT_TRUE(pageShows(controller, codeFamily, QStringLiteral("\"Noto Mono\", monospace")))
            << pageValue(controller, codeFamily).toStdString();
    }

    stores.csvNumberFormatPreference.setGrouping(false);
    manager->display().applyCsvNumberFormatToAllWindows();
    for (ViewerWindowController *controller : {first, second})
        EXPECT_TRUE(pageShows(controller, plainAmount, QStringLiteral("true")));

    // A window opened afterwards starts with both.
    ViewerWindowController *third = open("c.csv", OpenDisposition::newWindow);
    EXPECT_TRUE(pageShows(third, plainAmount, QStringLiteral("true")));
    // A page without content would answer false here too, so this means something only after the
    // plain amount has been seen above.
    EXPECT_EQ(pageValue(third, groupedAmount), QStringLiteral("false"));
    EXPECT_EQ(pageValue(third, codeSize), QStringLiteral("24px"));
}
