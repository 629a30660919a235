#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

namespace tandro {

class FileReading;

// What a path handed in from outside (the session, the command line,
// another process, a stored list) turned out to be.
enum class PathKind {
    file,
    folder,
    notOpenable, // a FIFO, a socket, a device, or a path that cannot be looked at
    gone,
    unanswered, // its file system gave no answer within the bound (a hung mount)
};

// Asking the disk about a path from outside may block for as long as the
// file system pleases (a network mount gone, a sleeping disk), so it is
// only ever asked on a pool thread, with a bound the main thread never
// waits past.
namespace PathLookup {

// How long a look-up may take before its path counts as not answering.
inline constexpr std::chrono::milliseconds bound{3000};

// Blocking; pool threads only. Also resolves the path's key, which
// `pathKey` then answers from memory: the main thread asks the disk nothing
// about a path looked up here. A relative path is not opened.
PathKind kindOf(const QString &path, const FileReading &reader);

// What a look-up found: the kind, and the key of a path that answered.
struct Answer {
    PathKind kind = PathKind::unanswered;
    QString key;
};
using Then = std::function<void(const QList<Answer> &)>;

// Asks `kindOf` for each path on the pool and calls `then` on the main
// thread with the answers in order, once every path has answered or `limit`
// has passed (those still asking: `unanswered`), and not at all once
// `context` is gone. Without a reader, the disk's. Main thread only.
void kindsOf(const QStringList &paths, QObject *context, Then then, std::chrono::milliseconds limit = bound,
             std::shared_ptr<const FileReading> reader = {});

} // namespace PathLookup

} // namespace tandro
