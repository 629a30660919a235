#pragma once

#include "tandro/Git/GitLibrary.h"

#include <QByteArray>

#include <optional>
#include <string_view>
#include <utility>

namespace tandro::GitWorkingTree {

// An open file descriptor, closed when it goes.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    Fd(Fd &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd &operator=(Fd &&other) noexcept
    {
        reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd() { reset(); }
    void reset(int fd = -1);
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Opens a folder below the working tree without following a symbolic link
// anywhere on the way: git does not look through a link that replaced a
// tracked folder, so neither may we. "" is the root itself.
Fd openFolder(int rootFd, std::string_view relative);

// The bytes of a regular file, read whole; none when it is missing, is not
// a regular file (a FIFO, a device: opened without waiting and never read)
// or is larger than `limit`. `followLink`: whether a symbolic link at the
// name itself is followed (git reads the files it finds inside the working
// tree, .gitignore and .gitattributes, only when they are no links).
std::optional<QByteArray> readRegularFile(int folderFd, const char *name, qint64 limit, bool followLink);

} // namespace tandro::GitWorkingTree
