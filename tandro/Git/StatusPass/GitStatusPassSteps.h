#pragma once

// What the steps of one status pass share: the values they hand each other,
// the pass's state and the steps themselves, each under the file that holds
// it. GitStatusPass::run and runForPaths (GitStatusPass.cpp) call them in
// order; nothing outside this folder includes this file.

#include "tandro/Git/GitCleanFilter.h"
#include "tandro/Git/GitIgnoreRules.h"
#include "tandro/Git/GitIndexFile.h"
#include "tandro/Git/GitPassThreads.h"
#include "tandro/Git/GitReadBound.h"
#include "tandro/Git/GitRenameDetector.h"
#include "tandro/Git/GitStatusPass.h"
#include "tandro/Git/GitWorkingTree.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tandro::StatusPass {

constexpr quint32 kTypeMask = 0170000;
constexpr quint32 kRegular = 0100000;
constexpr quint32 kSymlink = 0120000;
constexpr quint32 kGitlink = 0160000;

using FileStat = GitStatHashCache::FileStat;

using GitWorkingTree::Fd;
using GitWorkingTree::openFolder;

inline std::string_view pathOf(const git_index_entry &entry)
{
    return std::string_view(entry.path);
}

inline std::string_view folderOf(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

inline const char *nameOf(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// What the working tree holds for one stage-0 index entry.
struct WorktreeState {
    char change = '.';             // '.', 'M', 'D', 'T', 'A', or 'S' (a submodule to look into)
    quint32 mode = 0;              // mode as git reports it, 0 when absent
    bool becameRepository = false; // a repository with a commit where a file was
    bool linkAsFile = false;       // a plain file standing for a link (core.symlinks=false)
};

inline bool sameType(quint32 a, quint32 b)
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

    void removeAll(const git_tree *tree, std::string &prefix);
    void compare(const git_oid &treeId, std::string &prefix, size_t begin, size_t end);

    git_repository *m_repository;
    const std::vector<const git_index_entry *> &m_entries;
    const std::vector<std::string_view> &m_paths;
    const GitIndexFile *m_indexFile;
};

// An untracked path as the walk finds it. Status entries are large, so one
// is made for each only once all are found and put in order.
struct FoundUntracked {
    std::string path;
    bool isRepository = false;
    bool isSymbolicLink = false;
};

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

    // SHA-256: libgit2 reads none of the repository's objects, so HEAD's
    // side (staged changes, renames) is not read.
    GitLibrary::ObjectFormat objectFormat = GitLibrary::ObjectFormat::sha1;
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
    // core.symlinks=false: links are checked out as plain files holding
    // their text.
    bool linksAsFiles = false;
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

// Runs work(i) for i = 0..count-1, shared between the calling thread and
// the pass's other threads, each taking the next item; waits only for items
// under way (GitPassThreads::share).
inline void shareOnThreads(const PassState &pass, size_t count, const std::function<void(size_t)> &work)
{
    GitPassThreads::share(count, size_t(std::max(pass.threads, 1) - 1), work);
}

// What every thread checking the working tree reads.
struct WorktreeCheck {
    const PassState &pass;
    const GitStatHashCache::Table &known; // the remembered hashes, in path order
    time_t started;
};

// Index and settings (GitStatusPass+Index.cpp).
bool readIndex(PassState &pass);
bool readSettings(PassState &pass);
bool openWorkingTree(PassState &pass);
std::optional<QByteArray> blobContent(git_repository *repository, const git_oid &id);
void listIndexEntries(PassState &pass);
void applySparseCheckout(PassState &pass);

// Ignore and attribute rules (GitStatusPass+Rules.cpp).
void readIgnoreRules(PassState &pass);
void readCleanRules(PassState &pass);
void collectAttributeFilesAbove(PassState &pass, std::string_view path);

// HEAD against the index (GitStatusPass+Head.cpp).
void startHeadComparison(PassState &pass);
void finishHeadComparison(PassState &pass);

// The index against the working tree (GitStatusPass+Worktree.cpp).
void checkRange(const WorktreeCheck &check, size_t begin, size_t end, std::vector<WorktreeState> &states,
                ChunkOutcome &outcome);
void checkWorkingTree(PassState &pass);

// The untracked walk (GitStatusPass+Untracked.cpp).
void collectTrackedFolders(PassState &pass);
void listTrackedFolders(PassState &pass);
void foldTrackedNames(PassState &pass);
void findUntracked(PassState &pass);

// Submodules and nested repositories (GitStatusPass+Submodules.cpp).
std::optional<QByteArray> nestedRepository(const PassState &pass, std::string_view path);
bool isNestedRepository(const PassState &pass, std::string_view path);
bool isRepositoryWithCommit(const PassState &pass, std::string_view path);
void readSubmoduleSettings(PassState &pass);
SubmoduleIgnore submoduleIgnoreFor(const PassState &pass, const char *path);
std::vector<QByteArray> knownSubmodulePaths(const PassState &pass);
void inspectSubmodule(const PassState &pass, const git_index_entry &entry, GitStatusEntry &out);

// Renames and copies (GitStatusPass+Renames.cpp).
void pairStagedRenames(PassState &pass);
void pairWorktreeRenames(PassState &pass);
void markRenamed(const PassState &pass, GitStatusEntry &out);

} // namespace tandro::StatusPass
