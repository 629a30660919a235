/*
 * Sends a notification as a single D-Bus method call on the connection given at construction.
 * Without a connection the call is dropped. The message is sent without keeping a reply, so post
 * neither blocks nor reports a failure.
 */
#include "tandro/Desktop/DesktopNotifications.h"

#include "TandroKit/Foundation/AppBundle.h"

#include <QDBusMessage>
#include <QVariantMap>

namespace tandro {

DesktopNotifications::DesktopNotifications(QDBusConnection connection, QString service)
    : m_connection(std::move(connection)), m_service(std::move(service))
{}

void DesktopNotifications::post(const QString &title, const QString &body) const
{
    if (!m_connection.isConnected())
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(m_service, QStringLiteral("/org/freedesktop/Notifications"),
                                       QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QString identity = QString::fromLatin1(AppBundle::identifier);
    // The desktop entry lets the server group and theme the notification as ours.
    const QVariantMap hints{{QStringLiteral("desktop-entry"), identity}};
    // The order and types form the method's signature: 0u must stay unsigned and replaces no
    // earlier notification, and -1 leaves the display time to the server.
    call << QStringLiteral("tandro") << 0u << identity << title << body << QStringList() << hints << -1;
    m_connection.send(call);
}

} // namespace tandro
