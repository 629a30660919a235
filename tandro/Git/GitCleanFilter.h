#pragma once

#include "tandro/Git/GitLibrary.h"
#include "tandro/Git/GitObjectFormat.h"

#include <QByteArray>
#include <QSet>

#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace tandro {

// What git would store for a working file: its bytes after git's clean
// steps, and their blob id. The steps are those git runs when it checks a
// file whose stat data is stale: a clean filter (only the large-file
// extension's, whose pointer text is computed here; no configured command
// is ever run), the working-tree-encoding (to UTF-8, through iconv), then
// line ends and $Id$ (libgit2's filters). One object per thread: it holds a
// repository handle of its own for attribute lookups.
class GitCleanFilter {
public:
    // What decides the clean steps of one repository, read once per status
    // read; `stamp` changes whenever any of it changes, so that what was
    // hashed under other rules is not trusted.
    struct Rules {
        bool verbatim = true;     // no attributes and no line-end conversion anywhere
        QSet<QByteArray> drivers; // filter drivers with a clean command configured
        GitLibrary::ObjectFormat format = GitLibrary::ObjectFormat::sha1; // what blob ids are hashed with
        // Whether libgit2 reads the repository's index (not a SHA-256 one,
        // nor a split or sparse one); the caller sets it.
        bool libraryReadsIndex = true;
        QByteArray stamp;
    };
    // `worktreeAttributeFiles`: the working tree's .gitattributes files
    // (repository-relative), tracked or not; `trackedAttributeIds`: the
    // index's ids of tracked ones.
    static Rules readRules(git_repository *repository, git_config *config, int rootFd,
                           const std::vector<QByteArray> &worktreeAttributeFiles,
                           const QByteArray &trackedAttributeIds);

    GitCleanFilter(QByteArray workdir, const Rules &rules);
    GitCleanFilter(const GitCleanFilter &) = delete;
    GitCleanFilter &operator=(const GitCleanFilter &) = delete;

    struct Cleaned {
        QByteArray content;
        git_oid id;
    };
    enum class Failure {
        unreadable,  // gone, changing while read, or no regular file
        undecidable, // a clean command this reader does not run
        tooLarge,    // needed whole, and larger than maxWholeBytes
    };
    // A file is held whole only up to this size: to convert it (line ends,
    // working-tree-encoding, $Id$), or to hand back its content.
    static constexpr quint64 maxWholeBytes = 64 * 1024 * 1024;
    // The file `name` in the open folder, at repository path `path`; `size`
    // is what its stat said, and a file of another length is changing.
    std::variant<Cleaned, Failure> clean(int folderFd, const char *name, const char *path, quint64 size);
    // Only the id clean() would give. A file stored as it is, or as the
    // large-file extension's pointer, is hashed piece by piece as it is
    // read (as git hashes a large file), so its size costs no memory.
    std::variant<git_oid, Failure> hash(int folderFd, const char *name, const char *path, quint64 size);

    // The blob id of `content`; a SHA-256 id by its first 20 bytes.
    static std::optional<git_oid> blobId(QByteArrayView content,
                                         GitLibrary::ObjectFormat format = GitLibrary::ObjectFormat::sha1);

private:
    git_repository *repository();
    // clean() and hash(): `keepContent` false lets a file that needs no
    // conversion be hashed as it is read, leaving `content` empty.
    std::variant<Cleaned, Failure> cleaned(int folderFd, const char *name, const char *path, quint64 size,
                                           bool keepContent);
    // Reads the open file's `size` bytes piece by piece into `consume`;
    // false when it is shorter or longer than that (it is changing).
    template <typename Consume> bool readPieces(int fd, quint64 size, Consume &&consume);

    QByteArray m_workdir;
    const Rules &m_rules;
    GitRepositoryHandle m_repository; // opened on first need
    std::vector<char> m_piece;        // what readPieces() reads into, made on first need
};

} // namespace tandro
