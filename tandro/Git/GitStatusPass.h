#pragma once

#include "tandro/Git/GitLibrary.h"
#include "tandro/Git/GitStatHashCache.h"

#include <QByteArray>

#include <array>
#include <optional>
#include <vector>

namespace tandro {

// One changed path of a repository, with what `git status --porcelain=v2`
// tells about it. Modes and ids are those of HEAD, the index and the working
// tree; an absent side has mode 0 and a zero id.
struct GitStatusEntry {
    enum class Kind { ordinary, renamed, unmerged, untracked };
    Kind kind = Kind::ordinary;
    char index = '.';    // HEAD against the index: A M D T R C, or '.'
    char worktree = '.'; // index against the working tree: A M D T R C, or '.'
    bool isSubmodule = false;
    bool submoduleCommitChanged = false;
    bool submoduleModified = false;
    bool submoduleUntracked = false;
    quint32 headMode = 0;
    quint32 indexMode = 0;
    quint32 worktreeMode = 0;
    git_oid headId{};
    git_oid indexId{};
    // Unmerged entries: mode and id of stages 1 to 3.
    std::array<quint32, 3> stageModes{};
    std::array<git_oid, 3> stageIds{};
    // Repository-relative path as the index stores it; an untracked
    // repository inside the working tree ends in "/".
    QByteArray path;
    QByteArray originalPath; // renamed or copied: where it came from (in HEAD, or in the index)
    int renameScore = 0;     // renamed or copied: how similar, in percent
    // Untracked and ending in "/": a repository of its own (not a folder
    // that merely holds untracked files).
    bool isRepository = false;
    // The working tree holds a symbolic link at the path, as the pass found
    // it; false for a path the working tree does not hold.
    bool isSymbolicLink = false;
};

// A repository's status read without libgit2's status machinery: index
// entries are checked against the working tree in parallel by their stat
// data, files are hashed only when that data cannot vouch for them (racily
// clean, or changed in time but not in size), and untracked files are found
// by listing the folders in parallel, with the repository's ignore rules
// applied the way git applies them (GitIgnoreRules). libgit2 reads HEAD's
// trees and stored blobs; renames are paired as git pairs them
// (GitRenameDetector). Nothing is written.
class GitStatusPass {
public:
    struct Counters {
        size_t indexEntries = 0;
        size_t hashed = 0;        // files hashed in this read
        size_t provenByCache = 0; // files whose remembered hash vouched for them
        size_t foldersListed = 0;
    };

    // Which untracked paths are told, as git's --untracked-files: `all`
    // lists every untracked file; `normal` lists a folder that holds nothing
    // tracked as one entry ending in "/", looking into it only as far as its
    // first untracked file (a folder holding nothing else but ignored files
    // is not told).
    // `no` lists none and does not count untracked files inside submodules
    // either.
    enum class UntrackedFiles { all, normal, no };

    // `threads`: how many threads may stat, hash and list at once (at least 1).
    GitStatusPass(git_repository *repository, GitStatHashCache *cache, QString cacheKey, int threads,
                  UntrackedFiles untracked = UntrackedFiles::all);

    // Tracked changes in path order, then untracked paths in path order;
    // none when the index cannot be read.
    std::optional<std::vector<GitStatusEntry>> run();

    // What the working tree holds at a few files, read with the same steps
    // as run() but without looking at the rest of the tree. Only the working
    // tree's side is read (HEAD against the index is as the last whole read
    // found it while the index is unchanged). None when the paths need a
    // whole read to be told right: a folder, a symbolic link, an ignore,
    // attribute or submodule file, a path inside the git folder, a
    // submodule, an unmerged or sparse entry, a file meant to be added
    // (renames in the working tree pair with it), a file in a folder that
    // holds nothing tracked, or a repository with core.ignorecase.
    struct PathState {
        QByteArray path;        // repository-relative, as given
        bool tracked = false;   // the index holds it
        char worktree = '.';    // tracked: '.', 'M', 'D' or 'T'
        bool untracked = false; // not tracked: there, and not ignored
    };
    std::optional<std::vector<PathState>> runForPaths(const std::vector<QByteArray> &paths);

    const Counters &counters() const { return m_counters; }
    // After a successful run: the paths of the submodules the repository
    // knows (gitlinks of the index and of HEAD, paths in .gitmodules).
    const std::vector<QByteArray> &submodulePaths() const { return m_submodulePaths; }

private:
    git_repository *m_repository;
    GitStatHashCache *m_cache;
    QString m_cacheKey;
    int m_threads;
    UntrackedFiles m_untracked;
    Counters m_counters;
    std::vector<QByteArray> m_submodulePaths;
};

} // namespace tandro
