/*
 * Sends one encoded request again and again until the application acknowledges it or the attempts
 * run out. forward() and forwardBookmark() only build the request and interpret the answer; the
 * retries, timing and matching of replies are all in send(). The transport, clock and sleep come
 * from the caller or have real defaults.
 */
#include "TandroCLI/CLIRequestForwarder.h"

#include "TandroKit/Requests/CLIRequestBus.h"
#include "TandroKit/Requests/CLIRequestWire.h"

#include <QElapsedTimer>
#include <QThread>
#include <QUuid>

#include <cmath>

namespace tandro {

std::optional<QString> DBusRequestTransport::send(const QByteArray &payload, int timeoutMs)
{
    return CLIRequestBus::sendRequest(payload, timeoutMs);
}

QString CLIRequestForwarder::makeRequestID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

CLIRequestForwarder::Answer CLIRequestForwarder::send(const CLIRequest &request, CLIRequestTransport &transport,
                                                      const Timing &timing, const QString &requestID)
{
    // Chosen once, before the loop, so that every attempt carries the same identifier and can be
    // recognised as a repeat.
    const QString id = requestID.isEmpty() ? makeRequestID() : requestID;
    const std::optional<QByteArray> payload = CLIRequestWire::encode(request, id);
    // A request that cannot be encoded gives the same answer as one that got no acknowledgement.
    if (!payload)
        return {};
    QElapsedTimer monotonic;
    monotonic.start();
    const Clock clock = timing.clock ? timing.clock : Clock([&monotonic] { return monotonic.nsecsElapsed() / 1e9; });
    const Sleep sleep = timing.sleep ? timing.sleep : Sleep([](double seconds) {
        QThread::usleep(static_cast<unsigned long>(std::max(0.0, seconds) * 1e6));
    });
    // 0.5 s becomes 500 ms. The lower bound keeps a tiny timeout such as 0.0002 s from rounding to
    // 0.
    const int timeoutMs = std::max(1, static_cast<int>(std::lround(timing.ackTimeout * 1000)));
    for (int attempt = 0; attempt < timing.maxAttempts; ++attempt) {
        const double started = clock();
        // Only the application's own reply can carry our identifier: any
        // other answer is no acknowledgement.
        if (const std::optional<QString> reply = transport.send(*payload, timeoutMs)) {
            const CLIRequestWire::Reply read = CLIRequestWire::readReply(*reply, id);
            // A refusal to store is final: it ends the attempts as an acknowledgement does.
            if (read.notStored)
                return {Answer::Kind::notStored, *read.notStored};
            if (read.acknowledged)
                return {Answer::Kind::taken, {}};
        }
        // A call that fails after 0.02 s of 0.5 s sleeps the other 0.48 s. The last attempt skips
        // the sleep, as nothing follows it.
        const double left = timing.ackTimeout - (clock() - started);
        if (left > 0 && attempt + 1 < timing.maxAttempts)
            sleep(left);
    }
    return {};
}

bool CLIRequestForwarder::forward(const QStringList &paths, const CLIOpenOptions &options,
                                  CLIRequestTransport &transport, const Timing &timing,
                                  const std::function<void()> &activate)
{
    if (send(CLIRequest::open(paths, options), transport, timing).kind != Answer::Kind::taken)
        return false;
    if (activate)
        activate();
    return true;
}

CLIRequestForwarder::Answer CLIRequestForwarder::forwardBookmark(const QStringList &paths,
                                                                 CLIRequestTransport &transport, const Timing &timing)
{
    return send(CLIRequest::bookmark(paths), transport, timing);
}

} // namespace tandro
