#include "tandro/Git/GitStatusPass.h"

#include "tandro/Git/GitCleanFilter.h"
#include "tandro/Git/GitIgnoreRules.h"
#include "tandro/Git/GitIndexFile.h"
#include "tandro/Git/GitPassThreads.h"
#include "tandro/Git/GitReadBound.h"
#include "tandro/Git/GitRenameDetector.h"
#include "tandro/Git/GitWorkingTree.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tandro {

namespace {

constexpr quint32 kTypeMask = 0170000;
constexpr quint32 kRegular = 0100000;
constexpr quint32 kSymlink = 0120000;
constexpr quint32 kGitlink = 0160000;

using FileStat = GitStatHashCache::FileStat;

using GitWorkingTree::Fd;
using GitWorkingTree::openFolder;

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

std::optional<git_oid> hashBytes(const char *data, size_t size)
{
    git_oid oid;
    if (git_odb_hash(&oid, data, size, GIT_OBJECT_BLOB) != 0)
        return std::nullopt;
    return oid;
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
// calling one; every thread is joined, also when one fails to start.
void runOnThreads(size_t count, const std::function<void(size_t)> &work)
{
    GitPassThreads::run(count, [&work](size_t t) {
        const GitReadBound bound; // these threads read ignore rules too
        work(t);
    });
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
        // A FIFO, socket or device counts as a regular file to git.
        return (statMode & S_IXUSR) ? 0100755 : 0100644;
    }
}

// What the working tree holds for one stage-0 index entry.
struct WorktreeState {
    char change = '.';             // '.', 'M', 'D', 'T', 'A', or 'S' (a submodule to look into)
    quint32 mode = 0;              // mode as git reports it, 0 when absent
    bool becameRepository = false; // a repository with a commit where a file was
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

// A small file of a git folder, read whole; none when it is missing or no
// regular file (never waited on).
std::optional<QByteArray> readGitFile(const QByteArray &path, qint64 limit = 1024 * 1024)
{
    return GitWorkingTree::readRegularFile(AT_FDCWD, path.constData(), limit, /*followLink=*/true);
}

bool isHexId(std::string_view text)
{
    if (text.size() < 40)
        return false;
    for (size_t i = 0; i < 40; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

// git's test of a HEAD: a link into refs/, a "ref: refs/..." line or an id.
bool isValidHead(const QByteArray &gitDir)
{
    const QByteArray head = gitDir + "/HEAD";
    struct stat info;
    if (::lstat(head.constData(), &info) != 0)
        return false;
    if (S_ISLNK(info.st_mode)) {
        char target[256];
        const ssize_t length = ::readlink(head.constData(), target, sizeof target - 1);
        return length >= 5 && std::memcmp(target, "refs/", 5) == 0;
    }
    const auto text = readGitFile(head, 255);
    if (!text)
        return false;
    std::string_view content(text->constData(), size_t(text->size()));
    if (content.starts_with("ref:")) {
        content.remove_prefix(4);
        while (!content.empty() && std::isspace(static_cast<unsigned char>(content.front())))
            content.remove_prefix(1);
        if (content.starts_with("refs/"))
            return true;
    }
    return isHexId(std::string_view(text->constData(), size_t(text->size())));
}

// The folder the repository's objects and refs live in: a "commondir" file
// names it for a linked worktree.
QByteArray commonDirOf(const QByteArray &gitDir)
{
    auto text = readGitFile(gitDir + "/commondir");
    if (!text)
        return gitDir;
    while (!text->isEmpty() && (text->endsWith('\n') || text->endsWith('\r')))
        text->chop(1);
    if (text->isEmpty())
        return gitDir;
    return text->startsWith('/') ? *text : gitDir + '/' + *text;
}

// git's is_git_directory: a valid HEAD, and objects and refs to enter.
bool isGitDirectory(const QByteArray &gitDir)
{
    if (!isValidHead(gitDir))
        return false;
    const QByteArray common = commonDirOf(gitDir);
    return ::access((common + "/objects").constData(), X_OK) == 0 &&
           ::access((common + "/refs").constData(), X_OK) == 0;
}

// The git folder a folder's ".git" names, as git finds it: a folder that is
// a git directory, or a "gitdir:" file naming one. An unreadable .git file
// counts as a repository too, as it does for git; a .git file with anything
// else in it, or naming nothing, does not.
std::optional<QByteArray> nestedGitDir(const QByteArray &folder)
{
    const QByteArray dotGit = folder + "/.git";
    struct stat info;
    if (::stat(dotGit.constData(), &info) == 0 && S_ISREG(info.st_mode)) {
        if (info.st_size > 1024 * 1024)
            return std::nullopt;
        std::optional<QByteArray> read = readGitFile(dotGit);
        if (!read || read->size() != info.st_size)
            return dotGit; // git: it could not be read, so a repository
        QByteArray text = *read;
        if (!text.startsWith("gitdir: "))
            return std::nullopt;
        while (!text.isEmpty() && (text.endsWith('\n') || text.endsWith('\r')))
            text.chop(1);
        if (text.size() < 9)
            return std::nullopt;
        QByteArray dir = text.mid(8);
        if (!dir.startsWith('/'))
            dir = folder + '/' + dir;
        return isGitDirectory(dir) ? std::optional<QByteArray>(dir) : std::nullopt;
    }
    return isGitDirectory(dotGit) ? std::optional<QByteArray>(dotGit) : std::nullopt;
}

// The commit a nested repository's HEAD names, following symbolic refs
// through loose refs and packed-refs; none when HEAD is unborn or unreadable.
std::optional<git_oid> nestedHead(const QByteArray &gitDir)
{
    const QByteArray common = commonDirOf(gitDir);
    QByteArray ref = "HEAD";
    for (int hop = 0; hop < 5; ++hop) {
        std::optional<QByteArray> text = readGitFile(gitDir + '/' + ref, 4096);
        if (!text && ref != "HEAD")
            text = readGitFile(common + '/' + ref, 4096);
        if (!text && ref.startsWith("refs/")) {
            const auto packed = readGitFile(common + "/packed-refs", 256 * 1024 * 1024);
            if (!packed)
                return std::nullopt;
            for (const QByteArray &line : packed->split('\n')) {
                if (line.size() > 41 && line.at(40) == ' ' && line.mid(41).trimmed() == ref)
                    text = line.left(40);
            }
        }
        if (!text)
            return std::nullopt;
        const QByteArray value = text->trimmed();
        if (value.startsWith("ref:")) {
            ref = value.mid(4).trimmed();
            if (!ref.startsWith("refs/") || ref.contains(".."))
                return std::nullopt;
            continue;
        }
        git_oid oid;
        if (value.size() < 40 || git_oid_fromstrn(&oid, value.constData(), 40) != 0)
            return std::nullopt;
        return oid;
    }
    return std::nullopt;
}

struct Listed {
    std::string name;
    bool isFolder;
    bool isRegular;
};

// One name of a folder's listing, as git takes it: folders, regular files
// and symbolic links; nothing else (FIFOs, sockets, devices) is ever
// untracked. None for "." and ".." and ".git".
std::optional<Listed> listedEntry(int folderFd, const dirent &entry)
{
    const char *name = entry.d_name;
    if ((name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) || std::strcmp(name, ".git") == 0)
        return std::nullopt;
    unsigned char type = entry.d_type;
    if (type == DT_UNKNOWN) {
        struct stat info;
        if (::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            return std::nullopt;
        type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : S_ISLNK(info.st_mode) ? DT_LNK : 0;
    }
    if (type != DT_DIR && type != DT_REG && type != DT_LNK)
        return std::nullopt;
    return Listed{name, type == DT_DIR, type == DT_REG};
}

// Walks an open folder's listing; `visit` returns false to stop early.
template <typename Visit> void forEachListed(int folderFd, Visit &&visit)
{
    const int own = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return;
    DIR *dir = ::fdopendir(own);
    if (!dir) {
        ::close(own);
        return;
    }
    while (const dirent *entry = ::readdir(dir)) {
        if (const std::optional<Listed> listed = listedEntry(folderFd, *entry)) {
            if (!visit(*listed))
                break;
        }
    }
    ::closedir(dir);
}

// The entries of an open folder, as listedEntry() takes them.
std::vector<Listed> listFolder(int folderFd)
{
    std::vector<Listed> listed;
    forEachListed(folderFd, [&](const Listed &entry) {
        listed.push_back(entry);
        return true;
    });
    return listed;
}

bool holdsIgnoreFile(const std::vector<Listed> &listed)
{
    return std::any_of(listed.begin(), listed.end(),
                       [](const Listed &entry) { return entry.isRegular && entry.name == ".gitignore"; });
}

// An untracked path as the walk finds it. Status entries are large, so one
// is made for each only once all are found and put in order.
struct FoundUntracked {
    std::string path;
    bool isRepository = false;
    bool isSymbolicLink = false;
};

GitStatusEntry untrackedEntry(FoundUntracked &&found)
{
    GitStatusEntry entry;
    entry.kind = GitStatusEntry::Kind::untracked;
    entry.index = '?';
    entry.worktree = '?';
    entry.path = QByteArray(found.path.data(), qsizetype(found.path.size()));
    entry.isRepository = found.isRepository;
    entry.isSymbolicLink = found.isSymbolicLink;
    return entry;
}

bool isLink(const Listed &listed)
{
    return !listed.isFolder && !listed.isRegular;
}

// A folder that holds tracked files, with the names of what it holds (each
// list sorted).
struct TrackedFolder {
    std::string_view path; // empty for the root
    std::vector<std::string_view> files;
    std::vector<std::string_view> gitlinks;
    std::vector<std::string_view> subfolders;
};

// A name in a tracked folder that the index does not hold.
struct Candidate {
    std::string path;
    bool isFolder;
    bool replacesFile = false; // a folder where the index has a file
    bool isSymbolicLink = false;
};

// What one thread learned while checking its range of the index.
struct ChunkOutcome {
    // What stays remembered (found again or newly learned), in order.
    GitStatHashCache::Table remembered;
    size_t cacheHits = 0;
    size_t learned = 0;
    size_t hashed = 0;
};

// Which of a submodule's changes count (submodule.<name>.ignore).
enum class SubmoduleIgnore { none, untracked, dirty, all };

// What the steps of one status pass share, in the order the steps fill it.
struct PassState {
    PassState(git_repository *repository, GitStatHashCache *cache, const QString &cacheKey, int threads,
              GitStatusPass::UntrackedFiles untrackedFiles, GitStatusPass::Counters &counters, const char *workdir)
        : repository(repository), cache(cache), cacheKey(cacheKey), threads(threads), untrackedFiles(untrackedFiles),
          counters(counters), workdir(workdir), workdirPath(workdir)
    {}
    PassState(const PassState &) = delete;
    PassState &operator=(const PassState &) = delete;

    git_repository *repository;
    GitStatHashCache *cache;
    const QString &cacheKey;
    int threads;
    GitStatusPass::UntrackedFiles untrackedFiles;
    GitStatusPass::Counters &counters;
    const char *workdir;
    const QByteArray workdirPath;

    // The index, and when it was written.
    QByteArray indexPath;
    std::optional<GitIndexFile> indexFile;
    // libgit2's own reading of the index is the fallback, and what finds
    // staged renames; read on first need.
    GitIndexHandle libraryIndex;
    std::optional<timespec> indexTime;
    std::vector<const git_index_entry *> entries;
    std::vector<std::string_view> paths; // each entry's path, measured once
    std::vector<char> skipWorktree;      // entries the working tree is not compared with

    GitConfigHandle config;
    bool trustFileMode = true;
    Fd rootFd;
    // How files are stored (line ends, attributes, filters).
    GitCleanFilter::Rules cleanRules;
    // Submodules whose changes count for less.
    SubmoduleIgnore defaultSubmoduleIgnore = SubmoduleIgnore::none;
    QHash<QByteArray, SubmoduleIgnore> submoduleIgnore; // by path

    // HEAD against the index.
    GitTreeHandle headTree; // none before the first commit
    GitRepositoryHandle headRepository;
    std::optional<HeadComparison> headComparison;

    // The index against the working tree, one state per entry.
    std::vector<WorktreeState> states;

    // Untracked files.
    std::unique_ptr<GitIgnoreRules> ignoreRules;
    QByteArray ownGitDir; // resolved, so that a folder naming it is no repository of its own
    std::vector<TrackedFolder> folders;
    std::vector<Candidate> candidates;              // in path order
    std::vector<QByteArray> worktreeAttributeFiles; // .gitattributes in tracked folders
    bool ignoreCase = false;
    QSet<QByteArray> foldedFiles;          // with core.ignorecase: tracked paths, ASCII lower case
    QSet<QByteArray> foldedFolders;        // the same for tracked folders
    std::vector<FoundUntracked> untracked; // in path order

    // Staged renames.
    // Renames and copies: where each new path came from, on either side.
    struct Origin {
        QByteArray path;
        quint32 headMode = 0;
        quint32 indexMode = 0;
        git_oid headId{};
        git_oid indexId{};
        int score = 0;
        bool copied = false;
    };
    GitRenameDetector::Settings renames;
    QHash<QByteArray, Origin> stagedFrom;   // new path in the index -> its origin in HEAD
    QSet<QByteArray> renamedAway;           // HEAD paths that went to another path
    QHash<QByteArray, Origin> worktreeFrom; // new working file (intent to add) -> its origin in the index
    QSet<QByteArray> movedInWorktree;       // index paths whose deletion is such a rename

    // HEAD read on a thread of its own. Last, so it is joined before anything
    // it reads goes, also when a step throws.
    std::optional<GitPassThreads::Background> headReader;
};

git_index *libraryIndex(PassState &pass)
{
    if (!pass.libraryIndex) {
        git_index *raw = nullptr;
        if (git_repository_index(&raw, pass.repository) == 0)
            pass.libraryIndex.reset(raw);
    }
    return pass.libraryIndex.get();
}

// The index file, read by us or else by libgit2, and its modification time.
bool readIndex(PassState &pass)
{
    pass.indexPath = QByteArray(git_repository_path(pass.repository)) + "index";
    pass.indexFile = GitIndexFile::read(pass.indexPath, pass.repository);
    if (!pass.indexFile && !libraryIndex(pass))
        return false;
    struct stat info;
    if (::stat(pass.indexPath.constData(), &info) == 0)
        pass.indexTime = info.st_mtim;
    return true;
}

// The configuration the comparison follows, as a snapshot (later steps read
// it too).
bool readSettings(PassState &pass)
{
    GitWorkingTree::addWorktreeConfig(pass.repository);
    git_config *rawConfig = nullptr;
    if (git_repository_config_snapshot(&rawConfig, pass.repository) != 0 || !rawConfig)
        return false;
    pass.config.reset(rawConfig);
    int fileModeValue = 1;
    pass.trustFileMode = git_config_get_bool(&fileModeValue, pass.config.get(), "core.filemode") != 0 || fileModeValue;
    return true;
}

// The working tree's root, which every folder is opened below.
bool openWorkingTree(PassState &pass)
{
    pass.rootFd = Fd(::open(pass.workdir, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return pass.rootFd.valid();
}

// The stored content of a blob.
std::optional<QByteArray> blobContent(git_repository *repository, const git_oid &id)
{
    git_blob *raw = nullptr;
    if (git_blob_lookup(&raw, repository, &id) != 0 || !raw)
        return std::nullopt;
    QByteArray content(static_cast<const char *>(git_blob_rawcontent(raw)), qsizetype(git_blob_rawsize(raw)));
    git_blob_free(raw);
    return content;
}

// The ignore rules, and this repository's own git folder.
void readIgnoreRules(PassState &pass)
{
    GitIgnoreRules::Sources sources =
        GitIgnoreRules::standardSources(pass.repository, pass.config.get(), pass.rootFd.get());
    pass.ignoreCase = sources.ignoreCase;
    // A .gitignore outside a sparse checkout is read from the index, as git
    // reads it. Called under the rules' own lock, so one handle serves.
    auto handle = std::make_shared<GitRepositoryHandle>();
    sources.readSkippedFile = [&pass, handle](const std::string &path) -> std::optional<QByteArray> {
        const auto found = std::lower_bound(pass.paths.begin(), pass.paths.end(), std::string_view(path));
        if (found == pass.paths.end() || *found != path)
            return std::nullopt;
        const size_t i = size_t(found - pass.paths.begin());
        if (i >= pass.skipWorktree.size() || !pass.skipWorktree[i])
            return std::nullopt;
        if (!*handle) {
            git_repository *own = nullptr;
            if (git_repository_open_ext(&own, pass.workdir, GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr) != 0)
                return std::nullopt;
            handle->reset(own);
        }
        return blobContent(handle->get(), pass.entries[i]->id);
    };
    pass.ignoreRules = std::make_unique<GitIgnoreRules>(std::move(sources));
    if (char *resolved = ::realpath(git_repository_path(pass.repository), nullptr)) {
        pass.ownGitDir = resolved;
        std::free(resolved);
    }
}

// One `[submodule "name"]` section of a .gitmodules file.
struct SubmoduleSection {
    QByteArray name;
    QByteArray path;
    QByteArray ignore;
};

// The submodule sections of a .gitmodules file, read as git reads its
// configuration files (quoted values, escapes, comments); other sections and
// continued lines are of no interest here.
std::vector<SubmoduleSection> parseGitmodules(const QByteArray &text)
{
    std::vector<SubmoduleSection> sections;
    SubmoduleSection *current = nullptr;
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';'))
            continue;
        if (line.startsWith('[')) {
            current = nullptr;
            const qsizetype quote = line.indexOf('"');
            const qsizetype close = line.lastIndexOf('"');
            if (quote < 0 || close <= quote || line.left(quote).trimmed().toLower() != "[submodule")
                continue;
            QByteArray name;
            for (qsizetype i = quote + 1; i < close; ++i) {
                if (line.at(i) == '\\' && i + 1 < close)
                    ++i;
                name += line.at(i);
            }
            sections.push_back({name, {}, {}});
            current = &sections.back();
            continue;
        }
        if (!current)
            continue;
        const qsizetype equals = line.indexOf('=');
        const QByteArray key = (equals < 0 ? line : line.left(equals)).trimmed().toLower();
        QByteArray value;
        bool quoted = false;
        for (qsizetype i = equals < 0 ? line.size() : equals + 1; i < line.size(); ++i) {
            const char c = line.at(i);
            if (c == '"') {
                quoted = !quoted;
            } else if (c == '\\' && i + 1 < line.size()) {
                const char next = line.at(++i);
                value += next == 'n' ? '\n' : next == 't' ? '\t' : next;
            } else if (!quoted && (c == '#' || c == ';')) {
                break;
            } else {
                value += c;
            }
        }
        value = value.trimmed();
        if (key == "path")
            current->path = value;
        else if (key == "ignore")
            current->ignore = value;
    }
    return sections;
}

SubmoduleIgnore parseSubmoduleIgnore(const QByteArray &value, SubmoduleIgnore fallback)
{
    const QByteArray lower = value.toLower();
    if (lower == "none")
        return SubmoduleIgnore::none;
    if (lower == "untracked")
        return SubmoduleIgnore::untracked;
    if (lower == "dirty")
        return SubmoduleIgnore::dirty;
    if (lower == "all")
        return SubmoduleIgnore::all;
    return fallback;
}

// Which changes of each submodule count, as git decides: the repository's
// submodule.<name>.ignore, else the one in .gitmodules (read from the working
// tree, else from the index, else from HEAD), else diff.ignoreSubmodules.
void readSubmoduleSettings(PassState &pass)
{
    if (std::none_of(pass.entries.begin(), pass.entries.end(),
                     [](const git_index_entry *entry) { return (entry->mode & kTypeMask) == kGitlink; }))
        return;
    git_buf buffer{};
    if (git_config_get_string_buf(&buffer, pass.config.get(), "diff.ignoresubmodules") == 0) {
        pass.defaultSubmoduleIgnore = parseSubmoduleIgnore(buffer.ptr ? buffer.ptr : "", SubmoduleIgnore::none);
        git_buf_dispose(&buffer);
    }
    std::optional<QByteArray> modules =
        GitWorkingTree::readRegularFile(pass.rootFd.get(), ".gitmodules", 1024 * 1024, /*followLink=*/false);
    if (!modules) {
        const auto found = std::lower_bound(pass.paths.begin(), pass.paths.end(), std::string_view(".gitmodules"));
        if (found != pass.paths.end() && *found == ".gitmodules")
            modules = blobContent(pass.repository, pass.entries[size_t(found - pass.paths.begin())]->id);
    }
    if (!modules && pass.headTree) {
        git_tree_entry *raw = nullptr;
        if (git_tree_entry_bypath(&raw, pass.headTree.get(), ".gitmodules") == 0 && raw) {
            modules = blobContent(pass.repository, *git_tree_entry_id(raw));
            git_tree_entry_free(raw);
        }
    }
    if (!modules)
        return;
    for (const SubmoduleSection &section : parseGitmodules(*modules)) {
        if (section.path.isEmpty())
            continue;
        std::optional<SubmoduleIgnore> ignore;
        const QByteArray key = "submodule." + section.name + ".ignore";
        if (git_config_get_string_buf(&buffer, pass.config.get(), key.constData()) == 0) {
            ignore = parseSubmoduleIgnore(buffer.ptr ? buffer.ptr : "", pass.defaultSubmoduleIgnore);
            git_buf_dispose(&buffer);
        } else if (!section.ignore.isEmpty()) {
            ignore = parseSubmoduleIgnore(section.ignore, pass.defaultSubmoduleIgnore);
        }
        if (ignore)
            pass.submoduleIgnore.insert(section.path, *ignore);
    }
}

SubmoduleIgnore submoduleIgnoreFor(const PassState &pass, const char *path)
{
    return pass.submoduleIgnore.value(QByteArray(path), pass.defaultSubmoduleIgnore);
}

// The index's entries in its order (by path, then stage), whichever reading
// holds them.
void listIndexEntries(PassState &pass)
{
    std::vector<const git_index_entry *> &entries = pass.entries;
    if (pass.indexFile) {
        entries.reserve(pass.indexFile->entries().size());
        for (const git_index_entry &entry : pass.indexFile->entries())
            entries.push_back(&entry);
    } else {
        const size_t count = git_index_entrycount(pass.libraryIndex.get());
        entries.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            const git_index_entry *entry = git_index_get_byindex(pass.libraryIndex.get(), i);
            if (entry && entry->path)
                entries.push_back(entry);
        }
    }
    pass.paths.resize(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        pass.paths[i] = pathOf(*entries[i]);
    pass.counters = {};
    pass.counters.indexEntries = entries.size();
}

// Entries marked skip-worktree are not compared with the working tree; in a
// sparse checkout git clears the mark of those whose file is there after
// all (unless told to expect files outside the patterns), and so does this.
void applySparseCheckout(PassState &pass)
{
    pass.skipWorktree.resize(pass.entries.size());
    bool any = false;
    for (size_t i = 0; i < pass.entries.size(); ++i) {
        pass.skipWorktree[i] = (pass.entries[i]->flags_extended & GIT_INDEX_ENTRY_SKIP_WORKTREE) != 0;
        any = any || pass.skipWorktree[i];
    }
    int sparse = 0;
    int expectOutside = 0;
    if (!any || git_config_get_bool(&sparse, pass.config.get(), "core.sparsecheckout") != 0 || !sparse)
        return;
    if (git_config_get_bool(&expectOutside, pass.config.get(), "sparse.expectfilesoutsideofpatterns") == 0 &&
        expectOutside)
        return;
    // A folder found missing spares looking for every file below it.
    std::string missingFolder;
    for (size_t i = 0; i < pass.entries.size(); ++i) {
        if (!pass.skipWorktree[i])
            continue;
        const std::string_view path = pass.paths[i];
        if (!missingFolder.empty() && path.starts_with(missingFolder))
            continue;
        struct stat info;
        if (::fstatat(pass.rootFd.get(), pass.entries[i]->path, &info, AT_SYMLINK_NOFOLLOW) == 0) {
            pass.skipWorktree[i] = 0;
            continue;
        }
        const std::string folder(folderOf(path));
        if (!folder.empty() && ::fstatat(pass.rootFd.get(), folder.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            missingFolder = folder + '/';
    }
}

// HEAD against the index, on a thread of its own while the working tree is
// checked (with its own handle: handles are not shared by threads).
void startHeadComparison(PassState &pass)
{
    git_object *head = nullptr;
    if (git_revparse_single(&head, pass.repository, "HEAD^{tree}") == 0 && head)
        pass.headTree.reset(reinterpret_cast<git_tree *>(head));
    git_repository *own = nullptr;
    if (git_repository_open_ext(&own, pass.workdir, GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr) == 0 && own)
        pass.headRepository.reset(own);
    pass.headComparison.emplace(pass.headRepository ? pass.headRepository.get() : pass.repository, pass.entries,
                                pass.paths, pass.indexFile ? &*pass.indexFile : nullptr);
    if (!pass.headTree) {
        pass.headComparison->runWithoutHead();
        return;
    }
    const git_oid treeId = *git_tree_id(pass.headTree.get());
    if (pass.headRepository)
        pass.headReader.emplace([&comparison = *pass.headComparison, treeId] {
            const GitReadBound bound;
            comparison.run(treeId);
        });
    else
        pass.headComparison->run(treeId);
}

void finishHeadComparison(PassState &pass)
{
    if (pass.headReader)
        pass.headReader->finish();
}

// What every thread checking the working tree reads.
struct WorktreeCheck {
    const PassState &pass;
    const GitStatHashCache::Table &known; // the remembered hashes, in path order
    time_t started;
};

// One thread's walk through its range of the index: the folder it stands in,
// and where it stands in the remembered hashes.
struct RangeWalk {
    RangeWalk(ChunkOutcome &outcome, GitStatHashCache::Table::const_iterator nextKnown)
        : outcome(outcome), nextKnown(nextKnown)
    {}

    ChunkOutcome &outcome;
    GitStatHashCache::Table::const_iterator nextKnown;
    std::string_view currentFolder;
    bool haveFolder = false;
    Fd folderFd;
    std::optional<GitCleanFilter> filter; // made on first need
};

std::string_view rememberedPath(const GitStatHashCache::Remembered &remembered)
{
    return std::string_view(remembered.path.constData(), size_t(remembered.path.size()));
}

// Whether the folder at `path` is a repository of its own, as git tells:
// its .git names a git directory that is not this repository's own.
std::optional<QByteArray> nestedRepository(const PassState &pass, std::string_view path)
{
    std::optional<QByteArray> gitDir = nestedGitDir(pass.workdirPath + QByteArray(path.data(), qsizetype(path.size())));
    if (!gitDir)
        return std::nullopt;
    char *resolved = ::realpath(gitDir->constData(), nullptr);
    const bool own = resolved && pass.ownGitDir == resolved;
    std::free(resolved);
    return own ? std::nullopt : gitDir;
}

bool isNestedRepository(const PassState &pass, std::string_view path)
{
    return nestedRepository(pass, path).has_value();
}

// A nested repository whose HEAD resolves to a commit: what git takes for a
// checked-out submodule.
bool isRepositoryWithCommit(const PassState &pass, std::string_view path)
{
    const std::optional<QByteArray> gitDir = nestedRepository(pass, path);
    return gitDir && nestedHead(*gitDir).has_value();
}

// Decides an index entry by the working file's stat data where that can;
// otherwise returns the stat, for the file's content to decide.
std::optional<FileStat> compareByStat(const PassState &pass, size_t i, int folderFd, WorktreeState &state)
{
    const git_index_entry &entry = *pass.entries[i];
    const bool intentToAdd = (entry.flags_extended & GIT_INDEX_ENTRY_INTENT_TO_ADD) != 0;
    const bool skipped = pass.skipWorktree[i] || (entry.flags & GIT_INDEX_ENTRY_VALID) != 0;
    if (skipped && GIT_INDEX_ENTRY_STAGE(&entry) == 0) {
        state.mode = entry.mode;
        return std::nullopt;
    }
    const std::optional<FileStat> file =
        folderFd >= 0 ? GitStatHashCache::statAt(folderFd, nameOf(entry.path)) : std::nullopt;
    if (!file) {
        state.change = 'D';
        return std::nullopt;
    }
    const quint32 type = file->mode & kTypeMask;
    state.mode = worktreeModeOf(file->mode, entry.mode, pass.trustFileMode);
    if (GIT_INDEX_ENTRY_STAGE(&entry) != 0)
        return std::nullopt; // an unmerged path: only its working mode is reported
    if (intentToAdd) {
        state.change = 'A';
        return std::nullopt;
    }
    if ((entry.mode & kTypeMask) == kGitlink) {
        // A submodule ignored as a whole has no changes of its own in the
        // working tree (its removal still shows).
        if (type != S_IFDIR && submoduleIgnoreFor(pass, entry.path) != SubmoduleIgnore::all)
            state.change = 'T';
        else if (type == S_IFDIR)
            state.change = 'S';
        return std::nullopt;
    }
    if (type == S_IFDIR) {
        // A folder where a file was: the file is gone, unless the folder is
        // a repository whose HEAD names a commit, which git takes for a
        // submodule the file turned into.
        if (isRepositoryWithCommit(pass, pathOf(entry))) {
            state.change = 'T';
            state.becameRepository = true;
        } else {
            state.change = 'D';
            state.mode = 0;
        }
        return std::nullopt;
    }
    if (type != kRegular && type != kSymlink) {
        // A FIFO, socket or device: git takes it for a regular file that
        // changed, and never reads it.
        state.change = (entry.mode & kTypeMask) == kRegular ? 'M' : 'T';
        return std::nullopt;
    }
    if (!sameType(entry.mode, file->mode)) {
        state.change = 'T';
        return std::nullopt;
    }
    if (type == kRegular && pass.trustFileMode && entry.mode != state.mode) {
        state.change = 'M';
        return std::nullopt;
    }
    if (sameStat(entry, *file) && !isRacy(entry, pass.indexTime))
        return std::nullopt;
    if (entry.file_size != quint32(file->size) && entry.file_size != 0) {
        state.change = 'M';
        return std::nullopt;
    }
    return file;
}

// The hash remembered for the file at `path` while it still has that stat.
const GitStatHashCache::Remembered *rememberedHash(const WorktreeCheck &check, RangeWalk &walk, std::string_view path,
                                                   const FileStat &file)
{
    while (walk.nextKnown != check.known.end() && rememberedPath(*walk.nextKnown) < path)
        ++walk.nextKnown;
    if (walk.nextKnown != check.known.end() && rememberedPath(*walk.nextKnown) == path &&
        walk.nextKnown->known.stat == file)
        return &*walk.nextKnown;
    return nullptr;
}

// The blob id the working file would be stored under; none when it cannot
// be read whole, `undecidable` when a clean command would decide it.
std::optional<git_oid> hashWorkingFile(const WorktreeCheck &check, RangeWalk &walk, const git_index_entry &entry,
                                       const FileStat &file, bool &undecidable)
{
    const char *name = nameOf(entry.path);
    if ((file.mode & kTypeMask) == kSymlink)
        return hashLinkAt(walk.folderFd.get(), name, file.size);
    if (!walk.filter)
        walk.filter.emplace(check.pass.workdirPath, check.pass.cleanRules);
    const auto cleaned = walk.filter->clean(walk.folderFd.get(), name, entry.path, file.size);
    if (const auto *done = std::get_if<GitCleanFilter::Cleaned>(&cleaned))
        return done->id;
    undecidable = std::get<GitCleanFilter::Failure>(cleaned) == GitCleanFilter::Failure::undecidable;
    return std::nullopt;
}

// The stat data cannot vouch for the file: its content must, by a remembered
// hash or by hashing it now.
void compareByContent(const WorktreeCheck &check, RangeWalk &walk, size_t i, const FileStat &file, WorktreeState &state)
{
    const git_index_entry &entry = *check.pass.entries[i];
    const std::string_view path = check.pass.paths[i];
    if (const GitStatHashCache::Remembered *remembered = rememberedHash(check, walk, path, file)) {
        ++walk.outcome.cacheHits;
        walk.outcome.remembered.push_back(*remembered);
        if (!git_oid_equal(&remembered->known.oid, &entry.id))
            state.change = 'M';
        return;
    }
    bool undecidable = false;
    const std::optional<git_oid> hash = hashWorkingFile(check, walk, entry, file, undecidable);
    ++walk.outcome.hashed;
    // A file that only a clean command could tell is taken for unchanged
    // while its size is: no command of the repository's is run.
    if (undecidable)
        return;
    if (!hash || !git_oid_equal(&*hash, &entry.id))
        state.change = 'M';
    // Remembered only when the file held still while it was hashed and its
    // last change lies in an earlier second than the hashing: a later change
    // would otherwise go unseen.
    if (hash && file.mtimeSeconds < qint64(check.started)) {
        const auto after = GitStatHashCache::statAt(walk.folderFd.get(), nameOf(entry.path));
        if (after && *after == file) {
            walk.outcome.remembered.push_back({QByteArray(path.data(), qsizetype(path.size())), {file, *hash}});
            ++walk.outcome.learned;
        }
    }
}

// The entries in [begin, end) against the working tree; each file is looked
// up relative to its open folder.
void checkRange(const WorktreeCheck &check, size_t begin, size_t end, std::vector<WorktreeState> &states,
                ChunkOutcome &outcome)
{
    if (begin >= end)
        return;
    const PassState &pass = check.pass;
    // The remembered files are in path order like the entries: the walk goes
    // alongside, from the first one of its range.
    RangeWalk walk(outcome, std::lower_bound(check.known.begin(), check.known.end(), pass.paths[begin],
                                             [](const GitStatHashCache::Remembered &remembered, std::string_view path) {
                                                 return rememberedPath(remembered) < path;
                                             }));
    for (size_t i = begin; i < end; ++i) {
        const std::string_view folder = folderOf(pass.paths[i]);
        if (!walk.haveFolder || folder != walk.currentFolder) {
            walk.folderFd = openFolder(pass.rootFd.get(), folder);
            walk.currentFolder = folder;
            walk.haveFolder = true;
        }
        if (const std::optional<FileStat> file = compareByStat(pass, i, walk.folderFd.get(), states[i]))
            compareByContent(check, walk, i, *file, states[i]);
    }
}

// Keeps what this pass proved by hashes for the next one. Unchanged when
// nothing was learned and everything remembered was needed again.
void rememberHashes(PassState &pass, const GitStatHashCache::Table &known, std::vector<ChunkOutcome> &outcomes)
{
    size_t cacheHits = 0;
    size_t learned = 0;
    for (const ChunkOutcome &outcome : outcomes) {
        cacheHits += outcome.cacheHits;
        learned += outcome.learned;
        pass.counters.hashed += outcome.hashed;
    }
    pass.counters.provenByCache = cacheHits;
    if (pass.cache && (learned > 0 || cacheHits != known.size())) {
        GitStatHashCache::Table next;
        next.reserve(cacheHits + learned);
        for (ChunkOutcome &outcome : outcomes)
            std::move(outcome.remembered.begin(), outcome.remembered.end(), std::back_inserter(next));
        pass.cache->store(pass.cacheKey, pass.cleanRules.stamp, std::move(next));
    }
}

// How files are stored: attribute files anywhere (those in the working
// tree, tracked or not, were seen by the listing), line-end settings and
// filter drivers.
void readCleanRules(PassState &pass)
{
    QByteArray trackedIds;
    for (size_t i = 0; i < pass.entries.size(); ++i) {
        const std::string_view path = pass.paths[i];
        if (path == ".gitattributes" || path.ends_with("/.gitattributes")) {
            char text[GIT_OID_HEXSZ + 1];
            git_oid_tostr(text, sizeof text, &pass.entries[i]->id);
            trackedIds += QByteArray(path.data(), qsizetype(path.size())) + '=' + text + ';';
        }
    }
    pass.cleanRules = GitCleanFilter::readRules(pass.repository, pass.config.get(), pass.rootFd.get(),
                                                pass.worktreeAttributeFiles, trackedIds);
}

// The index against the working tree, in parallel over contiguous ranges (so
// that the entries of one folder stay together).
void checkWorkingTree(PassState &pass)
{
    const std::shared_ptr<const GitStatHashCache::Table> knownTable =
        pass.cache ? pass.cache->table(pass.cacheKey, pass.cleanRules.stamp) : nullptr;
    static const GitStatHashCache::Table nothingKnown;
    const WorktreeCheck check{pass, knownTable ? *knownTable : nothingKnown, ::time(nullptr)};
    const size_t count = pass.entries.size();
    pass.states.resize(count);
    const size_t chunks = std::max<size_t>(1, std::min<size_t>(size_t(pass.threads), count / 2048));
    std::vector<ChunkOutcome> outcomes(chunks);
    runOnThreads(chunks, [&](size_t chunk) {
        checkRange(check, count * chunk / chunks, count * (chunk + 1) / chunks, pass.states, outcomes[chunk]);
    });
    rememberHashes(pass, check.known, outcomes);
}

// Every folder that holds tracked files, each with the names of what it
// holds; the index's order keeps every folder's entries together.
void collectTrackedFolders(PassState &pass)
{
    const std::vector<std::string_view> &paths = pass.paths;
    std::vector<TrackedFolder> &folders = pass.folders;
    folders.resize(1);
    struct Range {
        size_t prefix;
        size_t begin;
        size_t end;
        size_t folder;
    };
    std::vector<Range> pending{{0, 0, pass.entries.size(), 0}};
    while (!pending.empty()) {
        const Range range = pending.back();
        pending.pop_back();
        for (size_t i = range.begin; i < range.end;) {
            const std::string_view path = paths[i];
            const std::string_view rest = path.substr(range.prefix);
            const size_t slash = rest.find('/');
            if (slash == std::string_view::npos) {
                folders[range.folder].files.push_back(rest);
                if ((pass.entries[i]->mode & kTypeMask) == kGitlink)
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

// Lists every tracked folder (in parallel): what it holds beyond the index is
// a candidate for being untracked.
void listTrackedFolders(PassState &pass)
{
    const std::vector<TrackedFolder> &folders = pass.folders;
    const size_t listChunks = std::max<size_t>(1, std::min<size_t>(size_t(pass.threads), folders.size() / 8));
    std::vector<std::vector<Candidate>> candidatesPerChunk(listChunks);
    std::vector<std::vector<QByteArray>> attributesPerChunk(listChunks);
    std::atomic<size_t> nextFolder{0};
    runOnThreads(listChunks, [&](size_t chunk) {
        std::string buffer;
        for (size_t f = nextFolder++; f < folders.size(); f = nextFolder++) {
            const TrackedFolder &folder = folders[f];
            const Fd folderFd = openFolder(pass.rootFd.get(), folder.path);
            if (!folderFd.valid())
                continue;
            const auto holds = [](const std::vector<std::string_view> &names, std::string_view name) {
                return std::binary_search(names.begin(), names.end(), name);
            };
            const std::vector<Listed> listing = listFolder(folderFd.get());
            pass.ignoreRules->noteListing(folder.path, holdsIgnoreFile(listing));
            for (const Listed &listed : listing) {
                if (listed.isRegular && listed.name == ".gitattributes") {
                    buffer.assign(folder.path);
                    if (!buffer.empty())
                        buffer.push_back('/');
                    buffer.append(listed.name);
                    attributesPerChunk[chunk].push_back(QByteArray::fromStdString(buffer));
                }
            }
            for (const Listed &listed : listing) {
                if (listed.isFolder && holds(folder.subfolders, listed.name))
                    continue;
                // A tracked name is no candidate, unless a folder now stands
                // where a file was.
                const bool tracked = holds(folder.files, listed.name);
                if (tracked && (!listed.isFolder || holds(folder.gitlinks, listed.name)))
                    continue;
                buffer.assign(folder.path);
                if (!buffer.empty())
                    buffer.push_back('/');
                buffer.append(listed.name);
                candidatesPerChunk[chunk].push_back({buffer, listed.isFolder, tracked, isLink(listed)});
            }
        }
    });
    pass.counters.foldersListed = folders.size();

    for (auto &chunk : candidatesPerChunk)
        std::move(chunk.begin(), chunk.end(), std::back_inserter(pass.candidates));
    for (auto &chunk : attributesPerChunk)
        std::move(chunk.begin(), chunk.end(), std::back_inserter(pass.worktreeAttributeFiles));
    std::sort(pass.worktreeAttributeFiles.begin(), pass.worktreeAttributeFiles.end());
    std::sort(pass.candidates.begin(), pass.candidates.end(),
              [](const Candidate &a, const Candidate &b) { return pathLess(a.path, b.path); });
}

std::string asciiLowerCase(std::string_view path)
{
    std::string out(path);
    for (char &c : out) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return out;
}

// With core.ignorecase, git takes a name that differs from a tracked one
// only in ASCII case for the tracked one: such a file is not untracked, and
// such a folder is looked into as a tracked folder.
void foldTrackedNames(PassState &pass)
{
    if (!pass.ignoreCase)
        return;
    const auto key = [](std::string_view path) {
        const std::string text = asciiLowerCase(path);
        return QByteArray(text.data(), qsizetype(text.size()));
    };
    for (const std::string_view path : pass.paths)
        pass.foldedFiles.insert(key(path));
    for (const TrackedFolder &folder : pass.folders) {
        if (!folder.path.empty())
            pass.foldedFolders.insert(key(folder.path));
    }
}

bool tracksFolded(const QSet<QByteArray> &set, const std::string &path)
{
    const std::string text = asciiLowerCase(path);
    return set.contains(QByteArray::fromRawData(text.data(), qsizetype(text.size())));
}

// Normal mode: whether a folder that holds nothing tracked holds anything
// untracked, looked for only until the first is found.
bool holdsUntracked(PassState &pass, int folderFd, const std::string &folder)
{
    bool found = false;
    forEachListed(folderFd, [&](const Listed &child) {
        const std::string path = folder + '/' + child.name;
        if (pass.ignoreRules->isIgnored(path, child.isFolder))
            return true;
        if (!child.isFolder || isNestedRepository(pass, path)) {
            found = true;
            return false;
        }
        const Fd childFd(::openat(folderFd, child.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        found = childFd.valid() && holdsUntracked(pass, childFd.get(), path);
        return !found;
    });
    return found;
}

// All mode: inside a folder that holds nothing tracked, everything not
// ignored is untracked; a repository of its own is one entry.
void walkUntrackedFolder(PassState &pass, int folderFd, const std::string &folder,
                         std::vector<FoundUntracked> &untracked, size_t &foldersListed)
{
    std::vector<Listed> listed = listFolder(folderFd);
    ++foldersListed;
    pass.ignoreRules->noteListing(folder, holdsIgnoreFile(listed));
    std::sort(listed.begin(), listed.end(), [](const Listed &a, const Listed &b) { return a.name < b.name; });
    for (const Listed &child : listed) {
        const std::string path = folder + '/' + child.name;
        if (pass.ignoreRules->isIgnored(path, child.isFolder))
            continue;
        if (!child.isFolder) {
            untracked.push_back({path, false, isLink(child)});
            continue;
        }
        if (isNestedRepository(pass, path)) {
            untracked.push_back({path + '/', true});
            continue;
        }
        const Fd childFd(::openat(folderFd, child.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (childFd.valid())
            walkUntrackedFolder(pass, childFd.get(), path, untracked, foldersListed);
    }
}

// Whether a candidate is untracked: a file that is not ignored is; a folder
// is one entry when it is a repository of its own, else it is walked (all
// mode) or told as one entry when it holds anything untracked (normal mode).
void considerCandidate(PassState &pass, const Candidate &candidate, std::vector<FoundUntracked> &untracked,
                       size_t &foldersListed)
{
    const std::string &path = candidate.path;
    const bool isFolder = candidate.isFolder;
    if (pass.ignoreCase && !isFolder && tracksFolded(pass.foldedFiles, path))
        return;
    if (pass.ignoreCase && isFolder && tracksFolded(pass.foldedFolders, path)) {
        const Fd folderFd = openFolder(pass.rootFd.get(), path);
        if (!folderFd.valid())
            return;
        const std::vector<Listed> listed = listFolder(folderFd.get());
        ++foldersListed;
        pass.ignoreRules->noteListing(path, holdsIgnoreFile(listed));
        for (const Listed &child : listed)
            considerCandidate(pass, {path + '/' + child.name, child.isFolder, false, isLink(child)}, untracked,
                              foldersListed);
        return;
    }
    if (pass.ignoreRules->isIgnored(path, isFolder))
        return;
    if (!isFolder) {
        untracked.push_back({path, false, candidate.isSymbolicLink});
        return;
    }
    if (isNestedRepository(pass, path)) {
        // Where the index has a file, git tells the repository as a change
        // of that file's type (or its deletion), not as untracked.
        if (!candidate.replacesFile)
            untracked.push_back({path + '/', true});
        return;
    }
    const Fd folderFd = openFolder(pass.rootFd.get(), path);
    if (!folderFd.valid())
        return;
    if (pass.untrackedFiles == GitStatusPass::UntrackedFiles::normal) {
        if (holdsUntracked(pass, folderFd.get(), path))
            untracked.push_back({path + '/'});
        return;
    }
    walkUntrackedFolder(pass, folderFd.get(), path, untracked, foldersListed);
}

// The candidates are looked into on several threads; what they find is put
// in path order afterwards.
void findUntracked(PassState &pass)
{
    const size_t chunks = std::max<size_t>(1, std::min<size_t>(size_t(pass.threads), pass.candidates.size() / 4));
    std::vector<std::vector<FoundUntracked>> found(chunks);
    std::vector<size_t> listed(chunks, 0);
    std::atomic<size_t> next{0};
    runOnThreads(chunks, [&](size_t chunk) {
        for (size_t c = next++; c < pass.candidates.size(); c = next++)
            considerCandidate(pass, pass.candidates[c], found[chunk], listed[chunk]);
    });
    size_t total = 0;
    for (const auto &chunk : found)
        total += chunk.size();
    pass.untracked.reserve(total);
    for (size_t chunk = 0; chunk < chunks; ++chunk) {
        std::move(found[chunk].begin(), found[chunk].end(), std::back_inserter(pass.untracked));
        pass.counters.foldersListed += listed[chunk];
    }
    const auto byPath = [](const FoundUntracked &a, const FoundUntracked &b) { return a.path < b.path; };
    if (!std::is_sorted(pass.untracked.begin(), pass.untracked.end(), byPath))
        std::sort(pass.untracked.begin(), pass.untracked.end(), byPath);
}

// Submodules as libgit2 knows them: in the index, in HEAD, or named in
// .gitmodules; sorted, each once.
std::vector<QByteArray> knownSubmodulePaths(const PassState &pass)
{
    std::vector<QByteArray> paths;
    for (const git_index_entry *entry : pass.entries) {
        if ((entry->mode & kTypeMask) == kGitlink)
            paths.emplace_back(entry->path);
    }
    for (const HeadEntry &entry : pass.headComparison->removed) {
        if ((entry.mode & kTypeMask) == kGitlink)
            paths.emplace_back(entry.path.data(), qsizetype(entry.path.size()));
    }
    const QByteArray modulesFile = pass.workdirPath + ".gitmodules";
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
            &paths);
    }
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

// Staged renames and copies: what HEAD held and the index does not, paired
// with what the index added, as git pairs them; with copies, files changed
// in the index are sources too.
void pairStagedRenames(PassState &pass)
{
    pass.renames = GitRenameDetector::readSettings(pass.config.get());
    const std::vector<char> &staged = pass.headComparison->staged;
    std::vector<GitRenameDetector::File> destinations;
    for (size_t i = 0; i < pass.entries.size(); ++i) {
        if (staged[i] == 'A')
            destinations.push_back({QByteArray(pass.entries[i]->path), pass.entries[i]->mode, pass.entries[i]->id});
    }
    if (destinations.empty())
        return;
    struct Source {
        GitRenameDetector::File file;
        bool kept;
    };
    std::vector<Source> sources;
    for (const HeadEntry &gone : pass.headComparison->removed)
        sources.push_back({{QByteArray::fromStdString(gone.path), gone.mode, gone.id}, false});
    if (pass.renames.mode == GitRenameDetector::Mode::copies) {
        for (size_t i = 0; i < pass.entries.size(); ++i) {
            const HeadComparison::Side &head = pass.headComparison->head[i];
            if ((staged[i] == 'M' || staged[i] == 'T') && head.present)
                sources.push_back({{QByteArray(pass.entries[i]->path), head.mode, head.id}, true});
        }
    }
    if (sources.empty())
        return;
    std::sort(sources.begin(), sources.end(),
              [](const Source &a, const Source &b) { return a.file.path < b.file.path; });
    std::vector<GitRenameDetector::File> sourceFiles;
    std::vector<bool> kept;
    for (const Source &source : sources) {
        sourceFiles.push_back(source.file);
        kept.push_back(source.kept);
    }
    const auto content = [&](bool isSource, size_t index) {
        return blobContent(pass.repository, isSource ? *sourceFiles[index].id : *destinations[index].id);
    };
    for (const GitRenameDetector::Pair &pair :
         GitRenameDetector::detect(pass.renames, sourceFiles, kept, destinations, content)) {
        const GitRenameDetector::File &source = sourceFiles[pair.source];
        PassState::Origin origin;
        origin.path = source.path;
        origin.headMode = source.mode;
        origin.headId = *source.id;
        origin.score = pair.score;
        origin.copied = pair.copied;
        pass.stagedFrom.insert(destinations[pair.destination].path, origin);
        if (!pair.copied)
            pass.renamedAway.insert(source.path);
    }
}

// Renames in the working tree: a file meant to be added (intent to add)
// whose content came from a tracked file deleted from the working tree, as
// git pairs them; with copies, files changed in the working tree are
// sources too.
void pairWorktreeRenames(PassState &pass)
{
    std::vector<GitRenameDetector::File> destinations;
    std::vector<size_t> destinationEntries;
    for (size_t i = 0; i < pass.entries.size(); ++i) {
        const git_index_entry &entry = *pass.entries[i];
        if ((entry.flags_extended & GIT_INDEX_ENTRY_INTENT_TO_ADD) && GIT_INDEX_ENTRY_STAGE(&entry) == 0 &&
            pass.states[i].change == 'A') {
            destinations.push_back({QByteArray(entry.path), pass.states[i].mode, std::nullopt});
            destinationEntries.push_back(i);
        }
    }
    if (destinations.empty() || pass.renames.mode == GitRenameDetector::Mode::off)
        return;
    std::vector<GitRenameDetector::File> sources;
    std::vector<size_t> sourceEntries;
    std::vector<bool> kept;
    const bool copies = pass.renames.mode == GitRenameDetector::Mode::copies;
    for (size_t i = 0; i < pass.entries.size(); ++i) {
        const git_index_entry &entry = *pass.entries[i];
        const char change = pass.states[i].change;
        if (GIT_INDEX_ENTRY_STAGE(&entry) != 0 || !(change == 'D' || (copies && (change == 'M' || change == 'T'))))
            continue;
        sources.push_back({QByteArray(entry.path), entry.mode, entry.id});
        sourceEntries.push_back(i);
        kept.push_back(change != 'D');
    }
    if (sources.empty())
        return;
    // A working file's content as git would store it, and its id.
    GitCleanFilter filter(pass.workdirPath, pass.cleanRules);
    std::vector<std::optional<QByteArray>> cleaned(destinations.size());
    for (size_t d = 0; d < destinations.size(); ++d) {
        const std::string_view path = pass.paths[destinationEntries[d]];
        const Fd folderFd = openFolder(pass.rootFd.get(), folderOf(path));
        const std::string name(nameOf(pass.entries[destinationEntries[d]]->path));
        struct stat info;
        if (!folderFd.valid() || ::fstatat(folderFd.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISLNK(info.st_mode)) {
            std::string target(size_t(info.st_size) + 1, '\0');
            const ssize_t got = ::readlinkat(folderFd.get(), name.c_str(), target.data(), target.size());
            if (got >= 0 && size_t(got) <= size_t(info.st_size))
                cleaned[d] = QByteArray(target.data(), qsizetype(got));
        } else if (S_ISREG(info.st_mode)) {
            const auto result = filter.clean(folderFd.get(), name.c_str(), pass.entries[destinationEntries[d]]->path,
                                             quint64(info.st_size));
            if (const auto *done = std::get_if<GitCleanFilter::Cleaned>(&result))
                cleaned[d] = done->content;
        }
        if (cleaned[d])
            destinations[d].id = GitCleanFilter::blobId(*cleaned[d]);
    }
    const auto content = [&](bool isSource, size_t index) -> std::optional<QByteArray> {
        if (isSource)
            return blobContent(pass.repository, *sources[index].id);
        return cleaned[index];
    };
    for (const GitRenameDetector::Pair &pair :
         GitRenameDetector::detect(pass.renames, sources, kept, destinations, content)) {
        const size_t from = sourceEntries[pair.source];
        PassState::Origin origin;
        origin.path = sources[pair.source].path;
        origin.indexMode = pass.entries[from]->mode;
        origin.indexId = pass.entries[from]->id;
        // git tells HEAD's side as the index's where the index has no
        // change of its own.
        const HeadComparison::Side &head = pass.headComparison->head[from];
        const bool stagedChange = pass.headComparison->staged[from] != '.';
        origin.headMode = stagedChange ? (head.present ? head.mode : 0) : origin.indexMode;
        origin.headId = stagedChange ? (head.present ? head.id : git_oid{}) : origin.indexId;
        origin.score = pair.score;
        origin.copied = pair.copied;
        pass.worktreeFrom.insert(destinations[pair.destination].path, origin);
        if (!pair.copied)
            pass.movedInWorktree.insert(origin.path);
    }
}

// The path's unmerged stages, from entry `i` on; `i` ends past them.
GitStatusEntry unmergedEntry(const PassState &pass, size_t &i)
{
    const std::string_view path = pass.paths[i];
    GitStatusEntry out;
    out.kind = GitStatusEntry::Kind::unmerged;
    out.path = QByteArray(path.data(), qsizetype(path.size()));
    int stages = 0;
    for (; i < pass.entries.size() && pass.paths[i] == path; ++i) {
        const int stage = GIT_INDEX_ENTRY_STAGE(pass.entries[i]);
        if (stage < 1 || stage > 3)
            continue;
        stages |= 1 << (stage - 1);
        out.stageModes[size_t(stage - 1)] = pass.entries[i]->mode;
        out.stageIds[size_t(stage - 1)] = pass.entries[i]->id;
        if (pass.states[i].mode)
            out.worktreeMode = pass.states[i].mode;
    }
    out.isSymbolicLink = (out.worktreeMode & kTypeMask) == kSymlink;
    static constexpr const char *kCodes[8] = {"..", "DD", "AU", "UD", "UA", "DU", "AA", "UU"};
    out.index = kCodes[stages][0];
    out.worktree = kCodes[stages][1];
    return out;
}

// Submodules: a commit of their own, changed or untracked content.
void inspectSubmodule(const PassState &pass, const git_index_entry &entry, GitStatusEntry &out)
{
    const SubmoduleIgnore ignore = submoduleIgnoreFor(pass, entry.path);
    if (ignore == SubmoduleIgnore::all)
        return;
    const QByteArray path = pass.workdirPath + entry.path;
    git_repository *raw = nullptr;
    if (git_repository_open_ext(&raw, path.constData(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr) != 0 || !raw)
        return; // not checked out: nothing to tell
    GitRepositoryHandle submodule(raw);
    git_oid head;
    if (git_reference_name_to_id(&head, submodule.get(), "HEAD") == 0)
        out.submoduleCommitChanged = !git_oid_equal(&head, &entry.id);
    if (ignore == SubmoduleIgnore::dirty)
        return;
    const bool countUntracked =
        ignore != SubmoduleIgnore::untracked && pass.untrackedFiles != GitStatusPass::UntrackedFiles::no;
    GitStatusPass inner(submodule.get(), nullptr, QString(), 1,
                        countUntracked ? GitStatusPass::UntrackedFiles::normal : GitStatusPass::UntrackedFiles::no);
    const auto changes = inner.run();
    if (!changes)
        return;
    // As git reads a submodule's own status: a submodule of its own with
    // nothing but untracked files counts as untracked, anything else as a
    // change.
    for (const GitStatusEntry &change : *changes) {
        if (change.kind == GitStatusEntry::Kind::untracked) {
            out.submoduleUntracked = true;
            continue;
        }
        if (change.isSubmodule && change.submoduleUntracked)
            out.submoduleUntracked = true;
        const bool onlyUntracked = change.kind == GitStatusEntry::Kind::ordinary && change.isSubmodule &&
                                   !change.submoduleCommitChanged && !change.submoduleModified &&
                                   change.submoduleUntracked;
        if (!onlyUntracked)
            out.submoduleModified = true;
    }
}

// A renamed or copied entry tells where it came from, and that origin's
// modes and ids.
void markRenamed(const PassState &pass, GitStatusEntry &out)
{
    if (out.index == 'A') {
        const auto from = pass.stagedFrom.constFind(out.path);
        if (from == pass.stagedFrom.constEnd())
            return;
        out.kind = GitStatusEntry::Kind::renamed;
        out.index = from->copied ? 'C' : 'R';
        out.originalPath = from->path;
        out.headMode = from->headMode;
        out.headId = from->headId;
        out.renameScore = from->score;
        return;
    }
    if (out.worktree == 'A') {
        const auto from = pass.worktreeFrom.constFind(out.path);
        if (from == pass.worktreeFrom.constEnd())
            return;
        out.kind = GitStatusEntry::Kind::renamed;
        out.worktree = from->copied ? 'C' : 'R';
        out.originalPath = from->path;
        out.headMode = from->headMode;
        out.headId = from->headId;
        out.indexMode = from->indexMode;
        out.indexId = from->indexId;
        out.renameScore = from->score;
    }
}

// A stage-0 entry changed against HEAD or the working tree; none when it is
// unchanged.
std::optional<GitStatusEntry> changedEntry(const PassState &pass, size_t i)
{
    const git_index_entry &entry = *pass.entries[i];
    const WorktreeState &state = pass.states[i];
    const char staged = pass.headComparison->staged[i];
    if (staged == '.' && state.change == '.')
        return std::nullopt;
    GitStatusEntry out;
    out.index = staged;
    out.worktree = state.change == 'S' ? '.' : state.change;
    // A deletion that a rename in the working tree accounts for.
    if (out.worktree == 'D' && pass.movedInWorktree.contains(QByteArray(pass.entries[i]->path)))
        out.worktree = '.';
    // An entry only meant to be added is not in the index yet; once its
    // file is gone, git tells the placeholder the index holds for it (an
    // empty file), on HEAD's side too.
    const bool intentToAdd = (entry.flags_extended & GIT_INDEX_ENTRY_INTENT_TO_ADD) != 0;
    if (!intentToAdd || state.change == 'D') {
        out.indexMode = entry.mode;
        out.indexId = entry.id;
    }
    out.worktreeMode = state.change == 'D' ? 0 : (state.mode ? state.mode : entry.mode);
    out.isSymbolicLink = (out.worktreeMode & kTypeMask) == kSymlink;
    if (const HeadComparison::Side &head = pass.headComparison->head[i]; head.present) {
        out.headMode = head.mode;
        out.headId = head.id;
    } else if (intentToAdd && state.change == 'D') {
        out.headMode = out.indexMode;
        out.headId = out.indexId;
    }
    const std::string_view path = pass.paths[i];
    out.path = QByteArray(path.data(), qsizetype(path.size()));
    out.isSubmodule = (out.headMode & kTypeMask) == kGitlink || (entry.mode & kTypeMask) == kGitlink ||
                      (out.worktreeMode & kTypeMask) == kGitlink;
    // A file turned into a repository: its commit is new to the index.
    out.submoduleCommitChanged = state.becameRepository;
    if (state.change == 'S') {
        inspectSubmodule(pass, entry, out);
        if (out.submoduleCommitChanged || out.submoduleModified || out.submoduleUntracked)
            out.worktree = 'M';
    }
    markRenamed(pass, out);
    if (out.index == '.' && out.worktree == '.')
        return std::nullopt;
    return out;
}

// What HEAD holds and the index does not, unless it was renamed.
void appendRemovedEntries(const PassState &pass, std::vector<GitStatusEntry> &tracked)
{
    for (const HeadEntry &gone : pass.headComparison->removed) {
        const QByteArray path(gone.path.data(), qsizetype(gone.path.size()));
        if (pass.renamedAway.contains(path))
            continue;
        GitStatusEntry out;
        out.index = 'D';
        out.headMode = gone.mode;
        out.headId = gone.id;
        out.path = path;
        out.isSubmodule = (gone.mode & kTypeMask) == kGitlink;
        tracked.push_back(std::move(out));
    }
}

// Tracked changes in path order.
std::vector<GitStatusEntry> trackedChanges(const PassState &pass)
{
    std::vector<GitStatusEntry> tracked;
    for (size_t i = 0; i < pass.entries.size();) {
        if (GIT_INDEX_ENTRY_STAGE(pass.entries[i]) != 0) {
            tracked.push_back(unmergedEntry(pass, i));
            continue;
        }
        if (std::optional<GitStatusEntry> out = changedEntry(pass, i))
            tracked.push_back(std::move(*out));
        ++i;
    }
    appendRemovedEntries(pass, tracked);
    std::stable_sort(tracked.begin(), tracked.end(),
                     [](const GitStatusEntry &a, const GitStatusEntry &b) { return a.path < b.path; });
    return tracked;
}

// A path the quick read can tell by itself: a plain file name below the
// working tree, not inside a git folder, and no file that changes how other
// files are read.
bool isPlainWorkingPath(std::string_view path)
{
    if (path.empty() || path.front() == '/' || path.back() == '/')
        return false;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = std::min(path.find('/', start), path.size());
        const std::string_view name = path.substr(start, slash - start);
        if (name.empty() || name == "." || name == ".." || name == ".git")
            return false;
        start = slash + 1;
    }
    const std::string_view name = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
    return name != ".gitignore" && name != ".gitattributes" && name != ".gitmodules";
}

// The attribute files in the working tree that a file's folders hold: all
// that can bear on how that file is stored.
void collectAttributeFilesAbove(PassState &pass, std::string_view path)
{
    std::string_view folder = folderOf(path);
    while (true) {
        const std::string file =
            folder.empty() ? std::string(".gitattributes") : std::string(folder) + "/.gitattributes";
        struct stat info;
        if (::fstatat(pass.rootFd.get(), file.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            pass.worktreeAttributeFiles.push_back(QByteArray::fromStdString(file));
        if (folder.empty())
            break;
        folder = folderOf(folder);
    }
}

} // namespace

GitStatusPass::GitStatusPass(git_repository *repository, GitStatHashCache *cache, QString cacheKey, int threads,
                             UntrackedFiles untracked)
    : m_repository(repository), m_cache(cache), m_cacheKey(std::move(cacheKey)), m_threads(std::max(threads, 1)),
      m_untracked(untracked)
{}

std::optional<std::vector<GitStatusEntry>> GitStatusPass::run()
{
    const char *workdir = git_repository_workdir(m_repository);
    if (!workdir)
        return std::vector<GitStatusEntry>(); // a bare repository has no working tree to compare
    PassState pass(m_repository, m_cache, m_cacheKey, m_threads, m_untracked, m_counters, workdir);
    if (!readIndex(pass) || !readSettings(pass) || !openWorkingTree(pass))
        return std::nullopt;
    readIgnoreRules(pass);
    listIndexEntries(pass);
    applySparseCheckout(pass);
    startHeadComparison(pass);
    readSubmoduleSettings(pass);
    collectTrackedFolders(pass);
    listTrackedFolders(pass);
    readCleanRules(pass);
    checkWorkingTree(pass);
    foldTrackedNames(pass);
    if (m_untracked != UntrackedFiles::no)
        findUntracked(pass);
    finishHeadComparison(pass);
    m_submodulePaths = knownSubmodulePaths(pass);
    pairStagedRenames(pass);
    pairWorktreeRenames(pass);

    std::vector<GitStatusEntry> result = trackedChanges(pass);
    result.reserve(result.size() + pass.untracked.size());
    for (FoundUntracked &found : pass.untracked)
        result.push_back(untrackedEntry(std::move(found)));
    return result;
}

std::optional<std::vector<GitStatusPass::PathState>> GitStatusPass::runForPaths(const std::vector<QByteArray> &paths)
{
    const char *workdir = git_repository_workdir(m_repository);
    if (!workdir || paths.empty())
        return std::nullopt;
    for (const QByteArray &path : paths) {
        if (!isPlainWorkingPath(std::string_view(path.constData(), size_t(path.size()))))
            return std::nullopt;
    }
    PassState pass(m_repository, m_cache, m_cacheKey, m_threads, m_untracked, m_counters, workdir);
    if (!readIndex(pass) || !readSettings(pass) || !openWorkingTree(pass))
        return std::nullopt;
    readIgnoreRules(pass);
    if (pass.ignoreCase)
        return std::nullopt;
    listIndexEntries(pass);
    if (std::any_of(pass.entries.begin(), pass.entries.end(), [](const git_index_entry *entry) {
            return (entry->flags_extended & GIT_INDEX_ENTRY_INTENT_TO_ADD) != 0;
        }))
        return std::nullopt;
    applySparseCheckout(pass);
    for (const QByteArray &path : paths)
        collectAttributeFilesAbove(pass, std::string_view(path.constData(), size_t(path.size())));
    std::sort(pass.worktreeAttributeFiles.begin(), pass.worktreeAttributeFiles.end());
    pass.worktreeAttributeFiles.erase(
        std::unique(pass.worktreeAttributeFiles.begin(), pass.worktreeAttributeFiles.end()),
        pass.worktreeAttributeFiles.end());
    readCleanRules(pass);

    const std::shared_ptr<const GitStatHashCache::Table> knownTable =
        pass.cache ? pass.cache->table(pass.cacheKey, pass.cleanRules.stamp) : nullptr;
    static const GitStatHashCache::Table nothingKnown;
    const WorktreeCheck check{pass, knownTable ? *knownTable : nothingKnown, ::time(nullptr)};
    pass.states.resize(pass.entries.size());
    const auto holdsTracked = [&](std::string_view folder) {
        if (folder.empty())
            return true;
        const std::string prefix = std::string(folder) + '/';
        const auto found = std::lower_bound(pass.paths.begin(), pass.paths.end(), std::string_view(prefix));
        return found != pass.paths.end() && found->starts_with(prefix);
    };

    std::vector<PathState> states;
    for (const QByteArray &given : paths) {
        const std::string_view path(given.constData(), size_t(given.size()));
        PathState out;
        out.path = given;
        const auto found = std::lower_bound(pass.paths.begin(), pass.paths.end(), path);
        if (found != pass.paths.end() && *found == path) {
            const size_t i = size_t(found - pass.paths.begin());
            const git_index_entry &entry = *pass.entries[i];
            const quint32 type = entry.mode & kTypeMask;
            if (GIT_INDEX_ENTRY_STAGE(&entry) != 0 || pass.skipWorktree[i] || type == kGitlink || type == kSymlink)
                return std::nullopt;
            ChunkOutcome outcome;
            checkRange(check, i, i + 1, pass.states, outcome);
            const WorktreeState &state = pass.states[i];
            if (state.becameRepository || state.change == 'S' || (state.mode & kTypeMask) == kSymlink)
                return std::nullopt;
            // Gone as a file but something else stands there (a folder): the
            // whole read tells what it holds.
            struct stat info;
            if (state.change == 'D' && ::fstatat(pass.rootFd.get(), entry.path, &info, AT_SYMLINK_NOFOLLOW) == 0)
                return std::nullopt;
            out.tracked = true;
            out.worktree = state.change;
            states.push_back(std::move(out));
            continue;
        }
        // A tracked folder by that name, or a folder of nothing tracked
        // (told as one entry, or not at all), is the whole read's to tell.
        if (holdsTracked(path) || !holdsTracked(folderOf(path)))
            return std::nullopt;
        struct stat info;
        if (::fstatat(pass.rootFd.get(), given.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode))
                return std::nullopt;
            out.untracked = S_ISREG(info.st_mode) && !pass.ignoreRules->isIgnored(std::string(path), false);
        }
        states.push_back(std::move(out));
    }
    return states;
}

} // namespace tandro
