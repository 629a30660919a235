/*
 * Answers what a path is and reads its bytes up to a limit, reporting trouble as a kind or status
 * instead of an error. read does not rely on an earlier probe: it opens the path itself and judges
 * the descriptor, since the file may have changed in between.
 */
#include "TandroKit/Loading/ContentLoader.h"

#include "TandroKit/Foundation/FileNameCoding.h"
#include "TandroKit/Foundation/RegularFile.h"

#include <QFile>

#include <cerrno>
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
    // Whole seconds and the nanosecond rest in one number: 2 s and 5 ns give 2000000005.
    result.modifiedNs = static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    // stat follows links, so a link to a folder is reported as a directory.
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
    const int fd = RegularFile::openForReading(encodeFileName(path));
    if (fd < 0) {
        // Saved at once, before another call can overwrite errno.
        const int error = errno;
        // A link loop (ELOOP) and a path that runs through a non-folder (ENOTDIR) count as
        // missing.
        result.status = error == ENOENT || error == ELOOP || error == ENOTDIR ? ContentRead::Status::missing
                        : error == EACCES || error == EPERM                   ? ContentRead::Status::notPermitted
                                                                              : ContentRead::Status::failed;
        return result;
    }
    RegularFile::Read read = RegularFile::readDescriptor(
        fd, maxBytes, allowPrefix ? RegularFile::PastBound::keepPrefix : RegularFile::PastBound::refuse);
    ::close(fd);
    // A failure not named in these branches leaves the status at its initial value, failed.
    if (read.bytes) {
        result.status = ContentRead::Status::ok;
        result.bytes = std::move(*read.bytes);
    } else if (read.failure == RegularFile::Failure::notRegularFile) {
        result.status = ContentRead::Status::notRegular;
    } else if (read.failure == RegularFile::Failure::tooLarge) {
        result.status = ContentRead::Status::tooLarge;
    }
    return result;
}

} // namespace tandro
