#include "tandro/Git/GitStatHashCache.h"

#include <git2/sys/repository.h>

#include <QFile>

#include <algorithm>
#include <ctime>
#include <thread>
#include <vector>

#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// True when no filter can change how a working file is stored: no
// attributes anywhere and no line-end conversion. The blob id of a file is
// then the hash of its bytes, which is far cheaper to get than through
// libgit2's filter machinery (attribute lookups for every file).
bool storesFilesVerbatim(git_repository *repository, git_index *index)
{
    git_config *raw = nullptr;
    if (git_repository_config_snapshot(&raw, repository) != 0 || !raw)
        return false;
    GitConfigHandle config(raw);
    const char *value = nullptr;
    if (git_config_get_string(&value, config.get(), "core.autocrlf") == 0 && value && qstrcmp(value, "false") != 0)
        return false;
    if (git_config_get_string(&value, config.get(), "core.attributesfile") == 0 && value && *value)
        return false;
    QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    if (xdg.isEmpty())
        xdg = qgetenv("HOME") + "/.config";
    struct stat info;
    if (::stat((xdg + "/git/attributes").constData(), &info) == 0)
        return false;
    if (::stat((QByteArray(git_repository_path(repository)) + "info/attributes").constData(), &info) == 0)
        return false;
    const size_t count = git_index_entrycount(index);
    for (size_t i = 0; i < count; ++i) {
        const git_index_entry *entry = git_index_get_byindex(index, i);
        if (!entry || !entry->path)
            continue;
        const QByteArrayView path(entry->path);
        if (path == ".gitattributes" || path.endsWith("/.gitattributes"))
            return false;
    }
    return true;
}

std::optional<git_oid> hashVerbatim(const QByteArray &path)
{
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    git_oid oid;
    if (file.size() > 64 * 1024 * 1024) {
        if (git_odb_hashfile(&oid, path.constData(), GIT_OBJECT_BLOB) != 0)
            return std::nullopt;
        return oid;
    }
    const QByteArray bytes = file.readAll();
    if (git_odb_hash(&oid, bytes.constData(), size_t(bytes.size()), GIT_OBJECT_BLOB) != 0)
        return std::nullopt;
    return oid;
}

// Runs work(t, used) on `used` threads (t = 0..used-1); one stays on the
// calling thread.
template <typename Work> void runOnThreads(size_t used, const Work &work)
{
    if (used <= 1) {
        work(size_t(0), size_t(1));
        return;
    }
    std::vector<std::thread> pool;
    for (size_t t = 0; t < used; ++t)
        pool.emplace_back([&work, t, used] { work(t, used); });
    for (auto &thread : pool)
        thread.join();
}

// Strides 0..count-1 over up to `threads` threads; small jobs stay on the
// calling thread.
template <typename Work> void parallelFor(size_t count, int threads, const Work &work)
{
    runOnThreads(std::min<size_t>(size_t(std::max(threads, 1)), (count + 1023) / 1024), work);
}

} // namespace

GitStatHashCache::GitStatHashCache(int maximumRepositories, int hashingThreads, size_t minimumProvenForCopy)
    : m_maximumRepositories(maximumRepositories), m_minimumProvenForCopy(minimumProvenForCopy),
      m_hashingThreads(hashingThreads > 0 ? hashingThreads : std::clamp(int(std::thread::hardware_concurrency()), 1, 8))
{}

std::optional<GitStatHashCache::FileStat> GitStatHashCache::stat(const QByteArray &path)
{
    return statAt(AT_FDCWD, path.constData());
}

