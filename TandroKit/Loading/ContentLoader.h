#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace tandro {

// What stat() says of a path, asked before anything is opened.
struct FileProbe {
    enum class Kind {
        missing, // nothing there, a dangling link or a link loop
        directory,
        regularFile,
        special,      // FIFO, socket, device: never opened for reading
        inaccessible, // exists but cannot be examined (no permission)
    };
    Kind kind = Kind::missing;
    qint64 size = 0;
    qint64 modifiedNs = 0;
};

struct ContentRead {
    enum class Status {
        ok,
        missing,      // gone between the probe and the read
        notRegular,   // turned into a FIFO, device or folder meanwhile
        tooLarge,     // grew past the limit meanwhile
        notPermitted, // the user may not read it
        failed,       // I/O error
    };
    Status status = Status::failed;
    QByteArray bytes;
};

// The loading side of file access: the questions and reads the load pipeline
// needs, each bounded so that no file can block or exhaust memory. Called off
// the main thread only; safe from any thread.
class ContentLoader {
public:
    virtual ~ContentLoader() = default;
    virtual FileProbe probe(const QString &path) const = 0;
    // At most `maxBytes` bytes of the file from its start; `tooLarge` when the
    // file holds more (with `allowPrefix` false) or the first `maxBytes`
    // (with `allowPrefix` true).
    virtual ContentRead read(const QString &path, qint64 maxBytes, bool allowPrefix = false) const = 0;
};

// Reads through POSIX calls: stat first, then open with O_NONBLOCK and fstat
// on the descriptor, so a FIFO swapped in after the probe is still refused
// without blocking.
class DefaultContentLoader final : public ContentLoader {
public:
    FileProbe probe(const QString &path) const override;
    ContentRead read(const QString &path, qint64 maxBytes, bool allowPrefix = false) const override;
};

} // namespace tandro
