// Test entry shared by every suite: a GUI application object on the
// offscreen platform, and throw-away XDG folders so no test touches the
// user's own configuration.
#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroRenderKit/Process/WebEngineProcess.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QTemporaryDir xdg;
    if (xdg.isValid()) {
        qputenv("XDG_CONFIG_HOME", (xdg.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (xdg.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CACHE_HOME", (xdg.path() + QStringLiteral("/cache")).toUtf8());
        qputenv("TANDRO_TEST_TEMP", xdg.path().toUtf8());
    }

    // Tests of what a page lets go of collect its garbage themselves (gc()).
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").trimmed();
    if (!flags.contains("--js-flags"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --js-flags=--expose-gc").trimmed());

    // The same start-up step as the programs: sandbox off only as root, and
    // the drawing backend chosen for the display the tests run on.
    tandro::prepareWebEngineProcess();
    QApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // Work a test left running must not outlive the objects it uses.
    tandro::finishBlockingWork(30000);
    return status;
}
