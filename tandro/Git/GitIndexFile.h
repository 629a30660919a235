#pragma once

#include "tandro/Git/GitLibrary.h"

#include <QByteArray>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tandro {

// The entries of a repository's index file, read straight from disk in one
// pass. libgit2 takes several times as long for a large index (it builds
// lookup tables and checks the trailing hash), while a status read or the
// tracked-file list need only the entries in their order. Forms this reader
// does not know (a split or sparse index, an unknown version) and damaged
// files give none; the caller then asks libgit2.
class GitIndexFile {
public:
    static std::optional<GitIndexFile> read(const QByteArray &path);
    // Only the paths: `start(entryCount, fileSize)` first, then `visit` for
    // each path in the index's order, NUL-terminated and valid during its
    // call. False where read() gives none (what was visited is then to be
    // dropped). Nothing is kept, so listing the tracked files costs no
    // entry table.
    static bool forEachPath(const QByteArray &path, const std::function<void(size_t, size_t)> &start,
                            const std::function<void(const char *, size_t)> &visit);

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

private:
    GitIndexFile() = default;

    std::vector<unsigned char> m_bytes; // the file: paths of versions 2 and 3 point into it
    std::vector<char> m_paths;          // version 4: every path, NUL-terminated, back to back
    std::vector<git_index_entry> m_entries;
    std::map<std::string, git_oid, std::less<>> m_cachedTrees;
};

} // namespace tandro