std::optional<GitStatHashCache::FileStat> GitStatHashCache::statAt(int folderFd, const char *name)
{
    struct stat info;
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

    Table known;
    {
        std::lock_guard guard(m_lock);
        known = m_tables.value(rootPath);
    }
    const time_t started = ::time(nullptr);

    // Entries are copied by value; their paths point into the index on disk,
    // which stays loaded until the copy is built.
    const size_t count = git_index_entrycount(disk.get());
    std::vector<git_index_entry> entries;
    entries.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        if (const git_index_entry *entry = git_index_get_byindex(disk.get(), i))
            entries.push_back(*entry);
    }

    struct Pending {
        size_t position;
        FileStat before;
    };
    // Stat every eligible working file first, in parallel: on large trees
    // this pass costs as much as the path lookups of the status pass itself.
    std::vector<std::optional<FileStat>> stats(entries.size());
    const size_t baseLength = qstrlen(workdir);
    const size_t chunks = std::max<size_t>(1, std::min<size_t>(size_t(m_hashingThreads), entries.size() / 1024));
    runOnThreads(chunks, [&](size_t chunk, size_t) {
        // Contiguous ranges keep the entries of one folder together, so each
        // file is looked up relative to its open folder, not from the root.
        const size_t begin = entries.size() * chunk / chunks;
        const size_t end = entries.size() * (chunk + 1) / chunks;
        std::string folder;
        int folderFd = -1;
        for (size_t i = begin; i < end; ++i) {
            const git_index_entry &entry = entries[i];
            if (!entry.path || GIT_INDEX_ENTRY_STAGE(&entry) != 0 || (entry.flags & GIT_INDEX_ENTRY_EXTENDED) != 0 ||
                (entry.mode & kModeMask) != kRegularMode)
                continue;
            const char *slash = std::strrchr(entry.path, '/');
            const std::string_view entryFolder(entry.path, slash ? size_t(slash - entry.path) : 0);
            if (folderFd < 0 || entryFolder != folder) {
                if (folderFd >= 0)
                    ::close(folderFd);
                folder.assign(entryFolder);
                std::string full(workdir, baseLength);
                full.append(folder);
                folderFd = ::open(full.empty() ? "." : full.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                if (folderFd < 0) {
                    folder.clear();
                    continue;
                }
            }
            stats[i] = statAt(folderFd, slash ? slash + 1 : entry.path);
        }
        if (folderFd >= 0)
            ::close(folderFd);
    });

    std::vector<Pending> toHash;
    std::string path(workdir);
    Table next;
    next.reserve(known.size());
    bool anyChange = false;
    size_t provenClean = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        git_index_entry &entry = entries[i];
        const std::optional<FileStat> &file = stats[i];
        if (!file || (file->mode & kModeMask) != kRegularMode)
            continue;
        if (sameEntryStat(entry, *file) && !isRacy(entry, indexStat))
            continue; // libgit2 trusts this one already
        anyChange = true;
        const QByteArray lookup = QByteArray::fromRawData(entry.path, qsizetype(qstrlen(entry.path)));
        const auto cached = known.constFind(lookup);
        if (cached != known.constEnd() && cached->stat == *file) {
            next.insert(QByteArray(entry.path), *cached);
            if (git_oid_equal(&cached->oid, &entry.id)) {
                applyStat(entry, *file);
                ++provenClean;
            } else
                smudge(entry, *file);
            continue;
        }
        toHash.push_back({i, *file});
    }
    if (!anyChange)
        return false; // the index on disk is as good as any copy

    // Hash what is not known yet, spread over a few threads.
    std::vector<std::optional<git_oid>> hashes(toHash.size());
    if (!toHash.empty()) {
        const QByteArray gitDir(git_repository_path(repository));
        const bool verbatim = storesFilesVerbatim(repository, disk.get());
        const auto work = [&](size_t first, size_t step) {
            std::string filePath(workdir);
            if (verbatim) {
                for (size_t i = first; i < toHash.size(); i += step) {
                    filePath.resize(baseLength);
                    filePath.append(entries[toHash[i].position].path);
                    hashes[i] = hashVerbatim(QByteArray::fromStdString(filePath));
                }
                return;
            }
            // Filters apply: libgit2 hashes, each thread with its own handle
            // (handles are not shared between threads).
            git_repository *raw = nullptr;
            if (git_repository_open(&raw, gitDir.constData()) != 0 || !raw)
                return;
            GitRepositoryHandle own(raw);
            for (size_t i = first; i < toHash.size(); i += step) {
                git_oid oid;
                if (git_repository_hashfile(&oid, own.get(), entries[toHash[i].position].path, GIT_OBJECT_BLOB,
                                            nullptr) == 0)
                    hashes[i] = oid;
            }
        };
        parallelFor(toHash.size(), m_hashingThreads, work);
    }
    for (size_t i = 0; i < toHash.size(); ++i) {
        const Pending &pending = toHash[i];
        git_index_entry &entry = entries[pending.position];
        // A file that changed while it was hashed, or within the second the
        // hashing started, could change again unseen: not remembered.
        path.resize(baseLength);
        path.append(entry.path);
        const auto after = stat(QByteArray::fromRawData(path.data(), qsizetype(path.size())));
        const bool stable = hashes[i] && after && *after == pending.before;
        if (stable && pending.before.mtimeSeconds < qint64(started))
            next.insert(QByteArray(entry.path), Known{pending.before, *hashes[i]});
        if (stable && git_oid_equal(&*hashes[i], &entry.id)) {
            applyStat(entry, pending.before);
            ++provenClean;
        } else
            smudge(entry, pending.before);
    }

    {
        std::lock_guard guard(m_lock);
        m_tables.insert(rootPath, std::move(next));
        m_order.removeOne(rootPath);
        m_order.prepend(rootPath);
        while (m_order.size() > m_maximumRepositories)
            m_tables.remove(m_order.takeLast());
    }
    // Copying a large index costs more than letting libgit2 hash a few
    // files: the copy pays off only when many entries were proven clean.
    if (provenClean < std::max(m_minimumProvenForCopy, entries.size() / 50))
        return false;

    // The copy: entries come sorted, so each one is appended at its end.
    git_index *rawCopy = nullptr;
    if (git_index_new(&rawCopy) != 0 || !rawCopy)
        return false;
    GitIndexHandle copy(rawCopy);
    for (const git_index_entry &entry : entries) {
        if (git_index_add(copy.get(), &entry) != 0)
            return false;
    }

    if (git_repository_set_index(repository, copy.get()) != 0)
        return false;
    git_index_set_caps(copy.get(), GIT_INDEX_CAPABILITY_FROM_OWNER);
    return true;
}

} // namespace tandro
