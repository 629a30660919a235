/*
 * Reads bounded files through POSIX calls and reports failures as values instead of throwing. The
 * read by path encodes the name, opens it without waiting, and hands the descriptor to
 * readDescriptor, which checks the type and size and then reads in a loop. A separate check
 * answers from stat alone, without opening.
 */
#include "TandroKit/Foundation/RegularFile.h"

#include "TandroKit/Foundation/FileNameCoding.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tandro::RegularFile {

namespace {

Read failed(Failure failure, int error = 0)
{
    Read result;
    result.failure = failure;
    result.error = error;
    return result;
}

} // namespace

QString Read::reason() const
{
    if (!failure)
        return {};
    switch (*failure) {
    case Failure::missing:
        return QStringLiteral("no such file");
    case Failure::notRegularFile:
        return QStringLiteral("not a regular file");
    case Failure::tooLarge:
        return QStringLiteral("too large");
    case Failure::unreadable:
        break;
    }
    // Only an unreadable file gets here, and its errno supplies the text.
    return qt_error_string(error);
}

int openForReading(const QByteArray &encodedPath)
{
    // O_NONBLOCK: opening a FIFO for reading returns at once instead of
    // waiting for a writer; reads of a regular file ignore the flag.
    return ::open(encodedPath.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

Read readDescriptor(int fd, qint64 maxBytes, PastBound pastBound)
{
    struct stat info {};
    // Asks the open descriptor, not the path, so the file checked is the very one read, even if
    // the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0)
        return failed(Failure::unreadable, errno);
    if (!S_ISREG(info.st_mode))
        return failed(Failure::notRegularFile);
    const bool keepPrefix = pastBound == PastBound::keepPrefix;
    if (!keepPrefix && info.st_size > maxBytes)
        return failed(Failure::tooLarge);
    // The size may change while we read: a refusing read takes one byte past
    // the bound to notice a file that grew, never more.
    const qint64 limit = keepPrefix ? maxBytes : maxBytes + 1;
    QByteArray bytes;
    // One byte more than the reported size leaves room to see the end of the file. With 100 bytes
    // and a bound of 1000 the buffer is 101: one read fills 100, the next returns 0, and the
    // buffer never grows.
    bytes.resize(qsizetype(std::min<qint64>(qint64(info.st_size) + 1, limit)));
    qsizetype done = 0;
    while (true) {
        if (done == bytes.size()) {
            // A full buffer at the limit ends the loop. A refusing read then holds maxBytes + 1
            // bytes and fails below; a prefix read holds exactly maxBytes and passes.
            if (done >= limit)
                break;
            // Grows when the file holds more than it reported: from a size of 0 the buffer goes 1,
            // 3, 7, up to the limit. The added 1 makes even an empty buffer grow.
            bytes.resize(qsizetype(std::min<qint64>(limit, qint64(bytes.size()) * 2 + 1)));
        }
        const ssize_t got = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        // A signal interrupted the read before any data came, so it is simply tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return failed(Failure::unreadable, errno);
        if (got == 0)
            break;
        done += got;
    }
    if (done > maxBytes)
        return failed(Failure::tooLarge);
    // Cuts off the unused tail of the buffer, which the file never filled.
    bytes.truncate(done);
    Read result;
    result.bytes = std::move(bytes);
    return result;
}

Read readBytes(const QByteArray &encodedPath, qint64 maxBytes)
{
    const int fd = openForReading(encodedPath);
    if (fd < 0) {
        const int error = errno;
        // ENOTDIR counts as missing too: a part of the path that should be a folder is a file, so
        // nothing can exist below it.
        return failed(error == ENOENT || error == ENOTDIR ? Failure::missing : Failure::unreadable, error);
    }
    Read result = readDescriptor(fd, maxBytes);
    ::close(fd);
    return result;
}

Read read(const QString &path, qint64 maxBytes)
{
    return readBytes(encodeFileName(path), maxBytes);
}

std::optional<Failure> refusal(const QByteArray &encodedPath, qint64 maxBytes)
{
    struct stat info {};
    // An absent path is no reason to refuse. Other errors, such as a folder that may not be
    // searched, are.
    if (::stat(encodedPath.constData(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? std::nullopt : std::optional(Failure::unreadable);
    if (!S_ISREG(info.st_mode))
        return Failure::notRegularFile;
    if (info.st_size > maxBytes)
        return Failure::tooLarge;
    return std::nullopt;
}

} // namespace tandro::RegularFile
