#include "tandro/CommandLine/AppInstanceBus.h"

#include "TandroKit/Requests/CLIRequestBus.h"
#include "TandroKit/Requests/CLIRequestWire.h"
#include "tandro/CommandLine/AppCLIRequestReceiver.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QThread>
#include <QUrl>
#include <QUuid>

#include <unistd.h>

namespace tandro {

namespace {

// The Unix user of the process that sent the message being handled.
std::optional<uint> callerUid(const QDBusConnection &connection, const QDBusMessage &message)
{
    if (!connection.interface())
        return std::nullopt;
    const QDBusReply<uint> uid = connection.interface()->serviceUid(message.service());
    if (!uid.isValid())
        return std::nullopt;
    return uid.value();
}

} // namespace

CLIRequestBusAdaptor::CLIRequestBusAdaptor(AppCLIRequestReceiver *receiver, QObject *parent)
    : QObject(parent), m_receiver(receiver)
{}

QString CLIRequestBusAdaptor::Request(const QByteArray &payload)
{
    const std::optional<uint> uid = callerUid(connection(), message());
    const AppCLIRequestReceiver::Answer answer = m_receiver->handle(payload, uid.value_or(uint(-1)));
    switch (answer.kind) {
    case AppCLIRequestReceiver::Answer::Kind::acknowledged:
        return answer.requestID;
    case AppCLIRequestReceiver::Answer::Kind::acceptedWithoutIdentifier:
        return QString();
    case AppCLIRequestReceiver::Answer::Kind::refused:
        break;
    }
    sendErrorReply(uid == ::getuid() ? QDBusError::InvalidArgs : QDBusError::AccessDenied,
                   QStringLiteral("request refused"));
    return QString();
}

FreedesktopApplicationAdaptor::FreedesktopApplicationAdaptor(AppCLIRequestReceiver *receiver, QObject *parent)
    : QObject(parent), m_receiver(receiver)
{}

bool FreedesktopApplicationAdaptor::callerIsSameUser()
{
    if (callerUid(connection(), message()) == ::getuid())
        return true;
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("request refused"));
    return false;
}

void FreedesktopApplicationAdaptor::Activate(const QVariantMap &)
{
    if (callerIsSameUser())
        m_receiver->activate();
}

void FreedesktopApplicationAdaptor::Open(const QStringList &uris, const QVariantMap &)
{
    if (!callerIsSameUser())
        return;
    QStringList paths;
    for (const QString &uri : uris) {
        const QUrl url(uri);
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
        if (paths.size() >= CLIRequestWire::maxPaths)
            break;
    }
    m_receiver->openFromDesktop(paths);
}

void FreedesktopApplicationAdaptor::ActivateAction(const QString &, const QVariantList &, const QVariantMap &)
{
    // No desktop actions are declared; being asked for one is only an activation.
    if (callerIsSameUser())
        m_receiver->activate();
}

AppInstanceBus::Claim AppInstanceBus::claim(AppCLIRequestReceiver *receiver, QObject *parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return Claim::noBus;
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
