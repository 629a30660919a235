#pragma once

#include "TandroRenderKit/Renderer/RenderSurface.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <QVariant>

#include <functional>
#include <optional>

class QWebEngineView;

namespace tandro::test {

// An HTTP server on 127.0.0.1 (port chosen by the system) that records every
// request line it sees; a test of the remote-load block expects none.
class LoopbackServer : public QObject {
    Q_OBJECT
public:
    LoopbackServer();
    quint16 port() const { return m_server.serverPort(); }
    QString origin() const; // http://127.0.0.1:<port>
    int connectionCount() const { return m_connections; }
    QStringList requests() const { return m_requests; }

private:
    QTcpServer m_server;
    int m_connections = 0;
    QStringList m_requests;
};

class RecordingNavigationObserver : public SurfaceNavigationObserver {
public:
    void surfaceDidFinishLoad() override { ++finished; }
    void surfaceDidFailLoad() override { ++failed; }
    SurfaceNavigationDecision surfaceShouldNavigate(const SurfaceNavigationRequest &request) override
    {
        requests.append(request);
        return decide ? decide(request) : SurfaceNavigationDecision::allow;
    }
    int finished = 0;
    int failed = 0;
    QList<SurfaceNavigationRequest> requests;
    std::function<SurfaceNavigationDecision(const SurfaceNavigationRequest &)> decide;
};

class RecordingMessageObserver : public SurfaceBridgeMessageObserver {
public:
    void surfaceDidReceiveBridgeMessage(const QString &name, const QVariant &body) override
    {
        messages.append({name, body});
    }
    QList<QPair<QString, QVariant>> messages;
    QStringList names() const
    {
        QStringList out;
        for (const auto &m : messages)
            out << m.first;
        return out;
    }
};

// Spins the event loop until the condition holds or the (generous) timeout
// passes; returns the condition's last value.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 20000);

// A fresh temporary folder for one test, removed with the object.
QString writeFile(const QString &path, const QByteArray &data);

// Runs an awaited script and waits for its answer.
ScriptCallResult callAndWait(RenderSurface &surface, const QString &script);
std::optional<QString> evaluateAndWait(RenderSurface &surface, const QString &script);

} // namespace tandro::test
