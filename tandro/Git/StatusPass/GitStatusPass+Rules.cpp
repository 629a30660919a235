// The rules the status pass reads files under: git's ignore rules, and how
// files are stored (attributes, line ends, filter drivers).
#include "tandro/Git/StatusPass/GitStatusPassSteps.h"

#include <algorithm>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>

namespace tandro::StatusPass {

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
    // Without our reading, libgit2 read it.
    pass.cleanRules.libraryReadsIndex =
        pass.objectFormat == GitLibrary::ObjectFormat::sha1 && (!pass.indexFile || pass.indexFile->libraryReadsForm());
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

} // namespace tandro::StatusPass
