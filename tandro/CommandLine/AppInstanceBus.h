#pragma once

#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

namespace tandro {

class AppCLIRequestReceiver;

// The command-line tool's requests on the session bus: Request(ay) -> s,
// answered with the request's identifier (the acknowledgement).
class CLIRequestBusAdaptor : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.quorvi.tandro.CommandLine")
public:
    explicit CLIRequestBusAdaptor(AppCLIRequestReceiver *receiver, QObject *parent = nullptr);

public slots:
    // Answered later (a delayed reply), once the bus has told who called:
    // nothing here waits on the connection.
    QString Request(const QByteArray &payload);

private:
    AppCLIRequestReceiver *m_receiver;
};

// The desktop's way in: org.freedesktop.Application, so "open with" and a
// launcher reach the running instance.
class FreedesktopApplicationAdaptor : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    explicit FreedesktopApplicationAdaptor(AppCLIRequestReceiver *receiver, QObject *parent = nullptr);

public slots:
    void Activate(const QVariantMap &platformData);
    void Open(const QStringList &uris, const QVariantMap &platformData);
    void ActivateAction(const QString &actionName, const QVariantList &parameter, const QVariantMap &platformData);

private:
    // Runs `act` once the bus has told that the caller runs as this user,
    // then replies; otherwise replies with an error. Does not wait.
    void whenCallerIsSameUser(std::function<void()> act);

    AppCLIRequestReceiver *m_receiver;
};

// One application instance per user session.
namespace AppInstanceBus {

enum class Claim { owned, ownedByAnother, noBus };

// Publishes both objects, then takes the application's well-known name.
Claim claim(AppCLIRequestReceiver *receiver, QObject *parent);
// A second instance hands its files to the first; true when acknowledged.
// Only to an instance of this user, as the tool checks: on a bus shared
// between users the name's owner may be someone else.
bool handOver(const QStringList &paths, int attempts = 10);

} // namespace AppInstanceBus

} // namespace tandro
