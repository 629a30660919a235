#include "tandro/Git/GitStatHashCache.h"

#include <git2/sys/repository.h>

#include <QFile>

#include <algorithm>
#include <ctime>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace tandro {

namespace {

constexpr quint32 kModeMask = 0170000;
constexpr quint32 kRegularMode = 0100000;

bool sameEntryStat(const git_index_entry &entry, const GitStatHashCache::FileStat &file)
{
    return qint64(entry.mtime.seconds) == file.mtimeSeconds &&
           qint64(entry.mtime.nanoseconds) == file.mtimeNanoseconds &&
           qint64(entry.ctime.seconds) == file.ctimeSeconds &&
           qint64(entry.ctime.nanoseconds) == file.ctimeNanoseconds && entry.file_size == quint32(file.size) &&
           entry.ino == quint32(file.inode) && entry.uid == file.uid && entry.gid == file.gid;
}

void applyStat(git_index_entry &entry, const GitStatHashCache::FileStat &file)
{
    entry.mtime.seconds = qint32(file.mtimeSeconds);
    entry.mtime.nanoseconds = quint32(file.mtimeNanoseconds);
    entry.ctime.seconds = qint32(file.ctimeSeconds);
    entry.ctime.nanoseconds = quint32(file.ctimeNanoseconds);
    entry.file_size = quint32(file.size);
    entry.ino = quint32(file.inode);
    entry.dev = quint32(file.device);
    entry.uid = file.uid;
    entry.gid = file.gid;
}

// The copy has no index timestamp, so libgit2 trusts matching stat data
// completely; an entry not proven clean must not match, and is then hashed
// by the status pass as usual.
void smudge(git_index_entry &entry, const GitStatHashCache::FileStat &file)
{
    if (sameEntryStat(entry, file)) {
        entry.mtime.seconds = 0;
        entry.mtime.nanoseconds = 0;
    }
}

// An entry is racily clean when its file changed in the same instant the
// index was written: its stat data alone proves nothing.
bool isRacy(const git_index_entry &entry, const struct stat &indexStat)
{
    if (qint64(entry.mtime.seconds) != qint64(indexStat.st_mtim.tv_sec))
        return qint64(entry.mtime.seconds) > qint64(indexStat.st_mtim.tv_sec);
    return qint64(entry.mtime.nanoseconds) >= qint64(indexStat.st_mtim.tv_nsec);
}

} // namespace

GitStatHashCache::GitStatHashCache(int maximumRepositories, int hashingThreads)
    : m_maximumRepositories(maximumRepositories),
      m_hashingThreads(hashingThreads > 0 ? hashingThreads : std::clamp(int(std::thread::hardware_concurrency()), 1, 8))
{}

