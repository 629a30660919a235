#pragma once

#include "TandroKit/Foundation/FileNameCoding.h"
#include "tandro/Git/GitReadBound.h"

#include <git2.h>

#include <QFile>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace tandro {

// Owning handles for the libgit2 objects the git code opens; each is freed
// with its own libgit2 function.
template <typename T, void (*Free)(T *)> struct GitFreer {
    void operator()(T *p) const
    {
        if (p)
            Free(p);
    }
};
using GitRepositoryHandle = std::unique_ptr<git_repository, GitFreer<git_repository, git_repository_free>>;
using GitReferenceHandle = std::unique_ptr<git_reference, GitFreer<git_reference, git_reference_free>>;
using GitObjectHandle = std::unique_ptr<git_object, GitFreer<git_object, git_object_free>>;
using GitTreeHandle = std::unique_ptr<git_tree, GitFreer<git_tree, git_tree_free>>;
using GitIndexHandle = std::unique_ptr<git_index, GitFreer<git_index, git_index_free>>;
using GitDiffHandle = std::unique_ptr<git_diff, GitFreer<git_diff, git_diff_free>>;
using GitStatusListHandle = std::unique_ptr<git_status_list, GitFreer<git_status_list, git_status_list_free>>;
using GitRemoteHandle = std::unique_ptr<git_remote, GitFreer<git_remote, git_remote_free>>;
using GitConfigHandle = std::unique_ptr<git_config, GitFreer<git_config, git_config_free>>;
using GitWorktreeHandle = std::unique_ptr<git_worktree, GitFreer<git_worktree, git_worktree_free>>;
using GitOdbHandle = std::unique_ptr<git_odb, GitFreer<git_odb, git_odb_free>>;

namespace GitLibrary {

enum class OpenFailure {
    notARepository, // nothing found from the folder upward
    unusable,       // something was found but could not be opened
};

// Starts libgit2 once per process (safe under concurrent first use) and turns
// off the system-level configuration, which is never read.
void bootstrap();

struct OpenResult {
    // Declared first, so it is disarmed only after the handle is freed.
    std::unique_ptr<GitReadBound> bound;
    GitRepositoryHandle handle;
    std::optional<OpenFailure> failure;
};

// Opens the repository that holds `folderPath`, searching upward, with the
// per-worktree settings. Every repository access of the application opens
// its handles this way. Of the repository format's extensions, those git
// knows and whose repositories read as any other here are accepted
// (worktreeConfig, partialClone, preciousObjects, noop, and objectFormat
// as GitObjectFormat.h says); any other makes the repository unusable. The
// repository's own files that libgit2 reads whole (configuration, HEAD, the
// index, packed refs, exclude rules, link files) must be regular files within
// bounds; a FIFO, device or huge file among them makes the repository
// unusable without anything being opened. The handle's reads on this thread
// are bounded in time (GitReadBound) for as long as the result lives.
OpenResult open(const QString &folderPath);

// git's per-worktree settings (extensions.worktreeConfig, which sparse
// checkouts turn on): the git folder's config.worktree, over the others, in
// the repository's configuration as this handle sees it; once per handle.
// libgit2 1.5 does not read that file; open() adds it, and so must whoever
// opens a handle of their own whose reads follow settings. Nothing is
// written.
void addWorktreeConfig(git_repository *repository);

// Whether a .git entry exists in the folder and in each of its ancestors,
// nearest first.
QList<bool> gitEntryMarkers(const QString &folderPath);

} // namespace GitLibrary

// Paths cross into and out of libgit2 with the same encoding Qt's file
// functions use, so a name read from git opens the same file.
inline QString gitPathString(const char *path)
{
    return path ? decodeFileName(path) : QString();
}
inline QByteArray gitPathBytes(const QString &path)
{
    return encodeFileName(path);
}

// "." and ".." folded, no trailing slash (except for "/").
QString standardizedPath(const QString &path);

// The 40-digit text of an object id; empty for a null id.
QString gitOidText(const git_oid *oid);

} // namespace tandro
