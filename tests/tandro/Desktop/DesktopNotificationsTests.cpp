/*
 * Posts notifications to a fake server on the session bus and checks what arrives. The server sits
 * on a connection of its own under a random service name, so the desktop's real server is not
 * involved. Calls reach its Notify slot while the test's event loop turns, and the slot stores the
 * arguments for the checks.
 */
#include "tandro/Desktop/DesktopNotifications.h"

#include <QDBusConnection>
#include <QTest>
#include <QUuid>
#include <QVariantMap>

#include <gtest/gtest.h>

using namespace tandro;

namespace {

// A notification server on the session bus.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        QString application, icon, title, body;
        QVariantMap hints;
        int timeout = 0;
    };
    QList<Shown> shown;

public slots:
    // The parameter types and their order form the D-Bus signature of the call, so they must stay
    // as the notification standard has them.
    uint Notify(const QString &application, uint replaces, const QString &icon, const QString &title,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout)
    {
        Q_UNUSED(replaces);
        Q_UNUSED(actions);
        shown.append({application, icon, title, body, hints, timeout});
        // Taken after the append, so the first identifier is 1; zero is not a valid one.
        return static_cast<uint>(shown.size());
    }
};

} // namespace

TEST(DesktopNotificationsTest, PostsToTheServerUnderTheApplicationsNameAndIgnoresAMissingOne)
{
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-notifications");
    if (!bus.isConnected())
        GTEST_SKIP() << "no session bus";
    // Id128 gives bare hex digits, which may follow "notify" in a bus name.
    const QString service = "com.quorvi.tandro.test.notify" + QUuid::createUuid().toString(QUuid::Id128);
    FakeNotificationServer server;
    ASSERT_TRUE(bus.registerObject("/org/freedesktop/Notifications", &server, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(service));

    // No server under that name: nothing happens, nothing waits.
    DesktopNotifications(QDBusConnection::sessionBus(), service + QStringLiteral(".none"))
        .post(QStringLiteral("tandro"), QStringLiteral("lost"));
    DesktopNotifications(QDBusConnection::sessionBus(), service).post(QStringLiteral("tandro"), QStringLiteral("body"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.shown.isEmpty(); }, 10000));
    // One entry also shows that the "lost" message did not end up here.
    ASSERT_EQ(server.shown.size(), 1);
    EXPECT_EQ(server.shown[0].application, QStringLiteral("tandro"));
    EXPECT_EQ(server.shown[0].title, QStringLiteral("tandro"));
    EXPECT_EQ(server.shown[0].body, QStringLiteral("body"));
    EXPECT_EQ(server.shown[0].hints.value(QStringLiteral("desktop-entry")).toString(),
              QStringLiteral("com.quorvi.tandro"));
    bus.unregisterService(service);
    QDBusConnection::disconnectFromBus("fake-notifications");
}

#include "DesktopNotificationsTests.moc"
