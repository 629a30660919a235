// The alert for settings that did not reach their file: a failing write, on
// whatever thread it ran, is told to the user with the file and the reason.
#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/ViewerViews/SettingsNotSavedAlert.h"
#include "tests/tandro/Windows/WindowShots.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

using namespace tandro;

namespace {

QList<QMessageBox *> shownAlerts()
{
    QList<QMessageBox *> alerts;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(top); box && box->isVisible())
            alerts.append(box);
    }
    return alerts;
}

} // namespace

TEST(SettingsNotSavedAlert, AFailedWriteOnAnyThreadIsToldOnceNamingTheFileAndWhy)
{
    // A bookmark the application took while its settings file could not be
    // written was only logged, and gone after a restart.
    QTemporaryDir dir;
    QFile inTheWay(dir.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    auto defaults = UserDefaults::makeWithFile(dir.filePath(QStringLiteral("blocked/com.quorvi.tandro.json")));
    QObject context;
    SettingsNotSavedAlert::follow(*defaults, &context);

    // Two failing writes off the main thread, as the stores' writes may run.
    std::thread writer([&] {
        defaults->setBool(QStringLiteral("A"), true);
        defaults->setBool(QStringLiteral("B"), true);
    });
    writer.join();
    ASSERT_TRUE(QTest::qWaitFor([] { return !shownAlerts().isEmpty(); }, 10000)) << "the user was not told";
    QCoreApplication::processEvents();
    const QList<QMessageBox *> alerts = shownAlerts();
    EXPECT_EQ(alerts.size(), 1) << "a run of failing writes is told once";
    const QString detail = alerts.first()->informativeText();
    EXPECT_TRUE(detail.contains(defaults->filePath())) << detail.toStdString();
    EXPECT_TRUE(detail.contains(QStringLiteral("Not a directory"))) << detail.toStdString();
    test::shootWindowLightAndDark(*alerts.first(), QStringLiteral("settings-not-saved"));
    for (QMessageBox *alert : alerts)
        alert->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
