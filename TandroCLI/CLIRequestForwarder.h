#pragma once

#include "TandroKit/Requests/CLIRequest.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace tandro {

// How a request reaches the application: one call that answers the
// identifier the application acknowledged, or none (no reply in time, no
// instance, refused).
class CLIRequestTransport {
public:
    virtual ~CLIRequestTransport() = default;
    virtual std::optional<QString> send(const QByteArray &payload, int timeoutMs) = 0;
};

// The session bus.
class DBusRequestTransport final : public CLIRequestTransport {
public:
    std::optional<QString> send(const QByteArray &payload, int timeoutMs) override;
};

// Hands a request to the running application and waits for its
// acknowledgement: up to `maxAttempts` calls carrying one fresh identifier,
// each given `ackTimeout` seconds. A call that fails at once (the
// application is still starting and has no name yet) waits out the rest of
// its time before the next, so the whole budget stays about 10 s.
namespace CLIRequestForwarder {

inline constexpr int maxForwardAttempts = 20;
inline constexpr double ackTimeout = 0.5;

// Sleeps the given seconds (tests pass a fake clock).
using Sleep = std::function<void(double seconds)>;
using Clock = std::function<double()>; // seconds on a monotonic clock

struct Timing {
    int maxAttempts = maxForwardAttempts;
    double ackTimeout = CLIRequestForwarder::ackTimeout;
    Sleep sleep; // none: the real sleep
    Clock clock; // none: the real monotonic clock
};

// What the application answered.
struct Answer {
    enum class Kind {
        none,      // no acknowledgement in time
        taken,     // acknowledged (a bookmark: stored)
        notStored, // a bookmark the application could not store
    };
    Kind kind = Kind::none;
    QString reason; // notStored: the file and why
};

// A fresh identifier: an upper-case UUID text.
QString makeRequestID();

// True when acknowledged; then `activate` runs (when given).
bool forward(const QStringList &paths, const CLIOpenOptions &options, CLIRequestTransport &transport,
             const Timing &timing = {}, const std::function<void()> &activate = {});
// A bookmark request activates nothing; its answer says whether the
// application stored it.
Answer forwardBookmark(const QStringList &paths, CLIRequestTransport &transport, const Timing &timing = {});
// Either kind, with the identifier given (empty: a fresh one).
Answer send(const CLIRequest &request, CLIRequestTransport &transport, const Timing &timing,
            const QString &requestID = {});

} // namespace CLIRequestForwarder

} // namespace tandro
