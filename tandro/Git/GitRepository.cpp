/*
 * Answers questions about a repository on disk: its root, tracked files, git directory, worktrees,
 * checked-out branch and the web link of a file. Queries that need libgit2 open their own handle
 * from the given path and settle for an empty or fallback result when a step fails, so no
 * repository state carries over between calls. Index reads try the direct reader first, then the
 * whole-file reader, then libgit2, and stop at the first that succeeds. The worktree list and the
 * web link both take their branch from branchName.
 */
#include "tandro/Git/GitRepository.h"

#include "tandro/Git/GitIndexFile.h"
#include "tandro/Git/GitObjectFormat.h"

#include "TandroKit/Files/PathKey.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace tandro {

namespace {

QString lastComponent(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

// Ours reads the index (a plain one quickly, a split or sparse one whole),
// else libgit2 does. A missing index is an empty one.
bool indexReadable(git_repository *repository)
{
    // git_repository_path ends in a slash. For a linked worktree it is that worktree's own git
    // directory, so this is the index of the opened folder.
    const QByteArray path = QByteArray(git_repository_path(repository)) + "index";
    const GitLibrary::ObjectFormat format = GitLibrary::objectFormat(repository);
    if (GitIndexFile::forEachPath(
            path, [](size_t, size_t) {}, [](const char *, size_t) {}, format))
        return true;
    if (GitIndexFile::read(path, repository, format))
        return true;
    if (!GitIndexFile::libraryMayRead(path, format))
        return false;
    git_index *raw = nullptr;
    const bool read = git_repository_index(&raw, repository) == 0 && raw;
    const GitIndexHandle index(raw);
    return read;
}

std::optional<QString> branchNameAt(const QString &root)
{
    auto opened = GitLibrary::open(root);
    if (!opened.handle)
        return std::nullopt;
    return GitRepository::branchName(opened.handle.get());
}

} // namespace

// Trailing slashes go first, so "/a/b/" gives "/a" just as "/a/b" does. "/a" and "/" both give
// "/", and a bare name gives ".".
QString parentFolderPath(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    if (slash == 0)
        return QStringLiteral("/");
    return trimmed.left(slash);
}

// fileReader must not be null: gitDirectory and fileReader() use it unchecked.
GitRepository::GitRepository(std::shared_ptr<const FileReading> fileReader, RemoteForgeHosts forgeHosts)
    : m_fileReader(std::move(fileReader)), m_forgeHosts(std::move(forgeHosts))
{}

GitRootLookup GitRepository::root(const QString &filePath) const
{
    auto opened = GitLibrary::open(parentFolderPath(filePath));
    if (!opened.handle) {
        // failure is read without a test, so GitLibrary::open has to set it whenever it returns no
        // handle.
        return *opened.failure == GitLibrary::OpenFailure::notARepository ? GitRootLookup::noRepository()
                                                                          : GitRootLookup::unusable();
    }
    const char *workdir = git_repository_workdir(opened.handle.get());
    if (!workdir)
        return GitRootLookup::noRepository(); // a bare repository has no files to show
    return GitRootLookup::found(standardizedPath(gitPathString(workdir)));
}

std::optional<QStringList> GitRepository::trackedFiles(const QString &rootPath) const
{
    const auto index = trackedFileIndex(rootPath);
    return index ? std::optional<QStringList>(index->candidates()) : std::nullopt;
}

std::optional<SuffixPathIndex> GitRepository::trackedFileIndex(const QString &rootPath) const
{
    auto opened = GitLibrary::open(rootPath);
    if (!opened.handle)
        return std::nullopt;
    // Index paths are already normal (relative, no "." or ".." pieces), so
    // only the root needs standardising.
    QString prefix = standardizedPath(rootPath);
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    // The index file read directly is several times quicker than through
    // libgit2, which stays the fallback for forms the reader does not know.
    const QByteArray indexPath = QByteArray(git_repository_path(opened.handle.get())) + "index";
    const GitLibrary::ObjectFormat format = GitLibrary::objectFormat(opened.handle.get());
    // Empty until start runs. The name callback writes through it, so start has to come before the
    // first name.
    std::optional<SuffixPathIndex::Builder> builder;
    const auto start = [&](size_t count, size_t fileSize) {
        // Versions 2 and 3 hold every path whole after its entry's fixed
        // part: what remains of the file bounds their total length.
        const size_t fixed = count * 62 + 32;
        builder.emplace(prefix, qsizetype(count), fileSize > fixed ? qsizetype(fileSize - fixed) : 0);
    };
    const bool read = GitIndexFile::forEachPath(
        indexPath, start,
        [&](const char *relative, size_t length) {
            // Most names are ASCII, which is widened as it is copied; any other
            // byte sends the name through the file-name decoding.
            char16_t *out = builder->room(qsizetype(length));
            // high collects the bits of all bytes, so one test after the loop tells whether any
            // was outside ASCII. In that case the characters already written are not committed and
            // the decoded name is appended instead.
            unsigned char high = 0;
            for (size_t c = 0; c < length; ++c) {
                const auto byte = static_cast<unsigned char>(relative[c]);
                high |= byte;
                out[c] = byte;
            }
            if (high & 0x80)
                builder->append(gitPathString(relative));
            else
                builder->commit(qsizetype(length));
        },
        format);
    if (read)
        return std::move(*builder).build();
    // Starts over with a new builder, since a direct read that failed partway may already have
    // added names, which would then come twice.
    builder.emplace(prefix);
    // A split or sparse index is read whole (libgit2 reads neither).
    if (const auto file = GitIndexFile::read(indexPath, opened.handle.get(), format)) {
        for (const git_index_entry &entry : file->entries())
            builder->append(gitPathString(entry.path));
        return std::move(*builder).build();
    }
    git_index *rawIndex = nullptr;
    // libraryMayRead is asked before libgit2 touches the index. Failure gives none rather than an
    // empty list, so a caller can tell an unreadable index from one without entries.
    if (!GitIndexFile::libraryMayRead(indexPath, format) || git_repository_index(&rawIndex, opened.handle.get()) != 0)
        return std::nullopt;
    GitIndexHandle index(rawIndex);
    const size_t count = git_index_entrycount(index.get());
    for (size_t i = 0; i < count; ++i) {
        const git_index_entry *entry = git_index_get_byindex(index.get(), i);
        if (entry && entry->path)
            builder->append(gitPathString(entry->path));
    }
    return std::move(*builder).build();
}

// Returns a path in all cases, so the result need not exist: it is .git under the root when that
// is a folder, is missing, cannot be read or has no gitdir line. In a linked worktree .git is a
// file, and its first gitdir line names the real directory.
QString GitRepository::gitDirectory(const QString &rootPath) const
{
    const QString root = standardizedPath(rootPath);
    const QString candidate = root + QStringLiteral("/.git");
    if (m_fileReader->directoryExists(candidate))
        return candidate;
    if (!m_fileReader->fileExists(candidate))
        return candidate;
    const auto text = m_fileReader->readText(candidate);
    if (!text)
        return candidate;
    // Line ends may be CRLF (a .git file written on another system), so a
    // carriage return is trimmed like the spaces around the path.
    const QStringList lines = text->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const auto trim = [](QString s) {
        const auto isBlank = [](QChar c) {
            return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r');
        };
        qsizetype start = 0;
        qsizetype end = s.size();
        while (start < end && isBlank(s.at(start)))
            ++start;
        while (end > start && isBlank(s.at(end - 1)))
            --end;
        return s.mid(start, end - start);
    };
    for (const QString &rawLine : lines) {
        const QString line = trim(rawLine);
        if (!line.startsWith(QLatin1String("gitdir:")))
            continue;
        // 7 is the length of "gitdir:". A relative target counts from the root, so
        // "../app/.git/worktrees/f" under "/w/f" becomes "/w/app/.git/worktrees/f".
        const QString target = trim(line.mid(7));
        if (target.startsWith(QLatin1Char('/')))
            return standardizedPath(target);
        return standardizedPath(root + QLatin1Char('/') + target);
    }
    return candidate;
}

RepositoryIdentity GitRepository::repositoryIdentity(const QString &rootPath) const
{
    const QString root = standardizedPath(rootPath);
    // Serves a folder that does not open, a main working folder, and a worktree whose common
    // directory is unknown.
    const RepositoryIdentity fallback{lastComponent(root), root};
    auto opened = GitLibrary::open(root);
    if (!opened.handle)
        return fallback;
    if (git_repository_is_worktree(opened.handle.get()) != 0) {
        const char *common = git_repository_commondir(opened.handle.get());
        if (common) {
            // The common directory of a worktree is usually the main folder's .git, so its parent
            // is the main folder: "/w/app/.git/" with the root "/w/feature" gives "/w/app" and the
            // label "app (feature)".
            const QString mainRoot = parentFolderPath(standardizedPath(gitPathString(common)));
            return {lastComponent(mainRoot) + QStringLiteral(" (") + lastComponent(root) + QLatin1Char(')'), mainRoot};
        }
    }
    return fallback;
}

bool GitRepository::statusReadable(const QString &rootPath)
{
    auto opened = GitLibrary::open(rootPath);
    return !opened.handle || (indexReadable(opened.handle.get()) && headReadable(opened.handle.get()));
}

bool GitRepository::headReadable(git_repository *repository)
{
    if (GitLibrary::objectFormat(repository) == GitLibrary::ObjectFormat::sha256)
        return true;
    // 1 stands for an unborn branch and 0 for a HEAD that exists; only a negative value is an
    // error.
    return git_repository_head_unborn(repository) >= 0;
}

std::optional<QString> GitRepository::branchName(git_repository *repository)
{
    // HEAD is read as the symbolic reference it is, which needs no object
    // id: libgit2 parses none of a SHA-256 repository's.
    git_reference *rawHead = nullptr;
    if (!repository || git_reference_lookup(&rawHead, repository, "HEAD") != 0 || !rawHead)
        return std::nullopt;
    const GitReferenceHandle head(rawHead);
    // target points into memory of head, so head has to live until the name is copied at the end.
    // It is null when HEAD holds a commit id directly.
    const char *target = git_reference_symbolic_target(head.get());
    constexpr std::string_view branches = "refs/heads/";
    if (!target || !std::string_view(target).starts_with(branches) || !target[branches.size()])
        return std::nullopt; // detached
    // A branch without a commit yet is none, like a detached HEAD. A branch
    // libgit2 cannot read is damaged, except in a SHA-256 repository, where
    // it cannot read any.
    git_reference *rawBranch = nullptr;
    // Only the result code counts, so the reference is freed at once; freeing null does nothing. 0
    // leads to the name and not found to none. Another error gives none for SHA-1 but still the
    // name for SHA-256.
    const int found = git_reference_lookup(&rawBranch, repository, target);
    git_reference_free(rawBranch);
    if (found == GIT_ENOTFOUND ||
        (found != 0 && GitLibrary::objectFormat(repository) == GitLibrary::ObjectFormat::sha1))
        return std::nullopt;
    return QString::fromUtf8(target + branches.size());
}

std::vector<GitWorktree> GitRepository::worktrees(const QString &rootPath) const
{
    auto opened = GitLibrary::open(rootPath);
    if (!opened.handle)
        return {};
    // Declared outside the branch below because main may point to what it owns until the function
    // ends.
    GitRepositoryHandle mainHandle;
    git_repository *main = opened.handle.get();
    if (git_repository_is_worktree(main) != 0) {
        const char *common = git_repository_commondir(main);
        if (!common)
            return {};
        git_repository *raw = nullptr;
        if (git_repository_open(&raw, common) != 0 || !raw)
            return {};
        mainHandle.reset(raw);
        main = raw;
    }
    const char *workdir = git_repository_workdir(main);
    const char *mainPath = workdir ? workdir : git_repository_commondir(main);
    if (!mainPath)
        return {};
    std::vector<GitWorktree> result;
    // The main entry goes in first, and the sort at the end starts behind it, so it stays first.
    // If the linked worktrees cannot be listed, it is returned alone.
    result.push_back({standardizedPath(gitPathString(mainPath)), true, branchName(main)});

    git_strarray names = {nullptr, 0};
    if (git_worktree_list(&names, main) != 0)
        return result;
    for (size_t i = 0; i < names.count; ++i) {
        if (!names.strings[i] || !*names.strings[i])
            continue;
        git_worktree *raw = nullptr;
        if (git_worktree_lookup(&raw, main, names.strings[i]) != 0 || !raw)
            continue;
        GitWorktreeHandle worktree(raw);
        const char *path = git_worktree_path(worktree.get());
        if (!path)
            continue;
        const QString root = standardizedPath(gitPathString(path));
        // A worktree whose folder does not open stays in the list, without a branch.
        result.push_back({root, false, branchNameAt(root)});
    }
    git_strarray_dispose(&names);
    // git hands the linked worktrees over in the order its folder lists them,
    // which differs between file systems: list them by path, as menus want.
    std::sort(result.begin() + 1, result.end(),
              [](const GitWorktree &a, const GitWorktree &b) { return a.root < b.root; });
    return result;
}

// A link needs a working folder, a checked-out branch, a remote named "origin" whose address
// resolves to a forge, and a file inside the folder. Without one of them the result is none.
std::optional<GitRepository::RemoteFileLink> GitRepository::remoteFileLink(const QString &filePath) const
{
    auto opened = GitLibrary::open(parentFolderPath(filePath));
    if (!opened.handle)
        return std::nullopt;
    git_repository *repo = opened.handle.get();
    const char *workdir = git_repository_workdir(repo);
    if (!workdir)
        return std::nullopt;
    const auto branch = branchName(repo);
    if (!branch)
        return std::nullopt;
    git_remote *rawRemote = nullptr;
    if (git_remote_lookup(&rawRemote, repo, "origin") != 0 || !rawRemote)
        return std::nullopt;
    GitRemoteHandle remote(rawRemote);
    const char *address = git_remote_url(remote.get());
    if (!address || !*address)
        return std::nullopt;
    // The address may carry credentials: it is only parsed, never logged.
    const auto forgeAndSlug = RemoteForgeRules::resolve(QString::fromUtf8(address), m_forgeHosts);
    if (!forgeAndSlug)
        return std::nullopt;

    const QStringList fileParts = pathKey(filePath).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList rootParts =
        pathKey(standardizedPath(gitPathString(workdir))).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Whole components are compared, so "/w/app2/x" is not taken to lie in "/w/app". The size test
    // also turns away the root itself, which would leave no relative path.
    if (rootParts.size() >= fileParts.size() || fileParts.mid(0, rootParts.size()) != rootParts)
        return std::nullopt;
    const QString relative = fileParts.mid(rootParts.size()).join(QLatin1Char('/'));
    if (forgeAndSlug->second.isEmpty() || branch->isEmpty() || relative.isEmpty())
        return std::nullopt;

    QUrl url;
    url.setScheme(QStringLiteral("https"));
    // The host is looked up by forge and not copied from the remote's address.
    url.setHost(m_forgeHosts.host(forgeAndSlug->first));
    // DecodedMode takes the path as plain text, so a "#", "?" or "%" in a file or branch name is
    // encoded instead of being read as URL syntax.
    url.setPath(RemoteForgeRules::blobPath(forgeAndSlug->second, *branch, relative, forgeAndSlug->first),
                QUrl::DecodedMode);
    if (!url.isValid())
        return std::nullopt;
    return RemoteFileLink{forgeAndSlug->first, url};
}

} // namespace tandro
