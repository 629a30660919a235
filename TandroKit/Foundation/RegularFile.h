#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tandro {

// Reads of small files that anyone who controls a folder may have replaced by
// a FIFO (an open that never returns), a device (/dev/zero never ends) or a
// huge sparse file: a file is opened without blocking, taken only when it is
// a regular file, and read up to a bound. Links are followed. Any thread.
namespace RegularFile {

enum class Failure {
    missing,        // nothing there (also a dangling link)
    notRegularFile, // a folder, FIFO, socket or device
    tooLarge,       // over the bound
    unreadable,     // open or read failed; `error` says why
};

struct Read {
    std::optional<QByteArray> bytes; // set when read whole
    std::optional<Failure> failure;
    int error = 0; // errno of the failing step

    // Why the file was not read, for logs and messages: "no such file", "not
    // a regular file", "too large", or the system's text for `error`.
    QString reason() const;
};

// The whole file when it is a regular file of at most `maxBytes` bytes.
Read read(const QString &path, qint64 maxBytes);
Read readBytes(const QByteArray &encodedPath, qint64 maxBytes);

// What a read does with a file that holds more than its bound.
enum class PastBound {
    refuse,     // fails as tooLarge
    keepPrefix, // gives the first `maxBytes` bytes
};

// The two steps of read(), for callers that look at the open file between
// them or open it their own way: an open that never waits (-1 and errno on
// failure), and the read of an open descriptor (which the caller closes).
int openForReading(const QByteArray &encodedPath);
Read readDescriptor(int fd, qint64 maxBytes, PastBound pastBound = PastBound::refuse);

// Without opening: none when the path is absent or a regular file of at most
// `maxBytes` bytes, else the failure (never `missing`).
std::optional<Failure> refusal(const QByteArray &encodedPath, qint64 maxBytes);

} // namespace RegularFile

} // namespace tandro
