// The start-up measurement's report: once the first window is drawn, for
// every kind of first document, and a window that closes afterwards takes
// nothing down with it.
#include "tandro/App/FirstWindowReport.h"

#include "tandro/App/ViewerWindowManagerFactory.h"
#include "tandro/Windows/TabGroupWindow.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerWindowController.h"
#include "tandro/Windows/ViewerWindowManager.h"
#include "tests/support/InMemoryServices.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tandro;

namespace {

class FirstWindowReportTest : public ::testing::Test, protected test::InMemoryServices {};

} // namespace

TEST_F(FirstWindowReportTest, ReportsOnceTheFirstDocumentIsDrawnAndClosesCleanly)
{
    QTemporaryDir dir;
    const QString markdown = dir.filePath("notes.md");
    {
        QFile file(markdown);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# Notes\n\nSome text.\n");
    }
    // A PDF's window has no web view: the report waits for its pages instead.
    for (const QString &path : {markdown, test::fixturePath("pdf/text-pages.pdf")}) {
        SCOPED_TRACE(path.toStdString());
        std::unique_ptr<ViewerWindowManager> manager = makeViewerWindowManager(stores, git);
        auto *controller =
            static_cast<ViewerWindowController *>(manager->openViewer(path, {}, OpenDisposition::currentTab));
        ASSERT_TRUE(controller);
        QPointer<TabGroupWindow> group = TabGroupWindow::groupOf(controller->documentWindow());
        group->resize(900, 600);
        group->show();
        int reports = 0;
        FirstWindowReport::watch(controller, [&] { ++reports; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return reports == 1; }, 20000));
        QTest::qWait(100);
        EXPECT_EQ(reports, 1) << "once";

        group->close();
        delete group.data();
        manager.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(50);
    }
}
