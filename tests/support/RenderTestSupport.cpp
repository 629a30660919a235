/*
 * Helpers for tests that need a live event loop: a small local HTTP server, file writing, and
 * waits that turn a surface's asynchronous script answers into return values. The server and the
 * script helpers depend on events being processed, which waitUntil does while it polls.
 */
#include "tests/support/RenderTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QTest>

namespace tandro::test {

LoopbackServer::LoopbackServer()
{
    // Port 0 lets the system pick a free one; port() and origin() report it.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is drained.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            ++m_connections;
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                const QByteArray data = socket->readAll();
                // Keeps the request line up to the line feed, so the carriage return before it
                // stays in the record.
                m_requests << QString::fromLatin1(data.left(data.indexOf('\n')));
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok");
                socket->disconnectFromHost();
            });
        }
    });
}

QString LoopbackServer::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // Asks once more at the deadline, as the condition may have come true during the last
        // wait.
        if (timer.elapsed() > timeoutMs)
            return condition();
        QTest::qWait(10);
    }
    return true;
}

QString writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(data);
    // The path comes back even if the file could not be opened, so a caller that depends on the
    // content has to check it.
    return path;
}

ScriptCallResult callAndWait(RenderSurface &surface, const QString &script)
{
    std::optional<ScriptCallResult> result;
    surface.callScript(script, [&result](const ScriptCallResult &r) { result = r; });
    waitUntil([&] { return result.has_value(); });
    return result.value_or(ScriptCallResult{{}, QStringLiteral("timed out")});
}

std::optional<QString> evaluateAndWait(RenderSurface &surface, const QString &script)
{
    bool done = false;
    std::optional<QString> error;
    surface.evaluateScript(script, [&](const std::optional<QString> &e) {
        error = e;
        done = true;
    });
    waitUntil([&] { return done; });
    // An empty optional means the script succeeded; running out of time is reported as an error
    // text.
    return done ? error : std::optional<QString>(QStringLiteral("timed out"));
}

} // namespace tandro::test
