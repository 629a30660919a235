#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tandro {

// The tool's end of the session-bus exchange (and a second application
// instance's, which hands its files to the first). Blocking calls on the
// calling thread's own session-bus connection.
namespace CLIRequestBus {

// The process that owns the application's name, when one does and it is not
// this process and runs as this user.
std::optional<qint64> runningInstancePid();

// One request call: the identifier the application replied with (its
// acknowledgement), or none when there was no reply within `timeoutMs` or the
// call failed (no instance, refused, undecodable).
std::optional<QString> sendRequest(const QByteArray &payload, int timeoutMs);

// org.freedesktop.Application.Activate on the running instance, passing on
// the start-up token the desktop gave this process, if any.
bool activate(int timeoutMs = 2000);

} // namespace CLIRequestBus

} // namespace tandro
