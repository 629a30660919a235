// The alerts about the settings file: a failing write, on whatever thread it
// ran, is told to the user with the file and the reason; a damaged file moved
// aside, with where the copy is.
#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/ViewerViews/SettingsMovedAsideAlert.h"
#include "tandro/ViewerViews/SettingsNotSavedAlert.h"
#include "tests/tandro/Windows/WindowShots.h"

#include <QApplication>
#include <QDir>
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

TEST(SettingsMovedAsideAlert, ADamagedFileReadAtStartIsToldWithWhereTheCopyIs)
{
    // Bookmarks, the session and the recent list vanished with only a log
    // line. The file is read before anyone follows the defaults, as at the
    // application's start.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("<b>settings.json"));
    QFile damaged(path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("{\"Bookmarks\": [tr");
    damaged.close();
    auto defaults = UserDefaults::makeWithFile(path);
    EXPECT_FALSE(defaults->hasValue(QStringLiteral("Bookmarks")));
    QObject context;
    SettingsMovedAsideAlert::follow(*defaults, &context);

    ASSERT_TRUE(QTest::qWaitFor([] { return !shownAlerts().isEmpty(); }, 10000)) << "the user was not told";
    const QStringList copies = QDir(dir.path()).entryList({QStringLiteral("*.corrupt-*")}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    const QList<QMessageBox *> alerts = shownAlerts();
    ASSERT_EQ(alerts.size(), 1);
    const QString detail = alerts.first()->informativeText();
    EXPECT_TRUE(detail.contains(path)) << detail.toStdString();
    EXPECT_TRUE(detail.contains(dir.filePath(copies.first()))) << detail.toStdString();
    EXPECT_EQ(alerts.first()->textFormat(), Qt::PlainText) << "a path is never markup";
    test::shootWindowLightAndDark(*alerts.first(), QStringLiteral("settings-moved-aside"));

    for (QMessageBox *alert : alerts)
        alert->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
