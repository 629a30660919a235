#pragma once

#include "tandro/Git/GitLibrary.h"
#include "tandro/Git/GitObjectFormat.h"

#include <QByteArray>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tandro {

// The entries of a repository's index file, read straight from disk in one
// pass. libgit2 takes several times as long for a large index (it builds
// lookup tables and checks the trailing hash), while a status read or the
// tracked-file list need only the entries in their order. A split index is
// merged with the shared index it names (one level, as git allows, and only
// one whose trailing hash is its name); a sparse index has its folder
// entries expanded from their trees (in `repository`, which is needed for
// that), as git expands them, each file marked skip-worktree. An unknown
// version and damaged files give none; the caller then asks libgit2, which
// knows neither split nor sparse indexes. A SHA-256 repository's index
// (`format`) holds longer ids, kept by their first 20 bytes; its split or
// sparse forms are not read.
class GitIndexFile {
public:
    static std::optional<GitIndexFile> read(const QByteArray &path, git_repository *repository = nullptr,
                                            GitLibrary::ObjectFormat format = GitLibrary::ObjectFormat::sha1);
    // Only the paths: `start(entryCount, fileSize)` first, then `visit` for
    // each path in the index's order, NUL-terminated and valid during its
    // call. False for a split or sparse index and where read() gives none
    // (what was visited is then to be dropped). Nothing is kept, so listing
    // the tracked files costs no entry table.
    static bool forEachPath(const QByteArray &path, const std::function<void(size_t, size_t)> &start,
                            const std::function<void(const char *, size_t)> &visit,
                            GitLibrary::ObjectFormat format = GitLibrary::ObjectFormat::sha1);

    // Whether libgit2 may be handed the index file at `path`: a missing one
    // (libgit2 takes it for empty), or one of a SHA-1 repository whose
    // header names a version libgit2 knows and no more entries than the
    // file can hold. libgit2 sizes its tables by that count before it reads
    // a single entry, so a damaged count costs it gigabytes and minutes.
    // Reads the header alone.
    static bool libraryMayRead(const QByteArray &path, GitLibrary::ObjectFormat format);

    GitIndexFile(GitIndexFile &&) = default;
    GitIndexFile &operator=(GitIndexFile &&) = default;
    GitIndexFile(const GitIndexFile &) = delete;
    GitIndexFile &operator=(const GitIndexFile &) = delete;

    // In the index's order (by path, then stage); paths live as long as
    // this object.
    const std::vector<git_index_entry> &entries() const { return m_entries; }
    // The tree id the index remembers for a folder ("" for the root, else
    // the folder's path with a trailing "/"), when it is still valid: the
    // entries below that folder make exactly that tree.
    const git_oid *cachedTree(std::string_view folder) const;
    // Whether libgit2 reads this index too: not when it is split or sparse,
    // or holds any other extension a reader must know (libgit2 knows none
    // of those).
    bool libraryReadsForm() const { return !m_requiredExtension; }

private:
    GitIndexFile() = default;
    // The file's entries, merged with its shared index when it is split.
    // `sharedId`: the file is that shared index, named by its hash.
    static std::optional<GitIndexFile> readMerged(const QByteArray &path, size_t hashSize,
                                                  const git_oid *sharedId = nullptr);
    static bool forEachEntry(const QByteArray &path, size_t hashSize, const std::function<void(size_t, size_t)> &start,
                             const std::function<void(const unsigned char *, const char *, size_t)> &visit);
    bool mergeShared(const QByteArray &path, const unsigned char *link, size_t size);
    bool expandSparseFolders(git_repository *repository);

    QByteArray m_bytes;        // the file: paths of versions 2 and 3 point into it
    std::vector<char> m_paths; // version 4: every path, NUL-terminated, back to back
    std::vector<git_index_entry> m_entries;
    std::map<std::string, git_oid, std::less<>> m_cachedTrees;
    std::unique_ptr<GitIndexFile> m_shared;  // a split index's shared part: its entries' paths live there
    std::deque<std::string> m_expandedPaths; // the files of a sparse index's folder entries
    bool m_requiredExtension = false;        // one whose signature does not start with a capital
};

} // namespace tandro
