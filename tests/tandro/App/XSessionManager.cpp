/*
 * Runs a small session manager inside the test process on top of libSM and libICE, driven by Qt's
 * event loop. The constructor opens the listening sockets and composes the address; a readable
 * listener leads to accept(), and watch() then feeds the new connection to IceProcessMessages.
 * That call runs the libSM callbacks that newClient fills in, and they report to the manager
 * through a pointer at file level. logout() and die() act on the client recorded that way, so the
 * event loop must have run before either has an effect.
 */
#include "tests/tandro/App/XSessionManager.h"

// After Qt's headers: the X11 headers define Bool, Status, True and False.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <cstdlib>
#include <cstring>

namespace tandro::test {

namespace {

// The callbacks are lambdas without captures, as C function pointers require, so they reach the
// manager through here. Null while no manager exists, hence the check before each use.
XSessionManager *current = nullptr;
// Set once SmsInitialize has succeeded; later managers in the same process then go straight to
// listening.
bool initialized = false;

Bool acceptAnyHost(char *)
{
    return True; // a test's own manager: no authentication
}

Status newClient(SmsConn, SmPointer, unsigned long *mask, SmsCallbacks *callbacks, char **)
{
    std::memset(callbacks, 0, sizeof *callbacks);
    callbacks->register_client.callback = [](SmsConn client, SmPointer, char *previousId) -> Status {
        free(previousId);
        char *id = SmsGenerateClientID(client);
        // The fallback is allocated with strdup so that the one free() below fits both cases.
        if (!id)
            id = strdup("1tandro-test-client");
        SmsRegisterClientReply(client, id);
        free(id);
        if (current)
            current->clientRegistered(client);
        return True;
    };
    callbacks->interact_request.callback = [](SmsConn client, SmPointer, int) { SmsInteract(client); };
    callbacks->interact_done.callback = [](SmsConn, SmPointer, Bool) {};
    callbacks->save_yourself_request.callback = [](SmsConn, SmPointer, int, Bool, int, Bool, Bool) {};
    callbacks->save_yourself_phase2_request.callback = [](SmsConn client, SmPointer) { SmsSaveYourselfPhase2(client); };
    callbacks->save_yourself_done.callback = [](SmsConn, SmPointer, Bool) {
        if (current)
            current->clientSavedItself();
    };
    callbacks->close_connection.callback = [](SmsConn client, SmPointer, int count, char **reasons) {
        SmFreeReasons(count, reasons);
        SmsCleanUp(client);
        // SmsCleanUp has just released the connection: the manager must forget its pointer, or
        // logout() and die() would use it.
        if (current)
            current->clientLeft();
    };
    callbacks->set_properties.callback = [](SmsConn, SmPointer, int count, SmProp **properties) {
        for (int i = 0; i < count; ++i)
            SmFreeProperty(properties[i]);
        free(properties);
    };
    callbacks->delete_properties.callback = [](SmsConn, SmPointer, int count, char **names) {
        for (int i = 0; i < count; ++i)
            free(names[i]);
        free(names);
    };
    // No properties to return, as set_properties frees what it is given.
    callbacks->get_properties.callback = [](SmsConn client, SmPointer) { SmsReturnProperties(client, 0, nullptr); };
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    return True;
}

} // namespace

XSessionManager::XSessionManager()
{
    current = this;
    char error[256] = {};
    if (!initialized) {
        if (!SmsInitialize("tandro-test", "1.0", &newClient, nullptr, &acceptAnyHost, sizeof error, error))
            return;
        initialized = true;
    }
    IceListenObj *listeners = nullptr;
    // On failure the address stays empty, which is what isListening() looks at.
    if (!IceListenForConnections(&m_listenerCount, &listeners, sizeof error, error))
        return;
    m_listeners = listeners;
    for (int i = 0; i < m_listenerCount; ++i) {
        IceSetHostBasedAuthProc(listeners[i], &acceptAnyHost);
        auto notifier =
            std::make_unique<QSocketNotifier>(IceGetListenConnectionNumber(listeners[i]), QSocketNotifier::Read);
        void *listener = listeners[i];
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this, listener] { accept(listener); });
        m_notifiers.push_back(std::move(notifier));
    }
    char *ids = IceComposeNetworkIdList(m_listenerCount, listeners);
    m_address = QString::fromLatin1(ids);
    free(ids);
}

XSessionManager::~XSessionManager()
{
    // The notifiers go first: they watch the descriptors that are closed with the listeners, and
    // their slots hold `this`.
    m_notifiers.clear();
    if (m_listeners)
        IceFreeListenObjs(m_listenerCount, static_cast<IceListenObj *>(m_listeners));
    current = nullptr;
}

void XSessionManager::accept(void *listener)
{
    IceAcceptStatus status;
    // The connection is not fully set up yet; the messages processed in watch() complete it, and
    // newClient runs during that.
    if (IceConn connection = IceAcceptConnection(static_cast<IceListenObj>(listener), &status))
        watch(connection);
}

void XSessionManager::watch(void *opaque)
{
    auto connection = static_cast<IceConn>(opaque);
    auto notifier = std::make_unique<QSocketNotifier>(IceConnectionNumber(connection), QSocketNotifier::Read);
    QSocketNotifier *raw = notifier.get();
    QObject::connect(raw, &QSocketNotifier::activated, [connection, raw] {
        if (IceProcessMessages(connection, nullptr, nullptr) == IceProcessMessagesIOError) {
            // Disabled before the close, so that no notifier watches a descriptor that is gone or
            // reused. The object itself stays in m_notifiers, as it must not be destroyed within
            // its own signal.
            raw->setEnabled(false);
            IceCloseConnection(connection);
        }
    });
    m_notifiers.push_back(std::move(notifier));
}

void XSessionManager::logout()
{
    // A shutdown save, without user interaction and not in a hurry. The client's answer comes
    // later through save_yourself_done, so the caller has to keep the event loop running.
    if (m_client)
        SmsSaveYourself(static_cast<SmsConn>(m_client), SmSaveBoth, True, SmInteractStyleNone, False);
}

void XSessionManager::die()
{
    if (m_client)
        SmsDie(static_cast<SmsConn>(m_client));
}

} // namespace tandro::test
