#include "tandro/CommandLine/AppInstanceBus.h"

#include "TandroKit/Foundation/Logging.h"
#include "TandroKit/Requests/CLIRequestBus.h"
#include "TandroKit/Requests/CLIRequestWire.h"
#include "tandro/CommandLine/AppCLIRequestReceiver.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QThread>
#include <QUrl>
#include <QUuid>

#include <dbus/dbus.h>

#include <climits>
#include <optional>

#include <unistd.h>

namespace tandro {

namespace {

// Asks the bus which Unix user sent `message`, without waiting for the
// answer, and calls `then` with it (none when the bus could not tell) on
// `context`'s thread. A blocking call here would wait on the connection the
// request came in on.
void askCallerUid(QDBusConnection connection, const QDBusMessage &message, QObject *context,
                  std::function<void(std::optional<uint>)> then)
{
    QDBusMessage ask =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixUser"));
    ask << message.service();
    auto *watcher = new QDBusPendingCallWatcher(connection.asyncCall(ask), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, then = std::move(then)] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        then(reply.isValid() ? std::optional(reply.value()) : std::nullopt);
    });
}

} // namespace

CLIRequestBusAdaptor::CLIRequestBusAdaptor(AppCLIRequestReceiver *receiver, QObject *parent)
    : QObject(parent), m_receiver(receiver)
{}

QString CLIRequestBusAdaptor::Request(const QByteArray &payload)
{
    // What cannot be a request is refused before anything else is asked.
    if (payload.size() > CLIRequestWire::maxPayloadBytes) {
        sendErrorReply(QDBusError::LimitsExceeded,
                       QStringLiteral("request larger than %1 bytes").arg(CLIRequestWire::maxPayloadBytes));
        return QString();
    }
    setDelayedReply(true);
    const QDBusMessage call = message();
    QDBusConnection bus = connection();
    askCallerUid(bus, call, this, [this, call, bus, payload](std::optional<uint> uid) mutable {
        m_receiver->handle(
            payload, uid.value_or(uint(-1)), [call, bus, uid](const AppCLIRequestReceiver::Answer &answer) mutable {
                switch (answer.kind) {
                case AppCLIRequestReceiver::Answer::Kind::acknowledged:
                    bus.send(call.createReply(answer.requestID));
                    return;
                case AppCLIRequestReceiver::Answer::Kind::acceptedWithoutIdentifier:
                    bus.send(call.createReply(QString()));
                    return;
                case AppCLIRequestReceiver::Answer::Kind::notStored:
                    bus.send(call.createReply(CLIRequestWire::notStoredReply(answer.requestID, answer.reason)));
                    return;
                case AppCLIRequestReceiver::Answer::Kind::refused:
                    break;
                }
                bus.send(call.createErrorReply(uid == ::getuid() ? QDBusError::InvalidArgs : QDBusError::AccessDenied,
                                               QStringLiteral("request refused")));
            });
    });
    return QString();
}

FreedesktopApplicationAdaptor::FreedesktopApplicationAdaptor(AppCLIRequestReceiver *receiver, QObject *parent)
    : QObject(parent), m_receiver(receiver)
{}

void FreedesktopApplicationAdaptor::whenCallerIsSameUser(std::function<void()> act)
{
    setDelayedReply(true);
    const QDBusMessage call = message();
    QDBusConnection bus = connection();
    askCallerUid(bus, call, this, [call, bus, act = std::move(act)](std::optional<uint> uid) mutable {
        if (uid != ::getuid()) {
            bus.send(call.createErrorReply(QDBusError::AccessDenied, QStringLiteral("request refused")));
            return;
        }
        act();
        bus.send(call.createReply());
    });
}

void FreedesktopApplicationAdaptor::Activate(const QVariantMap &)
{
    whenCallerIsSameUser([receiver = m_receiver] { receiver->activate(); });
}

void FreedesktopApplicationAdaptor::Open(const QStringList &uris, const QVariantMap &)
{
    QStringList paths;
    for (const QString &uri : uris) {
        const QUrl url(uri);
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
        if (paths.size() >= CLIRequestWire::maxPaths)
            break;
    }
    whenCallerIsSameUser([receiver = m_receiver, paths] { receiver->openFromDesktop(paths); });
}

void FreedesktopApplicationAdaptor::ActivateAction(const QString &, const QVariantList &, const QVariantMap &)
{
    // No desktop actions are declared; being asked for one is only an activation.
    whenCallerIsSameUser([receiver = m_receiver] { receiver->activate(); });
}

AppInstanceBus::Claim AppInstanceBus::claim(AppCLIRequestReceiver *receiver, QObject *parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return Claim::noBus;
    // libdbus stops reading a connection while more than 63 MB of received
    // messages are alive, and reads again once they are freed; Qt 6.4 cannot
    // take that up again from the thread that frees them, so one request of
    // that size left the application deaf on the bus for good. Without the
    // limit the connection never pauses (the bus itself bounds a message).
    if (auto *connection = static_cast<DBusConnection *>(bus.internalPointer())) {
        dbus_connection_set_max_received_size(connection, LONG_MAX);
        dbus_connection_set_max_received_unix_fds(connection, LONG_MAX);
    }
    const QString path = CLIRequestWire::objectPath();
    // The tool's requests are answered on a thread of their own: the
    // acknowledgement never waits for a main thread that is busy opening
    // a window.
    auto *thread = new QThread(parent);
    thread->setObjectName(QStringLiteral("cli-requests"));
    auto *requests = new CLIRequestBusAdaptor(receiver);
    requests->moveToThread(thread);
    QObject::connect(thread, &QThread::finished, requests, &QObject::deleteLater);
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, thread, [thread] {
        thread->quit();
        thread->wait();
    });
    thread->start();
    auto *application = new FreedesktopApplicationAdaptor(receiver, parent);
    // Objects first, then the name: a request can never find the name
    // without the objects behind it.
    bus.registerObject(CLIRequestWire::requestObjectPath(), CLIRequestWire::interfaceName(), requests,
                       QDBusConnection::ExportAllSlots);
    bus.registerObject(path, QStringLiteral("org.freedesktop.Application"), application,
                       QDBusConnection::ExportAllSlots);
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus.interface()->registerService(CLIRequestWire::serviceName(), QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return Claim::owned;
    bus.unregisterObject(path);
    bus.unregisterObject(CLIRequestWire::requestObjectPath());
    thread->quit(); // its finish deletes the adaptor
    thread->wait();
    delete thread;
    delete application;
    return Claim::ownedByAnother;
}

bool AppInstanceBus::handOver(const QStringList &paths, int attempts)
{
    if (!CLIRequestBus::runningInstancePid()) {
        qCWarning(lcCLIRequests)
            << "the application's name is not held by this user's instance: not handing files to it";
        return false;
    }
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const auto payload = CLIRequestWire::encode(CLIRequest::open(paths, {}), id);
    if (!payload)
        return false;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (CLIRequestBus::sendRequest(*payload, 500) == id)
            return true;
        QThread::msleep(100);
    }
    return false;
}

} // namespace tandro
