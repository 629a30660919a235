#pragma once

#include <QDBusConnection>
#include <QString>

namespace tandro {

// Desktop notifications through org.freedesktop.Notifications on the
// session bus. Posting never fails outwardly: without a notification server,
// or when the user turned notifications off, nothing shows. The service name
// is a parameter so tests can stand in for the server.
class DesktopNotifications {
public:
    explicit DesktopNotifications(QDBusConnection connection = QDBusConnection::sessionBus(),
                                  QString service = QStringLiteral("org.freedesktop.Notifications"));

    // Shows at once, under the application's name and icon; the server's
    // answer is not waited for.
    void post(const QString &title, const QString &body) const;

private:
    QDBusConnection m_connection;
    QString m_service;
};

} // namespace tandro
