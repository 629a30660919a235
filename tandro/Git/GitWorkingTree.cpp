/*
 * Reaches folders and files of a working tree from an already open descriptor: openFolder yields a
 * folder's own descriptor, from which readRegularFile can then open a file by name.
 */
#include "tandro/Git/GitWorkingTree.h"

#include "TandroKit/Foundation/RegularFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tandro::GitWorkingTree {

void Fd::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

Fd openFolder(int rootFd, std::string_view relative)
{
    // A duplicate, so that closing the result leaves `rootFd` open.
    if (relative.empty())
        return Fd(::fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
    const std::string path(relative);
    static std::atomic<bool> noOpenat2{false};
    if (!noOpenat2.load(std::memory_order_relaxed)) {
        open_how how{};
        how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
        how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        const long fd = ::syscall(SYS_openat2, rootFd, path.c_str(), &how, sizeof how);
        if (fd >= 0)
            return Fd(int(fd));
        // These three errors are taken to mean that the call cannot be used here, and the walk
        // below takes over for the rest of the process. Any other error, such as ELOOP for a link
        // on the way, is final.
        if (errno != ENOSYS && errno != EPERM && errno != EINVAL)
            return Fd();
        noOpenat2.store(true, std::memory_order_relaxed);
    }
    Fd folder(::fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
    size_t start = 0;
    // Opens "a/b" one name at a time, each from the folder before it. `start` goes 0, 2, 4 and so
    // passes the length 3.
    while (folder.valid() && start <= path.size()) {
        const size_t slash = std::min(path.find('/', start), path.size());
        const std::string component = path.substr(start, slash - start);
        folder = Fd(::openat(folder.get(), component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        start = slash + 1;
    }
    return folder;
}

std::optional<QByteArray> readRegularFile(int folderFd, const char *name, qint64 limit, bool followLink)
{
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
    const Fd file(::openat(folderFd, name, flags));
    if (!file.valid())
        return std::nullopt;
    return RegularFile::readDescriptor(file.get(), limit).bytes;
}

} // namespace tandro::GitWorkingTree
