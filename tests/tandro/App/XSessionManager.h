#pragma once

#include <QSocketNotifier>
#include <QString>

#include <memory>
#include <vector>

namespace tandro::test {

// The smallest X session manager (XSMP, as the desktop session's own is):
// clients that start with `address()` in SESSION_MANAGER register with it,
// and logout() asks the client to save itself before the session ends; once
// it has, die() ends it. One at a time, on the main thread. (The X11 headers
// stay in the source: their macros clash with Qt's names.)
class XSessionManager {
public:
    XSessionManager();
    ~XSessionManager();
    XSessionManager(const XSessionManager &) = delete;
    XSessionManager &operator=(const XSessionManager &) = delete;

    bool isListening() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }
    bool hasClient() const { return m_client != nullptr; }
    bool clientSaved() const { return m_saved; }

    // A save before the session ends (a logout).
    void logout();
    void die();

    // For the protocol's callbacks.
    void clientRegistered(void *client) { m_client = client; }
    void clientSavedItself() { m_saved = true; }
    void clientLeft() { m_client = nullptr; }

private:
    void accept(void *listener);
    void watch(void *connection);

    QString m_address;
    int m_listenerCount = 0;
    void *m_listeners = nullptr;
    std::vector<std::unique_ptr<QSocketNotifier>> m_notifiers;
    void *m_client = nullptr;
    bool m_saved = false;
};

} // namespace tandro::test