std::optional<GitStatHashCache::FileStat> GitStatHashCache::stat(const QByteArray &path)
{
    struct stat info;
    if (::lstat(path.constData(), &info) != 0)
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

qsizetype GitStatHashCache::cachedFileCount(const QString &rootPath) const
{
    std::lock_guard guard(m_lock);
    return m_tables.value(rootPath).size();
}

bool GitStatHashCache::installTrustedIndex(git_repository *repository, const QString &rootPath)
{
    const char *workdir = git_repository_workdir(repository);
    if (!workdir)
        return false;
    git_index *rawDisk = nullptr;
    if (git_repository_index(&rawDisk, repository) != 0 || !rawDisk)
        return false;
    GitIndexHandle disk(rawDisk);
    const QByteArray indexPath = QByteArray(git_repository_path(repository)) + "index";
    struct stat indexStat;
    if (::stat(indexPath.constData(), &indexStat) != 0)
        return false; // no index file: nothing to speed up

    git_index *rawCopy = nullptr;
    if (git_index_new(&rawCopy) != 0 || !rawCopy)
        return false;
    GitIndexHandle copy(rawCopy);
    // Entries come sorted, so each one is appended at the end of the copy.
    const size_t diskCount = git_index_entrycount(disk.get());
    for (size_t i = 0; i < diskCount; ++i) {
        const git_index_entry *entry = git_index_get_byindex(disk.get(), i);
        if (entry && git_index_add(copy.get(), entry) != 0)
            return false;
    }

    Table known;
    {
        std::lock_guard guard(m_lock);
        known = m_tables.value(rootPath);
    }
    const QByteArray base(workdir);
    const time_t started = ::time(nullptr);

    struct Pending {
        git_index_entry entry;
        QByteArray path;
        FileStat before;
    };
    std::vector<git_index_entry> updates;
    std::vector<Pending> toHash;
    Table next;
    next.reserve(known.size());
    const size_t count = git_index_entrycount(copy.get());
    for (size_t i = 0; i < count; ++i) {
        const git_index_entry *entry = git_index_get_byindex(copy.get(), i);
        if (!entry || !entry->path || GIT_INDEX_ENTRY_STAGE(entry) != 0 ||
            (entry->flags & GIT_INDEX_ENTRY_EXTENDED) != 0 || (entry->mode & kModeMask) != kRegularMode)
            continue;
        const QByteArray relative(entry->path);
        const auto file = stat(base + relative);
        if (!file || (file->mode & kModeMask) != kRegularMode)
            continue;
        if (sameEntryStat(*entry, *file) && !isRacy(*entry, indexStat))
            continue; // libgit2 trusts this one already
        const auto cached = known.constFind(relative);
        if (cached != known.constEnd() && cached->stat == *file) {
            next.insert(relative, *cached);
            git_index_entry updated = *entry;
            if (git_oid_equal(&cached->oid, &entry->id))
                applyStat(updated, *file);
            else
                smudge(updated, *file);
            updates.push_back(updated);
            continue;
        }
        toHash.push_back({*entry, relative, *file});
    }

    // Hash what is not known yet, spread over a few threads, each with its
    // own repository handle (handles are not shared between threads).
    std::vector<std::optional<git_oid>> hashes(toHash.size());
    if (!toHash.empty()) {
        const QByteArray gitDir(git_repository_path(repository));
        const size_t threads = std::min<size_t>(size_t(m_hashingThreads), (toHash.size() + 255) / 256);
        const auto work = [&](size_t first, size_t step) {
            git_repository *raw = nullptr;
            if (git_repository_open(&raw, gitDir.constData()) != 0 || !raw)
                return;
            GitRepositoryHandle own(raw);
            for (size_t i = first; i < toHash.size(); i += step) {
                git_oid oid;
                if (git_repository_hashfile(&oid, own.get(), toHash[i].path.constData(), GIT_OBJECT_BLOB, nullptr) == 0)
                    hashes[i] = oid;
            }
        };
        if (threads <= 1) {
            work(0, 1);
        } else {
            std::vector<std::thread> pool;
            for (size_t t = 0; t < threads; ++t)
                pool.emplace_back(work, t, threads);
            for (auto &thread : pool)
                thread.join();
        }
    }
    for (size_t i = 0; i < toHash.size(); ++i) {
        const Pending &pending = toHash[i];
        git_index_entry updated = pending.entry;
        // A file that changed while it was hashed, or within the second the
        // hashing started, could change again unseen: not remembered.
        const auto after = stat(base + pending.path);
        const bool stable = hashes[i] && after && *after == pending.before;
        if (stable && pending.before.mtimeSeconds < qint64(started))
            next.insert(pending.path, Known{pending.before, *hashes[i]});
        if (stable && git_oid_equal(&*hashes[i], &pending.entry.id))
            applyStat(updated, pending.before);
        else
            smudge(updated, pending.before);
        updates.push_back(updated);
    }
    for (git_index_entry &entry : updates) {
        if (git_index_add(copy.get(), &entry) != 0)
            return false;
    }

    {
        std::lock_guard guard(m_lock);
        m_tables.insert(rootPath, std::move(next));
        m_order.removeOne(rootPath);
        m_order.prepend(rootPath);
        while (m_order.size() > m_maximumRepositories)
            m_tables.remove(m_order.takeLast());
    }
    if (git_repository_set_index(repository, copy.get()) != 0)
        return false;
    git_index_set_caps(copy.get(), GIT_INDEX_CAPABILITY_FROM_OWNER);
    return true;
}

} // namespace tandro
