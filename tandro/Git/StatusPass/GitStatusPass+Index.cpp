// The status pass's first steps: the index (read by us, or else by libgit2),
// the settings it is compared under and the working tree's root; then the
// index's entries in order, with a sparse checkout's skipped ones.
#include "tandro/Git/StatusPass/GitStatusPassSteps.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace tandro::StatusPass {

namespace {

git_index *libraryIndex(PassState &pass)
{
    if (!pass.libraryIndex && GitIndexFile::libraryMayRead(pass.indexPath, pass.objectFormat)) {
        git_index *raw = nullptr;
        if (git_repository_index(&raw, pass.repository) == 0)
            pass.libraryIndex.reset(raw);
    }
    return pass.libraryIndex.get();
}

} // namespace

// The index file, read by us or else by libgit2, and its modification time.
bool readIndex(PassState &pass)
{
    pass.indexPath = QByteArray(git_repository_path(pass.repository)) + "index";
    pass.objectFormat = GitLibrary::objectFormat(pass.repository);
    pass.indexFile = GitIndexFile::read(pass.indexPath, pass.repository, pass.objectFormat);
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
    git_config *rawConfig = nullptr;
    if (git_repository_config_snapshot(&rawConfig, pass.repository) != 0 || !rawConfig)
        return false;
    pass.config.reset(rawConfig);
    int fileModeValue = 1;
    pass.trustFileMode = git_config_get_bool(&fileModeValue, pass.config.get(), "core.filemode") != 0 || fileModeValue;
    int symlinksValue = 1;
    pass.linksAsFiles = git_config_get_bool(&symlinksValue, pass.config.get(), "core.symlinks") == 0 && !symlinksValue;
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

} // namespace tandro::StatusPass
