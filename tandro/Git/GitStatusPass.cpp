#include "tandro/Git/GitStatusPass.h"

#include "tandro/Git/GitIndexFile.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tandro {

namespace {

constexpr quint32 kTypeMask = 0170000;
constexpr quint32 kRegular = 0100000;
constexpr quint32 kSymlink = 0120000;
constexpr quint32 kGitlink = 0160000;

using FileStat = GitStatHashCache::FileStat;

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
    ~Fd() { reset(); }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Opens a folder below the working tree without following a symbolic link
// anywhere on the way: git does not look through a link that replaced a
// tracked folder, so neither may we.
Fd openFolder(int rootFd, std::string_view relative)
{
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
        if (errno != ENOSYS && errno != EPERM && errno != EINVAL)
            return Fd();
        noOpenat2.store(true, std::memory_order_relaxed);
    }
    Fd folder(::fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
    size_t start = 0;
    while (folder.valid() && start <= path.size()) {
        const size_t slash = std::min(path.find('/', start), path.size());
        const std::string component = path.substr(start, slash - start);
        folder = Fd(::openat(folder.get(), component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        start = slash + 1;
    }
    return folder;
}

bool sameStat(const git_index_entry &entry, const FileStat &file)
{
    return qint64(entry.mtime.seconds) == file.mtimeSeconds &&
           qint64(entry.mtime.nanoseconds) == file.mtimeNanoseconds &&
           qint64(entry.ctime.seconds) == file.ctimeSeconds &&
           qint64(entry.ctime.nanoseconds) == file.ctimeNanoseconds && entry.file_size == quint32(file.size) &&
           entry.ino == quint32(file.inode) && entry.uid == file.uid && entry.gid == file.gid;
}

// Racily clean: the file may have changed in the same second the index was
// written, so matching stat data proves nothing. Whole seconds, as the most
// careful reading of git's rule.
bool isRacy(const git_index_entry &entry, const std::optional<timespec> &indexTime)
{
    return indexTime && qint64(entry.mtime.seconds) >= qint64(indexTime->tv_sec);
}

std::string_view pathOf(const git_index_entry &entry)
{
    return std::string_view(entry.path);
}

std::string_view folderOf(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

const char *nameOf(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Byte order, as git sorts paths.
bool pathLess(std::string_view a, std::string_view b)
{
    return a < b;
}

// True when no filter can change how a working file is stored: no
// attributes anywhere and no line-end conversion. The blob id of a file is
// then the hash of its bytes, far cheaper than going through libgit2's
// filters (attribute lookups for every file).
bool storesFilesVerbatim(git_repository *repository, git_config *config,
                         const std::vector<const git_index_entry *> &entries)
{
    git_buf buffer{};
    if (git_config_get_string_buf(&buffer, config, "core.autocrlf") == 0) {
        const bool off = buffer.ptr && qstrcmp(buffer.ptr, "false") == 0;
        git_buf_dispose(&buffer);
        if (!off)
            return false;
    }
    if (git_config_get_string_buf(&buffer, config, "core.attributesfile") == 0) {
        const bool set = buffer.ptr && *buffer.ptr;
        git_buf_dispose(&buffer);
        if (set)
            return false;
    }
    QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    if (xdg.isEmpty())
        xdg = qgetenv("HOME") + "/.config";
    struct stat info;
    if (::stat((xdg + "/git/attributes").constData(), &info) == 0)
        return false;
    if (::stat((QByteArray(git_repository_path(repository)) + "info/attributes").constData(), &info) == 0)
        return false;
    for (const git_index_entry *entry : entries) {
        const std::string_view path = pathOf(*entry);
        if (path == ".gitattributes" || (path.size() > 15 && path.ends_with("/.gitattributes")))
            return false;
    }
    return true;
}

std::optional<git_oid> hashBytes(const char *data, size_t size)
{
    git_oid oid;
    if (git_odb_hash(&oid, data, size, GIT_OBJECT_BLOB) != 0)
        return std::nullopt;
    return oid;
}

std::optional<git_oid> hashFileAt(int folderFd, const char *name, quint64 size)
{
    Fd file(::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.valid())
        return std::nullopt;
    std::string bytes;
    bytes.resize(size_t(size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(file.get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt; // shorter than its stat said: it is changing
        done += size_t(got);
    }
    char extra;
    if (::read(file.get(), &extra, 1) > 0)
        return std::nullopt; // longer than its stat said: it is changing
    return hashBytes(bytes.data(), bytes.size());
}

std::optional<git_oid> hashLinkAt(int folderFd, const char *name, quint64 size)
{
    std::string target(size_t(size) + 1, '\0');
    const ssize_t got = ::readlinkat(folderFd, name, target.data(), target.size());
    if (got < 0 || size_t(got) > size_t(size))
        return std::nullopt;
    return hashBytes(target.data(), size_t(got));
}

// Runs work(t) for t = 0..count-1 on that many threads, one of them the
// calling one.
void runOnThreads(size_t count, const std::function<void(size_t)> &work)
{
    if (count <= 1) {
        work(0);
        return;
    }
    std::vector<std::thread> pool;
    pool.reserve(count - 1);
    for (size_t t = 1; t < count; ++t)
        pool.emplace_back(work, t);
    work(0);
    for (auto &thread : pool)
        thread.join();
}

quint32 worktreeModeOf(quint32 statMode, quint32 indexMode, bool trustFileMode)
{
    switch (statMode & kTypeMask) {
    case kSymlink:
        return kSymlink;
    case S_IFDIR:
        return kGitlink;
    case kRegular:
        if (!trustFileMode)
            return (indexMode & kTypeMask) == kRegular ? indexMode : 0100644;
        return (statMode & S_IXUSR) ? 0100755 : 0100644;
    default:
        return 0;
    }
}

// What the working tree holds for one stage-0 index entry.
struct WorktreeState {
    char change = '.'; // '.', 'M', 'D', 'T', 'A', or 'S' (a submodule to look into)
    quint32 mode = 0;  // mode as git reports it, 0 when absent
};

bool sameType(quint32 a, quint32 b)
{
    return (a & kTypeMask) == (b & kTypeMask);
}

struct HeadEntry {
    std::string path;
    quint32 mode;
    git_oid id;
};

// What HEAD holds for each index entry, and what it holds beyond the index.
class HeadComparison {
public:
    struct Side {
        bool present = false;
        quint32 mode = 0;
        git_oid id{};
    };

    HeadComparison(git_repository *repository, const std::vector<const git_index_entry *> &entries,
                   const std::vector<std::string_view> &paths, const GitIndexFile *indexFile)
        : staged(entries.size(), '.'), head(entries.size()), m_repository(repository), m_entries(entries),
          m_paths(paths), m_indexFile(indexFile)
    {}

    void run(const git_oid &treeId)
    {
        std::string prefix;
        compare(treeId, prefix, 0, m_entries.size());
    }
    // No commit yet: the index holds nothing but additions.
    void runWithoutHead() { added(0, m_entries.size()); }

    std::vector<char> staged; // HEAD against the index: '.', 'A', 'M', 'T'
    std::vector<Side> head;
    std::vector<HeadEntry> removed; // in HEAD, not in the index

private:
    static bool counts(const git_index_entry &entry)
    {
        return GIT_INDEX_ENTRY_STAGE(&entry) == 0 && (entry.flags_extended & GIT_INDEX_ENTRY_INTENT_TO_ADD) == 0;
    }

    // Index entries in [begin, end) that HEAD does not hold.
    void added(size_t begin, size_t end)
    {
        for (size_t i = begin; i < end; ++i) {
            if (counts(*m_entries[i]))
                staged[i] = 'A';
        }
    }

    void removeAll(const git_tree *tree, std::string &prefix)
    {
        const size_t base = prefix.size();
        for (size_t t = 0; t < git_tree_entrycount(tree); ++t) {
            const git_tree_entry *entry = git_tree_entry_byindex(tree, t);
            prefix.resize(base);
            prefix.append(git_tree_entry_name(entry));
            const quint32 mode = quint32(git_tree_entry_filemode(entry));
            if ((mode & kTypeMask) != 0040000) {
                removed.push_back({prefix, mode, *git_tree_entry_id(entry)});
                continue;
            }
            git_tree *raw = nullptr;
            if (git_tree_lookup(&raw, m_repository, git_tree_entry_id(entry)) != 0 || !raw)
                continue;
            const GitTreeHandle subtree(raw);
            prefix.push_back('/');
            removeAll(subtree.get(), prefix);
        }
        prefix.resize(base);
    }

    // The tree `treeId` at `prefix` ("" or "folder/") against the index
    // entries in [begin, end), which all start with `prefix`.
    void compare(const git_oid &treeId, std::string &prefix, size_t begin, size_t end)
    {
        // The index remembers the tree its entries of a folder make: when
        // that is HEAD's, the whole folder is unchanged without reading it.
        if (m_indexFile) {
            if (const git_oid *cached = m_indexFile->cachedTree(prefix); cached && git_oid_equal(cached, &treeId)) {
                for (size_t i = begin; i < end; ++i) {
                    if (counts(*m_entries[i]))
                        head[i] = {true, m_entries[i]->mode, m_entries[i]->id};
                }
                return;
            }
        }
        git_tree *raw = nullptr;
        if (git_tree_lookup(&raw, m_repository, &treeId) != 0 || !raw)
            return;
        const GitTreeHandle tree(raw);
        const size_t base = prefix.size();
        size_t i = begin;
        for (size_t t = 0; t < git_tree_entrycount(tree.get()); ++t) {
            const git_tree_entry *entry = git_tree_entry_byindex(tree.get(), t);
            prefix.resize(base);
            prefix.append(git_tree_entry_name(entry));
            const quint32 mode = quint32(git_tree_entry_filemode(entry));
            if ((mode & kTypeMask) == 0040000) {
                prefix.push_back('/');
                const std::string_view childPrefix(prefix);
                size_t first = i;
                while (first < end && m_paths[first] < childPrefix)
                    ++first;
                added(i, first);
                const auto last =
                    std::partition_point(m_paths.begin() + qsizetype(first), m_paths.begin() + qsizetype(end),
                                         [&](std::string_view other) { return other.starts_with(childPrefix); });
                const size_t stop = size_t(last - m_paths.begin());
                if (first == stop) {
                    git_tree *rawSubtree = nullptr;
                    if (git_tree_lookup(&rawSubtree, m_repository, git_tree_entry_id(entry)) == 0 && rawSubtree) {
                        const GitTreeHandle subtree(rawSubtree);
                        removeAll(subtree.get(), prefix);
                    }
                } else {
                    compare(*git_tree_entry_id(entry), prefix, first, stop);
                }
                i = stop;
                continue;
            }
            const std::string_view path(prefix);
            while (i < end && m_paths[i] < path) {
                added(i, i + 1);
                ++i;
            }
            if (i == end || m_paths[i] != path) {
                removed.push_back({prefix, mode, *git_tree_entry_id(entry)});
                continue;
            }
            // Every stage of the path meets the same HEAD entry.
            for (; i < end && m_paths[i] == path; ++i) {
                const git_index_entry &stage = *m_entries[i];
                if (!counts(stage))
                    continue;
                head[i] = {true, mode, *git_tree_entry_id(entry)};
                if (!sameType(stage.mode, mode))
                    staged[i] = 'T';
                else if (stage.mode != mode || !git_oid_equal(&stage.id, git_tree_entry_id(entry)))
                    staged[i] = 'M';
            }
        }
        added(i, end);
        prefix.resize(base);
    }

    git_repository *m_repository;
    const std::vector<const git_index_entry *> &m_entries;
    const std::vector<std::string_view> &m_paths;
    const GitIndexFile *m_indexFile;
};

bool isRepositoryFolder(int parentFd, const char *name)
{
    Fd folder(::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid())
        return false;
    struct stat info;
    if (::fstatat(folder.get(), ".git", &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (S_ISREG(info.st_mode))
        return true; // a "gitdir:" file
    return S_ISDIR(info.st_mode) && ::fstatat(folder.get(), ".git/HEAD", &info, AT_SYMLINK_NOFOLLOW) == 0;
}

struct Listed {
    std::string name;
    bool isFolder;
};

// The entries of an open folder, without "." and ".." and ".git".
std::vector<Listed> listFolder(int folderFd)
{
    std::vector<Listed> listed;
    const int own = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return listed;
    DIR *dir = ::fdopendir(own);
    if (!dir) {
        ::close(own);
        return listed;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if ((name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) || std::strcmp(name, ".git") == 0)
            continue;
        bool folder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info;
            folder = ::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        }
        listed.push_back({name, folder});
    }
    ::closedir(dir);
    return listed;
}

GitStatusEntry untrackedEntry(std::string_view path, qsizetype folderLength)
{
    GitStatusEntry entry;
    entry.kind = GitStatusEntry::Kind::untracked;
    entry.index = '?';
    entry.worktree = '?';
    entry.path = QByteArray(path.data(), qsizetype(path.size()));
    entry.untrackedFolderLength = folderLength;
    return entry;
}

} // namespace

GitStatusPass::GitStatusPass(git_repository *repository, GitStatHashCache *cache, QString cacheKey, int threads)
    : m_repository(repository), m_cache(cache), m_cacheKey(std::move(cacheKey)), m_threads(std::max(threads, 1))
{}

std::optional<std::vector<GitStatusEntry>> GitStatusPass::run()
{
    std::vector<GitStatusEntry> result;
    const char *workdir = git_repository_workdir(m_repository);
    if (!workdir)
        return result; // a bare repository has no working tree to compare
    const QByteArray indexPath = QByteArray(git_repository_path(m_repository)) + "index";
    // libgit2's own reading of the index is the fallback, and what finds
    // staged renames.
    std::optional<GitIndexFile> indexFile = GitIndexFile::read(indexPath);
    GitIndexHandle libraryIndex;
    const auto loadLibraryIndex = [&]() -> git_index * {
        if (!libraryIndex) {
            git_index *raw = nullptr;
            if (git_repository_index(&raw, m_repository) == 0)
                libraryIndex.reset(raw);
        }
        return libraryIndex.get();
    };
    if (!indexFile && !loadLibraryIndex())
        return std::nullopt;
    git_config *rawConfig = nullptr;
    if (git_repository_config_snapshot(&rawConfig, m_repository) != 0 || !rawConfig)
        return std::nullopt;
    GitConfigHandle config(rawConfig);
    int fileModeValue = 1;
    const bool trustFileMode = git_config_get_bool(&fileModeValue, config.get(), "core.filemode") != 0 || fileModeValue;

    std::optional<timespec> indexTime;
    {
        struct stat info;
        if (::stat(indexPath.constData(), &info) == 0)
            indexTime = info.st_mtim;
    }
    const Fd rootFd(::open(workdir, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!rootFd.valid())
        return std::nullopt;

    std::vector<const git_index_entry *> entries;
    if (indexFile) {
        entries.reserve(indexFile->entries().size());
        for (const git_index_entry &entry : indexFile->entries())
            entries.push_back(&entry);
    } else {
        const size_t count = git_index_entrycount(libraryIndex.get());
        entries.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            const git_index_entry *entry = git_index_get_byindex(libraryIndex.get(), i);
            if (entry && entry->path)
                entries.push_back(entry);
        }
    }
    // Each path's length, measured once.
    std::vector<std::string_view> paths(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        paths[i] = pathOf(*entries[i]);
    m_counters = {};
    m_counters.indexEntries = entries.size();

    // HEAD's tree (none before the first commit).
    git_tree *headTreeRaw = nullptr;
    {
        git_object *head = nullptr;
        if (git_revparse_single(&head, m_repository, "HEAD^{tree}") == 0 && head)
            headTreeRaw = reinterpret_cast<git_tree *>(head);
    }
    const GitTreeHandle headTree(headTreeRaw);
    // HEAD against the index, on a thread of its own while the working tree
    // is checked (with its own handle: handles are not shared by threads).
    std::optional<HeadComparison> headComparison;
    std::thread headReader;
    GitRepositoryHandle headRepository;
    {
        git_repository *own = nullptr;
        if (git_repository_open_ext(&own, workdir, GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr) == 0 && own)
            headRepository.reset(own);
    }
    headComparison.emplace(headRepository ? headRepository.get() : m_repository, entries, paths,
                           indexFile ? &*indexFile : nullptr);
    if (headTree) {
        const git_oid treeId = *git_tree_id(headTree.get());
        if (headRepository)
            headReader = std::thread([&headComparison, treeId] { headComparison->run(treeId); });
        else
            headComparison->run(treeId);
    } else {
        headComparison->runWithoutHead();
    }

    // Index against the working tree, in parallel over contiguous ranges (so
    // that the entries of one folder stay together and each file is looked
    // up relative to its open folder).
    const bool verbatim = storesFilesVerbatim(m_repository, config.get(), entries);
    const std::shared_ptr<const GitStatHashCache::Table> knownTable = m_cache ? m_cache->table(m_cacheKey) : nullptr;
    static const GitStatHashCache::Table nothingKnown;
    const GitStatHashCache::Table &known = knownTable ? *knownTable : nothingKnown;
    const time_t started = ::time(nullptr);
    std::vector<WorktreeState> states(entries.size());
    const size_t chunks = std::max<size_t>(1, std::min<size_t>(size_t(m_threads), entries.size() / 2048));
    struct ChunkOutcome {
        // What stays remembered (found again or newly learned), in order.
        GitStatHashCache::Table remembered;
        size_t cacheHits = 0;
        size_t learned = 0;
        size_t hashed = 0;
    };
    std::vector<ChunkOutcome> outcomes(chunks);
    const QByteArray workdirPath(workdir);
    runOnThreads(chunks, [&](size_t chunk) {
        ChunkOutcome &outcome = outcomes[chunk];
        const size_t begin = entries.size() * chunk / chunks;
        const size_t end = entries.size() * (chunk + 1) / chunks;
        std::string_view currentFolder;
        bool haveFolder = false;
        Fd folderFd;
        GitRepositoryHandle ownRepository; // for filtered hashing, opened on first need
        if (begin >= end)
            return;
        // The remembered files are in path order like the entries: the
        // chunk walks them alongside, from the first one of its range.
        auto nextKnown = std::lower_bound(known.begin(), known.end(), paths[begin],
                                          [](const GitStatHashCache::Remembered &remembered, std::string_view path) {
                                              return std::string_view(remembered.path.constData(),
                                                                      size_t(remembered.path.size())) < path;
                                          });
        for (size_t i = begin; i < end; ++i) {
            const git_index_entry &entry = *entries[i];
            WorktreeState &state = states[i];
            const std::string_view folder = folderOf(paths[i]);
            if (!haveFolder || folder != currentFolder) {
                folderFd = openFolder(rootFd.get(), folder);
                currentFolder = folder;
                haveFolder = true;
            }
            const bool intentToAdd = (entry.flags_extended & GIT_INDEX_ENTRY_INTENT_TO_ADD) != 0;
            const bool skipped = (entry.flags_extended & GIT_INDEX_ENTRY_SKIP_WORKTREE) != 0 ||
                                 (entry.flags & GIT_INDEX_ENTRY_VALID) != 0;
            if (skipped && GIT_INDEX_ENTRY_STAGE(&entry) == 0) {
                state.mode = entry.mode;
                continue;
            }
            const char *name = nameOf(entry.path);
            const std::optional<FileStat> file =
                folderFd.valid() ? GitStatHashCache::statAt(folderFd.get(), name) : std::nullopt;
            if (!file) {
                state.change = 'D';
                continue;
            }
            const quint32 type = file->mode & kTypeMask;
            state.mode = worktreeModeOf(file->mode, entry.mode, trustFileMode);
            if (GIT_INDEX_ENTRY_STAGE(&entry) != 0)
                continue; // an unmerged path: only its working mode is reported
            if (intentToAdd) {
                state.change = 'A';
                continue;
            }
            if ((entry.mode & kTypeMask) == kGitlink) {
                state.change = type == S_IFDIR ? 'S' : 'T';
                continue;
            }
            if (type == S_IFDIR) {
                state.change = 'D'; // a folder where a file was: the file is gone
                state.mode = 0;
                continue;
            }
            if (type != kRegular && type != kSymlink) {
                state.change = 'D';
                state.mode = 0;
                continue;
            }
            if (!sameType(entry.mode, file->mode)) {
                state.change = 'T';
                continue;
            }
            if (type == kRegular && trustFileMode && entry.mode != state.mode) {
                state.change = 'M';
                continue;
            }
            if (sameStat(entry, *file) && !isRacy(entry, indexTime))
                continue;
            if (entry.file_size != quint32(file->size) && entry.file_size != 0) {
                state.change = 'M';
                continue;
            }
            // The stat data cannot vouch for the file: its content must.
            const auto knownPath = [](const GitStatHashCache::Remembered &remembered) {
                return std::string_view(remembered.path.constData(), size_t(remembered.path.size()));
            };
            while (nextKnown != known.end() && knownPath(*nextKnown) < paths[i])
                ++nextKnown;
            if (nextKnown != known.end() && knownPath(*nextKnown) == paths[i] && nextKnown->known.stat == *file) {
                ++outcome.cacheHits;
                outcome.remembered.push_back(*nextKnown);
                if (!git_oid_equal(&nextKnown->known.oid, &entry.id))
                    state.change = 'M';
                continue;
            }
            std::optional<git_oid> hash;
            if (type == kSymlink)
                hash = hashLinkAt(folderFd.get(), name, file->size);
            else if (verbatim)
                hash = hashFileAt(folderFd.get(), name, file->size);
            else {
                if (!ownRepository) {
                    git_repository *own = nullptr;
                    if (git_repository_open_ext(&own, workdirPath.constData(), GIT_REPOSITORY_OPEN_NO_SEARCH,
                                                nullptr) == 0)
                        ownRepository.reset(own);
                }
                git_oid oid;
                if (ownRepository &&
                    git_repository_hashfile(&oid, ownRepository.get(), entry.path, GIT_OBJECT_BLOB, nullptr) == 0)
                    hash = oid;
            }
            ++outcome.hashed;
            if (!hash || !git_oid_equal(&*hash, &entry.id))
                state.change = 'M';
            // Remembered only when the file held still while it was hashed
            // and its last change lies in an earlier second than the
            // hashing: a later change would otherwise go unseen.
            if (hash && file->mtimeSeconds < qint64(started)) {
                const auto after = GitStatHashCache::statAt(folderFd.get(), name);
                if (after && *after == *file) {
                    outcome.remembered.push_back(
                        {QByteArray(paths[i].data(), qsizetype(paths[i].size())), {*file, *hash}});
                    ++outcome.learned;
                }
            }
        }
    });

    size_t cacheHits = 0;
    size_t learned = 0;
    for (const ChunkOutcome &outcome : outcomes) {
        cacheHits += outcome.cacheHits;
        learned += outcome.learned;
        m_counters.hashed += outcome.hashed;
    }
    m_counters.provenByCache = cacheHits;
    // Unchanged when nothing was learned and everything remembered was
    // needed again.
    if (m_cache && (learned > 0 || cacheHits != known.size())) {
        GitStatHashCache::Table next;
        next.reserve(cacheHits + learned);
        for (ChunkOutcome &outcome : outcomes)
            std::move(outcome.remembered.begin(), outcome.remembered.end(), std::back_inserter(next));
        m_cache->store(m_cacheKey, std::move(next));
    }

    // Untracked files: every folder that holds tracked files is listed (in
    // parallel); what it holds beyond the index is a candidate. First the
    // folders, each with the names of what it holds; the index's order keeps
    // every folder's entries together.
    struct TrackedFolder {
        std::string_view path; // empty for the root
        std::vector<std::string_view> files;
        std::vector<std::string_view> gitlinks;
        std::vector<std::string_view> subfolders;
    };
    std::vector<TrackedFolder> folders(1);
    {
        struct Range {
            size_t prefix;
            size_t begin;
            size_t end;
            size_t folder;
        };
        std::vector<Range> pending{{0, 0, entries.size(), 0}};
        while (!pending.empty()) {
            const Range range = pending.back();
            pending.pop_back();
            for (size_t i = range.begin; i < range.end;) {
                const std::string_view path = paths[i];
                const std::string_view rest = path.substr(range.prefix);
                const size_t slash = rest.find('/');
                if (slash == std::string_view::npos) {
                    folders[range.folder].files.push_back(rest);
                    if ((entries[i]->mode & kTypeMask) == kGitlink)
                        folders[range.folder].gitlinks.push_back(rest);
                    ++i;
                    continue;
                }
                const std::string_view childPrefix = path.substr(0, range.prefix + slash + 1);
                const auto childEnd =
                    std::partition_point(paths.begin() + qsizetype(i) + 1, paths.begin() + qsizetype(range.end),
                                         [&](std::string_view other) { return other.starts_with(childPrefix); });
                const size_t end = size_t(childEnd - paths.begin());
                folders[range.folder].subfolders.push_back(rest.substr(0, slash));
                pending.push_back({childPrefix.size(), i, end, folders.size()});
                folders.push_back({path.substr(0, range.prefix + slash), {}, {}, {}});
                i = end;
            }
        }
        for (TrackedFolder &folder : folders) {
            for (auto *names : {&folder.files, &folder.gitlinks, &folder.subfolders}) {
                if (!std::is_sorted(names->begin(), names->end()))
                    std::sort(names->begin(), names->end());
            }
        }
    }
    struct Candidate {
        std::string path;
        bool isFolder;
    };
    const size_t listChunks = std::max<size_t>(1, std::min<size_t>(size_t(m_threads), folders.size() / 8));
    std::vector<std::vector<Candidate>> candidatesPerChunk(listChunks);
    std::atomic<size_t> nextFolder{0};
    runOnThreads(listChunks, [&](size_t chunk) {
        std::string buffer;
        for (size_t f = nextFolder++; f < folders.size(); f = nextFolder++) {
            const TrackedFolder &folder = folders[f];
            const Fd folderFd = openFolder(rootFd.get(), folder.path);
            if (!folderFd.valid())
                continue;
            const auto holds = [](const std::vector<std::string_view> &names, std::string_view name) {
                return std::binary_search(names.begin(), names.end(), name);
            };
            for (const Listed &listed : listFolder(folderFd.get())) {
                if (listed.isFolder && holds(folder.subfolders, listed.name))
                    continue;
                // A tracked name is no candidate, unless a folder now stands
                // where a file was.
                if (holds(folder.files, listed.name) && (!listed.isFolder || holds(folder.gitlinks, listed.name)))
                    continue;
                buffer.assign(folder.path);
                if (!buffer.empty())
                    buffer.push_back('/');
                buffer.append(listed.name);
                candidatesPerChunk[chunk].push_back({buffer, listed.isFolder});
            }
        }
    });
    m_counters.foldersListed = folders.size();

    std::vector<Candidate> candidates;
    for (auto &chunk : candidatesPerChunk)
        std::move(chunk.begin(), chunk.end(), std::back_inserter(candidates));
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate &a, const Candidate &b) { return pathLess(a.path, b.path); });
    std::vector<GitStatusEntry> untracked;
    const auto isIgnored = [&](const std::string &path) {
        int ignored = 0;
        return git_ignore_path_is_ignored(&ignored, m_repository, path.c_str()) == 0 && ignored == 1;
    };
    // Inside a folder that holds nothing tracked, everything not ignored is
    // untracked; a repository of its own is one entry.
    std::function<void(int, const std::string &, qsizetype)> walkUntracked = [&](int folderFd,
                                                                                 const std::string &folder,
                                                                                 qsizetype top) {
        std::vector<Listed> listed = listFolder(folderFd);
        ++m_counters.foldersListed;
        std::sort(listed.begin(), listed.end(), [](const Listed &a, const Listed &b) { return a.name < b.name; });
        for (const Listed &child : listed) {
            const std::string path = folder + '/' + child.name;
            if (isIgnored(path))
                continue;
            if (!child.isFolder) {
                untracked.push_back(untrackedEntry(path, top));
                continue;
            }
            if (isRepositoryFolder(folderFd, child.name.c_str())) {
                untracked.push_back(untrackedEntry(path + '/', top));
                continue;
            }
            const Fd childFd(::openat(folderFd, child.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (childFd.valid())
                walkUntracked(childFd.get(), path, top);
        }
    };
    // With core.ignorecase, git takes a name that differs from a tracked
    // one only in ASCII case for the tracked one: such a file is not
    // untracked, and such a folder is looked into as a tracked folder.
    int ignoreCaseValue = 0;
    const bool ignoreCase =
        git_config_get_bool(&ignoreCaseValue, config.get(), "core.ignorecase") == 0 && ignoreCaseValue;
    const auto folded = [](std::string_view path) {
        std::string out(path);
        for (char &c : out) {
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        }
        return out;
    };
    QSet<QByteArray> foldedFiles;
    QSet<QByteArray> foldedFolders;
    if (ignoreCase) {
        const auto key = [&](std::string_view path) {
            const std::string text = folded(path);
            return QByteArray(text.data(), qsizetype(text.size()));
        };
        for (const std::string_view path : paths)
            foldedFiles.insert(key(path));
        for (const TrackedFolder &folder : folders) {
            if (!folder.path.empty())
                foldedFolders.insert(key(folder.path));
        }
    }
    const auto tracksFolded = [&](const QSet<QByteArray> &set, const std::string &path) {
        const std::string text = folded(path);
        return set.contains(QByteArray::fromRawData(text.data(), qsizetype(text.size())));
    };
    std::function<void(const std::string &, bool)> consider = [&](const std::string &path, bool isFolder) {
        if (ignoreCase && !isFolder && tracksFolded(foldedFiles, path))
            return;
        if (ignoreCase && isFolder && tracksFolded(foldedFolders, path)) {
            const Fd folderFd = openFolder(rootFd.get(), path);
            if (!folderFd.valid())
                return;
            std::vector<Listed> listed = listFolder(folderFd.get());
            ++m_counters.foldersListed;
            for (const Listed &child : listed)
                consider(path + '/' + child.name, child.isFolder);
            return;
        }
        if (isIgnored(path))
            return;
        if (!isFolder) {
            untracked.push_back(untrackedEntry(path, 0));
            return;
        }
        const std::string_view parent = folderOf(path);
        const Fd parentFd = openFolder(rootFd.get(), parent);
        if (!parentFd.valid())
            return;
        const char *name = nameOf(path.c_str());
        if (isRepositoryFolder(parentFd.get(), name)) {
            untracked.push_back(untrackedEntry(path + '/', qsizetype(path.size() + 1)));
            return;
        }
        const Fd folderFd(::openat(parentFd.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folderFd.valid())
            walkUntracked(folderFd.get(), path, qsizetype(path.size()));
    };
    for (const Candidate &candidate : candidates)
        consider(candidate.path, candidate.isFolder);
    std::sort(untracked.begin(), untracked.end(),
              [](const GitStatusEntry &a, const GitStatusEntry &b) { return a.path < b.path; });

    // HEAD against the index.
    if (headReader.joinable())
        headReader.join();
    // Submodules as libgit2 knows them: in the index, in HEAD, or named in
    // .gitmodules.
    m_submodulePaths.clear();
    for (const git_index_entry *entry : entries) {
        if ((entry->mode & kTypeMask) == kGitlink)
            m_submodulePaths.emplace_back(entry->path);
    }
    for (const HeadEntry &entry : headComparison->removed) {
        if ((entry.mode & kTypeMask) == kGitlink)
            m_submodulePaths.emplace_back(entry.path.data(), qsizetype(entry.path.size()));
    }
    {
        const QByteArray modulesFile = QByteArray(workdir) + ".gitmodules";
        git_config *modules = nullptr;
        if (::access(modulesFile.constData(), F_OK) == 0 &&
            git_config_open_ondisk(&modules, modulesFile.constData()) == 0 && modules) {
            const GitConfigHandle owned(modules);
            git_config_foreach_match(
                modules, "^submodule\\..*\\.path$",
                [](const git_config_entry *entry, void *payload) {
                    if (entry->value && *entry->value)
                        static_cast<std::vector<QByteArray> *>(payload)->emplace_back(entry->value);
                    return 0;
                },
                &m_submodulePaths);
        }
    }
    std::sort(m_submodulePaths.begin(), m_submodulePaths.end());
    m_submodulePaths.erase(std::unique(m_submodulePaths.begin(), m_submodulePaths.end()), m_submodulePaths.end());

    const std::vector<char> &staged = headComparison->staged;
    const std::vector<HeadComparison::Side> &headOf = headComparison->head;
    const std::vector<HeadEntry> &removed = headComparison->removed;

    // Staged renames: libgit2 pairs what was added with what was removed,
    // looking only at those paths.
    QHash<QByteArray, QByteArray> renamedFrom; // new path -> old path
    const bool anyAdded = std::find(staged.begin(), staged.end(), 'A') != staged.end();
    if (anyAdded && !removed.empty() && headTree) {
        std::vector<std::string> paths;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (staged[i] == 'A')
                paths.emplace_back(entries[i]->path);
        }
        for (const HeadEntry &gone : removed)
            paths.push_back(gone.path);
        std::vector<char *> pointers;
        for (std::string &path : paths)
            pointers.push_back(path.data());
        git_diff_options options;
        git_diff_options_init(&options, GIT_DIFF_OPTIONS_VERSION);
        options.flags |= GIT_DIFF_DISABLE_PATHSPEC_MATCH;
        options.pathspec.strings = pointers.data();
        options.pathspec.count = pointers.size();
        git_diff *rawDiff = nullptr;
        git_index *index = loadLibraryIndex();
        if (index && git_diff_tree_to_index(&rawDiff, m_repository, headTree.get(), index, &options) == 0 && rawDiff) {
            GitDiffHandle diff(rawDiff);
            git_diff_find_options find;
            git_diff_find_options_init(&find, GIT_DIFF_FIND_OPTIONS_VERSION);
            find.flags = GIT_DIFF_FIND_RENAMES;
            if (git_diff_find_similar(diff.get(), &find) == 0) {
                const size_t deltas = git_diff_num_deltas(diff.get());
                for (size_t d = 0; d < deltas; ++d) {
                    const git_diff_delta *delta = git_diff_get_delta(diff.get(), d);
                    if (delta && delta->status == GIT_DELTA_RENAMED)
                        renamedFrom.insert(QByteArray(delta->new_file.path), QByteArray(delta->old_file.path));
                }
            }
        }
    }
    QSet<QByteArray> renamedAway;
    for (const QByteArray &old : std::as_const(renamedFrom))
        renamedAway.insert(old);

    // Submodules: a commit of their own, changed or untracked content.
    const auto inspectSubmodule = [&](const git_index_entry &entry, GitStatusEntry &out) {
        const QByteArray path = workdirPath + entry.path;
        git_repository *raw = nullptr;
        if (git_repository_open_ext(&raw, path.constData(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr) != 0 || !raw)
            return; // not checked out: nothing to tell
        GitRepositoryHandle submodule(raw);
        git_oid head;
        if (git_reference_name_to_id(&head, submodule.get(), "HEAD") == 0)
            out.submoduleCommitChanged = !git_oid_equal(&head, &entry.id);
        GitStatusPass inner(submodule.get(), nullptr, QString(), 1);
        if (const auto changes = inner.run()) {
            for (const GitStatusEntry &change : *changes) {
                if (change.kind == GitStatusEntry::Kind::untracked)
                    out.submoduleUntracked = true;
                else
                    out.submoduleModified = true;
            }
        }
    };

    std::vector<GitStatusEntry> tracked;
    for (size_t i = 0; i < entries.size();) {
        const git_index_entry &entry = *entries[i];
        const std::string_view path = paths[i];
        if (GIT_INDEX_ENTRY_STAGE(&entry) != 0) {
            GitStatusEntry out;
            out.kind = GitStatusEntry::Kind::unmerged;
            out.path = QByteArray(path.data(), qsizetype(path.size()));
            int stages = 0;
            for (; i < entries.size() && paths[i] == path; ++i) {
                const int stage = GIT_INDEX_ENTRY_STAGE(entries[i]);
                if (stage < 1 || stage > 3)
                    continue;
                stages |= 1 << (stage - 1);
                out.stageModes[size_t(stage - 1)] = entries[i]->mode;
                out.stageIds[size_t(stage - 1)] = entries[i]->id;
                if (states[i].mode)
                    out.worktreeMode = states[i].mode;
            }
            static constexpr const char *kCodes[8] = {"..", "DD", "AU", "UD", "UA", "DU", "AA", "UU"};
            out.index = kCodes[stages][0];
            out.worktree = kCodes[stages][1];
            tracked.push_back(std::move(out));
            continue;
        }
        const WorktreeState &state = states[i];
        if (staged[i] == '.' && state.change == '.') {
            ++i;
            continue;
        }
        GitStatusEntry out;
        out.index = staged[i];
        out.worktree = state.change == 'S' ? '.' : state.change;
        // An entry only meant to be added is not in the index yet.
        if ((entry.flags_extended & GIT_INDEX_ENTRY_INTENT_TO_ADD) == 0) {
            out.indexMode = entry.mode;
            out.indexId = entry.id;
        }
        out.worktreeMode = state.change == 'D' ? 0 : (state.mode ? state.mode : entry.mode);
        if (headOf[i].present) {
            out.headMode = headOf[i].mode;
            out.headId = headOf[i].id;
        }
        out.path = QByteArray(path.data(), qsizetype(path.size()));
        out.isSubmodule = (out.headMode & kTypeMask) == kGitlink || (entry.mode & kTypeMask) == kGitlink;
        if (state.change == 'S') {
            inspectSubmodule(entry, out);
            if (out.submoduleCommitChanged || out.submoduleModified || out.submoduleUntracked)
                out.worktree = 'M';
        }
        if (const auto from = out.index == 'A' ? renamedFrom.constFind(out.path) : renamedFrom.constEnd();
            from != renamedFrom.constEnd()) {
            out.kind = GitStatusEntry::Kind::renamed;
            out.index = 'R';
            out.originalPath = *from;
            for (const HeadEntry &gone : removed) {
                if (gone.path == std::string_view(from->constData(), size_t(from->size()))) {
                    out.headMode = gone.mode;
                    out.headId = gone.id;
                }
            }
        }
        ++i;
        if (out.index != '.' || out.worktree != '.')
            tracked.push_back(std::move(out));
    }
    for (const HeadEntry &gone : removed) {
        const QByteArray path(gone.path.data(), qsizetype(gone.path.size()));
        if (renamedAway.contains(path))
            continue;
        GitStatusEntry out;
        out.index = 'D';
        out.headMode = gone.mode;
        out.headId = gone.id;
        out.path = path;
        out.isSubmodule = (gone.mode & kTypeMask) == kGitlink;
        tracked.push_back(std::move(out));
    }
    std::stable_sort(tracked.begin(), tracked.end(),
                     [](const GitStatusEntry &a, const GitStatusEntry &b) { return a.path < b.path; });

    result = std::move(tracked);
    std::move(untracked.begin(), untracked.end(), std::back_inserter(result));
    return result;
}

} // namespace tandro
