/*
 * Finds and calls the running application over the session bus. The functions keep no state
 * between them: each takes the session connection afresh and reports failure when the bus is not
 * connected. runningInstancePid asks only the bus itself about the name's owner, while sendRequest
 * and activate call that owner and block until it answers or the time is up.
 */
#include "TandroKit/Requests/CLIRequestBus.h"

#include "TandroKit/Requests/CLIRequestWire.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QVariantMap>

#include <unistd.h>

namespace tandro::CLIRequestBus {

std::optional<qint64> runningInstancePid()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return std::nullopt;
    // Both fail when nobody owns the name.
    const QString name = CLIRequestWire::serviceName();
    const QDBusReply<uint> pid = bus.interface()->servicePid(name);
    const QDBusReply<uint> uid = bus.interface()->serviceUid(name);
    // An owner that runs as another user counts as no instance.
    if (!pid.isValid() || !uid.isValid() || uid.value() != ::getuid())
        return std::nullopt;
    // Once this process owns the name itself, the bus reports its own pid, which must not pass for
    // another instance.
    if (static_cast<qint64>(pid.value()) == QCoreApplication::applicationPid())
        return std::nullopt;
    return static_cast<qint64>(pid.value());
}

std::optional<QString> sendRequest(const QByteArray &payload, int timeoutMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call =
        QDBusMessage::createMethodCall(CLIRequestWire::serviceName(), CLIRequestWire::requestObjectPath(),
                                       CLIRequestWire::interfaceName(), CLIRequestWire::requestMethod());
    // The byte array travels as one argument, so the JSON arrives unchanged.
    call << payload;
    // The reply comes from the name's owner alone: nobody else can fake it.
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    // A timeout or a refusal comes back as an error message, which fails the first test. The type
    // is checked because toString would also turn a number into text.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1 ||
        reply.arguments().first().typeId() != QMetaType::QString)
        return std::nullopt;
    return reply.arguments().first().toString();
}

bool activate(int timeoutMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QVariantMap platformData;
    // Variables that are unset or empty add no entry, so the map may stay empty, but it is still
    // sent because Activate takes it as its argument.
    for (const char *name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
        const QByteArray token = qgetenv(name);
        if (!token.isEmpty())
            platformData.insert(name == QByteArrayView("XDG_ACTIVATION_TOKEN") ? QStringLiteral("activation-token")
                                                                               : QStringLiteral("desktop-startup-id"),
                                QString::fromUtf8(token));
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(CLIRequestWire::serviceName(), CLIRequestWire::objectPath(),
                                       QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
    call << platformData;
    return bus.call(call, QDBus::Block, timeoutMs).type() == QDBusMessage::ReplyMessage;
}

} // namespace tandro::CLIRequestBus
