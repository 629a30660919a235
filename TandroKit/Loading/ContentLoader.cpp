#include "TandroKit/Loading/ContentLoader.h"

#include "TandroKit/Foundation/FileNameCoding.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tandro {

FileProbe DefaultContentLoader::probe(const QString &path) const
{
    FileProbe result;
    struct stat st {};
    if (path.isEmpty() || ::stat(encodeFileName(path).constData(), &st) != 0) {
        result.kind = errno == EACCES ? FileProbe::Kind::inaccessible : FileProbe::Kind::missing;
        return result;
    }
    result.size = static_cast<qint64>(st.st_size);
    result.modifiedNs = static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    if (S_ISDIR(st.st_mode))
        result.kind = FileProbe::Kind::directory;
    else if (S_ISREG(st.st_mode))
        result.kind = FileProbe::Kind::regularFile;
    else
        result.kind = FileProbe::Kind::special;
    return result;
}

ContentRead DefaultContentLoader::read(const QString &path, qint64 maxBytes, bool allowPrefix) const
{
    ContentRead result;
    const int fd = ::open(encodeFileName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        result.status = error == ENOENT || error == ELOOP || error == ENOTDIR ? ContentRead::Status::missing
                        : error == EACCES || error == EPERM                   ? ContentRead::Status::notPermitted
                                                                              : ContentRead::Status::failed;
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        result.status = ContentRead::Status::notRegular;
        return result;
    }
    if (!allowPrefix && st.st_size > maxBytes) {
        ::close(fd);
        result.status = ContentRead::Status::tooLarge;
        return result;
    }
    // Read one byte past the limit to notice a file that grew since fstat.
    const qint64 want = std::min<qint64>(std::max<qint64>(st.st_size, 0), maxBytes) + (allowPrefix ? 0 : 1);
    QByteArray bytes(static_cast<qsizetype>(std::min<qint64>(want, maxBytes + 1)), Qt::Uninitialized);
    qint64 filled = 0;
    const qint64 limit = allowPrefix ? maxBytes : maxBytes + 1;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled >= limit)
                break;
            // The file grew after fstat: keep reading, still bounded.
            bytes.resize(static_cast<qsizetype>(std::min<qint64>(limit, filled + 64 * 1024)));
        }
        const ssize_t n = ::read(fd, bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            result.status = ContentRead::Status::failed;
            return result;
        }
        filled += n;
    }
    ::close(fd);
    bytes.truncate(static_cast<qsizetype>(filled));
    if (!allowPrefix && filled > maxBytes) {
        result.status = ContentRead::Status::tooLarge;
        return result;
    }
    result.status = ContentRead::Status::ok;
    result.bytes = std::move(bytes);
    return result;
}

} // namespace tandro
