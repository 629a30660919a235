/*
 * Keeps one table per repository root in memory, tied to a rules stamp, and reads file metadata
 * for callers. store replaces a root's table and drops the roots stored longest ago; table hands
 * one out only for the same stamp. Tables are shared and const, so a reader keeps the one it holds
 * while another is stored. One lock covers the map and the order list together.
 */
#include "tandro/Git/GitStatHashCache.h"

#include <algorithm>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>

namespace tandro {

GitStatHashCache::GitStatHashCache(int maximumRepositories, int threads)
    : m_maximumRepositories(maximumRepositories), m_threads(threads > 0 ? threads : defaultThreads())
{}

int GitStatHashCache::defaultThreads()
{
    // The affinity mask, not the machine's CPU count: under taskset or a
    // container's limit more threads would only queue.
    cpu_set_t set;
    CPU_ZERO(&set);
    // Stays 1 when the mask cannot be read. 16 allowed CPUs give 8 threads.
    int count = 1;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        count = CPU_COUNT(&set);
    return std::clamp(count, 1, 8);
}

std::optional<GitStatHashCache::FileStat> GitStatHashCache::stat(const QByteArray &path)
{
    return statAt(AT_FDCWD, path.constData());
}

std::optional<GitStatHashCache::FileStat> GitStatHashCache::statAt(int folderFd, const char *name)
{
    struct stat info;
    // A symbolic link is described itself, not its target. Any failure gives none, not just a
    // missing file.
    if (::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    FileStat file;
    file.mtimeSeconds = info.st_mtim.tv_sec;
    file.mtimeNanoseconds = info.st_mtim.tv_nsec;
    file.ctimeSeconds = info.st_ctim.tv_sec;
    file.ctimeNanoseconds = info.st_ctim.tv_nsec;
    file.size = quint64(info.st_size);
    file.inode = quint64(info.st_ino);
    file.device = quint64(info.st_dev);
    file.uid = info.st_uid;
    file.gid = info.st_gid;
    file.mode = info.st_mode;
    return file;
}

std::shared_ptr<const GitStatHashCache::Table> GitStatHashCache::table(const QString &rootPath,
                                                                       const QByteArray &rulesStamp) const
{
    std::lock_guard guard(m_lock);
    const auto found = m_tables.constFind(rootPath);
    if (found == m_tables.constEnd() || found->rulesStamp != rulesStamp)
        return nullptr;
    return found->table;
}

void GitStatHashCache::store(const QString &rootPath, const QByteArray &rulesStamp, Table table)
{
    // Built before the lock is taken, so other threads wait only for the map change.
    auto shared = std::make_shared<const Table>(std::move(table));
    std::lock_guard guard(m_lock);
    m_tables.insert(rootPath, {rulesStamp, std::move(shared)});
    // Removed before it goes to the front, so a root is listed once. With a maximum of 2, storing
    // A, B and C drops A; a lookup does not renew a root's place.
    m_order.removeOne(rootPath);
    m_order.prepend(rootPath);
    while (m_order.size() > m_maximumRepositories)
        m_tables.remove(m_order.takeLast());
}

qsizetype GitStatHashCache::cachedFileCount(const QString &rootPath) const
{
    std::lock_guard guard(m_lock);
    const auto found = m_tables.constFind(rootPath);
    return found != m_tables.constEnd() && found->table ? qsizetype(found->table->size()) : 0;
}

} // namespace tandro
