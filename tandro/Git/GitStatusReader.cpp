#include "tandro/Git/GitStatusReader.h"

#include "TandroKit/Files/PathKey.h"
#include "tandro/Git/GitIndexFile.h"
#include "tandro/Git/GitObjectFormat.h"
#include "tandro/Git/GitStatusPass.h"

#include <algorithm>

#include <sys/stat.h>

namespace tandro {

namespace {

std::optional<GitFileStatus::Change> changeOf(git_delta_t status)
{
    using Change = GitFileStatus::Change;
    switch (status) {
    case GIT_DELTA_ADDED:
        return Change::added;
    case GIT_DELTA_DELETED:
        return Change::deleted;
    case GIT_DELTA_MODIFIED:
        return Change::modified;
    case GIT_DELTA_RENAMED:
        return Change::renamed;
    case GIT_DELTA_COPIED:
        return Change::copied;
    case GIT_DELTA_TYPECHANGE:
        return Change::typeChanged;
    case GIT_DELTA_CONFLICTED:
        return Change::unmerged;
    default:
        return std::nullopt;
    }
}

QString joined(const QString &root, const QString &relative)
{
    QString path = relative;
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return pathKey(root + QLatin1Char('/') + path);
}

QHash<QString, GitFileStatus::Change> branchChanges(git_repository *repo, const std::optional<QString> &base)
{
    QHash<QString, GitFileStatus::Change> changes;
    if (!base)
        return changes;
    const GitTreeHandle baseTree = gitTree(repo, base->toLatin1());
    const GitTreeHandle headTree = gitTree(repo, "HEAD");
    if (!baseTree || !headTree)
        return changes;
    // The same tree (the base is HEAD itself): nothing to walk.
    if (git_oid_equal(git_tree_id(baseTree.get()), git_tree_id(headTree.get())))
        return changes;
    git_diff *raw = nullptr;
    if (git_diff_tree_to_tree(&raw, repo, baseTree.get(), headTree.get(), nullptr) != 0 || !raw)
        return changes;
    GitDiffHandle diff(raw);
    git_diff_find_options findOptions;
    if (git_diff_find_options_init(&findOptions, GIT_DIFF_FIND_OPTIONS_VERSION) == 0)
        git_diff_find_similar(diff.get(), &findOptions);
    const size_t count = git_diff_num_deltas(diff.get());
    for (size_t i = 0; i < count; ++i) {
        const git_diff_delta *delta = git_diff_get_delta(diff.get(), i);
        if (!delta || !delta->new_file.path)
            continue;
        changes.insert(gitPathString(delta->new_file.path),
                       changeOf(delta->status).value_or(GitFileStatus::Change::modified));
    }
    return changes;
}

// HEAD, the branch it names, packed-refs and, for a base other than HEAD,
// the loose refs its name may stand for, with the remote's default branch.
QStringList referenceFiles(git_repository *repo, const std::optional<GitComparisonResolution> &comparison)
{
    const QString gitDir = gitPathString(git_repository_path(repo));
    const char *common = git_repository_commondir(repo);
    const QString commonDir = common ? gitPathString(common) : gitDir;
    QStringList files{gitDir + QStringLiteral("HEAD"), commonDir + QStringLiteral("packed-refs")};
    git_reference *raw = nullptr;
    if (git_reference_lookup(&raw, repo, "HEAD") == 0 && raw) {
        const GitReferenceHandle head(raw);
        if (const char *target = git_reference_symbolic_target(head.get()))
            files.append(commonDir + gitPathString(target));
    }
    if (comparison && !comparison->comparedReference.isEmpty() &&
        comparison->comparedReference != QLatin1String("HEAD")) {
        files.append(commonDir + QStringLiteral("refs/heads/") + comparison->comparedReference);
        files.append(commonDir + QStringLiteral("refs/remotes/") + comparison->comparedReference);
        files.append(commonDir + QStringLiteral("refs/remotes/origin/HEAD"));
    }
    files.removeDuplicates();
    return files;
}

} // namespace

QByteArray gitFilesStamp(const QStringList &filePaths)
{
    QByteArray stamp;
    for (const QString &file : filePaths) {
        struct stat info;
        if (::lstat(gitPathBytes(file).constData(), &info) != 0) {
            stamp += "-;";
            continue;
        }
        stamp += QByteArray::number(quint64(info.st_ino)) + ':' + QByteArray::number(qint64(info.st_size)) + ':' +
                 QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.' +
                 QByteArray::number(qint64(info.st_mtim.tv_nsec)) + ';';
    }
    return stamp;
}

GitTreeHandle gitTree(git_repository *repository, const QByteArray &revision)
{
    git_object *raw = nullptr;
    if (git_revparse_single(&raw, repository, revision.constData()) != 0 || !raw)
        return {};
    GitObjectHandle object(raw);
    git_object *tree = nullptr;
    if (git_object_peel(&tree, object.get(), GIT_OBJECT_TREE) != 0 || !tree)
        return {};
    return GitTreeHandle(reinterpret_cast<git_tree *>(tree));
}

GitStatusReader::GitStatusReader(std::shared_ptr<const GitRepositoryReading> repository,
                                 std::shared_ptr<const GitComparisonBaseResolving> comparisonBase,
                                 std::shared_ptr<const FileReading> fileReader,
                                 std::shared_ptr<GitStatHashCache> hashCache)
    : m_repository(std::move(repository)), m_comparisonBase(std::move(comparisonBase)),
      m_fileReader(std::move(fileReader)), m_hashCache(std::move(hashCache))
{}

std::optional<QDateTime> GitStatusReader::indexFingerprint(const QString &rootPath) const
{
    return m_repository->fileReader().modificationDate(m_repository->gitDirectory(rootPath) + QStringLiteral("/index"));
}

std::optional<GitStatusSnapshot> GitStatusReader::status(const QString &rootPath, GitComparisonTarget target) const
{
    // The index's fingerprint is taken before the read, so that an index
    // written during it leaves the snapshot with one the disk no longer has
    // and the next check reads again; while it keeps changing, the read is
    // made again at once, a few times.
    std::optional<GitStatusSnapshot> snapshot;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::optional<QDateTime> before = indexFingerprint(rootPath);
        snapshot = readOnce(rootPath, target);
        if (!snapshot || !snapshot->indexURL)
            return snapshot;
        snapshot->indexFingerprint = before;
        if (indexFingerprint(rootPath) == before &&
            gitFilesStamp(snapshot->referenceFiles) == snapshot->referencesStamp)
            break;
    }
    return snapshot;
}

std::optional<GitStatusSnapshot> GitStatusReader::readOnce(const QString &rootPath, GitComparisonTarget target) const
{
    auto opened = GitLibrary::open(rootPath);
    if (!opened.handle) {
        if (*opened.failure == GitLibrary::OpenFailure::notARepository)
            return GitStatusSnapshot::empty();
        return std::nullopt;
    }
    git_repository *repo = opened.handle.get();
    // A HEAD git refuses would have every file read as added.
    if (!GitRepository::headReadable(repo))
        return std::nullopt;
    const QString root = standardizedPath(rootPath);
    GitStatusSnapshot snapshot;

    QStringList submodules;
    // libgit2 lists submodules from the index, which it may not be handed,
    // and opens .gitmodules as it is: one that is no regular file is
    // skipped, as the pass skips it.
    struct stat modules;
    if (!collectWorkingTree(repo, root, snapshot, submodules) &&
        GitIndexFile::libraryMayRead(QByteArray(git_repository_path(repo)) + "index", GitLibrary::objectFormat(repo)) &&
        (::lstat(gitPathBytes(root + QStringLiteral("/.gitmodules")).constData(), &modules) != 0 ||
         S_ISREG(modules.st_mode))) {
        git_submodule_foreach(
            repo,
            [](git_submodule *submodule, const char *, void *payload) {
                if (const char *path = git_submodule_path(submodule))
                    static_cast<QStringList *>(payload)->append(gitPathString(path));
                return 0;
            },
            &submodules);
    }
    for (const QString &path : submodules)
        snapshot.indeterminateRoots.insert(joined(root, path));

    snapshot.comparison = m_comparisonBase->comparisonBase(rootPath, target);
    const auto changes =
        branchChanges(repo, snapshot.comparison ? std::optional<QString>(snapshot.comparison->baseID) : std::nullopt);
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
        snapshot.statuses[joined(root, it.key())].branchChange = it.value();

    snapshot.referenceFiles = referenceFiles(repo, snapshot.comparison);
    snapshot.referencesStamp = gitFilesStamp(snapshot.referenceFiles);
    snapshot.indexURL = m_repository->gitDirectory(rootPath) + QStringLiteral("/index");
    return snapshot;
}

std::optional<GitWorktreeUpdate> GitStatusReader::worktreeUpdate(const QString &rootPath,
                                                                 const QStringList &filePaths) const
{
    const QString rootKey = pathKey(rootPath);
    std::vector<QByteArray> relative;
    relative.reserve(size_t(filePaths.size()));
    for (const QString &file : filePaths) {
        // A link's status lands on what it points to, unless that has one of
        // its own: only a whole read can tell.
        struct stat info;
        if (::lstat(gitPathBytes(file).constData(), &info) == 0 && S_ISLNK(info.st_mode))
            return std::nullopt;
        const QString key = pathKey(file);
        if (!key.startsWith(rootKey + QLatin1Char('/')))
            return std::nullopt;
        relative.push_back(gitPathBytes(key.mid(rootKey.size() + 1)));
    }
    auto opened = GitLibrary::open(rootPath);
    if (!opened.handle)
        return std::nullopt;
    // Compared with the index as it is now, and only with that one: a change
    // of the index in between makes the update worthless.
    const std::optional<QDateTime> before = indexFingerprint(rootPath);
    GitStatusPass pass(opened.handle.get(), m_hashCache.get(), pathKey(standardizedPath(rootPath)), 1,
                       GitStatusPass::UntrackedFiles::normal);
    const auto states = pass.runForPaths(relative);
    if (!states || indexFingerprint(rootPath) != before)
        return std::nullopt;
    GitWorktreeUpdate update;
    update.indexFingerprint = before;
    for (const GitStatusPass::PathState &state : *states) {
        const QString path = gitPathString(state.path.constData());
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        // Keyed as the whole read keys a file that is no link.
        const QString key = slash < 0 ? rootKey + QLatin1Char('/') + path
                                      : pathKey(rootKey + QLatin1Char('/') + path.left(slash)) + path.mid(slash);
        GitWorktreeUpdate::File file;
        file.tracked = state.tracked;
        file.worktreeChange = GitFileStatus::change(QChar::fromLatin1(state.worktree));
        file.isUntracked = state.untracked;
        update.files.insert(key, file);
    }
    return update;
}

bool GitWorktreeUpdate::applyTo(GitStatusSnapshot &snapshot) const
{
    QHash<QString, GitFileStatus> updated = snapshot.statuses;
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        if (snapshot.toldByWholeRead.contains(it.key()))
            return false;
        GitFileStatus status = updated.value(it.key());
        if (it->tracked) {
            status.worktreeChange = it->worktreeChange;
            status.isUntracked = false;
        } else {
            if (status.indexChange)
                return false; // a staged deletion: git tells it and the untracked file apart
            status.isUntracked = it->isUntracked;
            status.worktreeChange.reset();
        }
        if (status.carriesSomething())
            updated.insert(it.key(), status);
        else
            updated.remove(it.key());
    }
    snapshot.statuses = std::move(updated);
    return true;
}

bool GitStatusReader::collectWorkingTree(git_repository *repo, const QString &root, GitStatusSnapshot &snapshot,
                                         QStringList &submodules) const
{
    // An untracked folder is one entry: the pass need not look into it.
    GitStatusPass pass(repo, m_hashCache.get(), pathKey(root),
                       m_hashCache ? m_hashCache->threads() : GitStatHashCache::defaultThreads(),
                       GitStatusPass::UntrackedFiles::normal);
    const auto entries = pass.run();
    if (!entries)
        return false;
    for (const QByteArray &path : pass.submodulePaths())
        submodules.append(gitPathString(path.constData()));
    using Kind = GitStatusEntry::Kind;
    // Keys are resolved paths, so a changed link's status lands on the file
    // it points to; the file's own status, when it has one, stays. Links are
    // few: what is kept is the keys only links have put there so far.
    QSet<QString> linkOnlyKeys;
    // A path that is no link resolves to its folder's resolved path and its
    // own name: each folder is resolved once, not each of its many entries,
    // and the entries of one folder come one after another.
    QHash<QByteArray, QString> folderKeys;
    QByteArray lastFolder;
    QString lastFolderKey;
    bool haveFolder = false;
    const auto keyOf = [&](QByteArrayView path, bool throughLink) {
        while (path.endsWith('/'))
            path.chop(1);
        if (throughLink)
            return joined(root, decodeFileName(path));
        const qsizetype slash = path.lastIndexOf('/');
        const QByteArrayView folder = slash < 0 ? QByteArrayView() : path.first(slash);
        if (!haveFolder || folder != lastFolder) {
            lastFolder = folder.toByteArray();
            auto found = folderKeys.constFind(lastFolder);
            if (found == folderKeys.constEnd())
                found = folderKeys.insert(lastFolder,
                                          folder.isEmpty() ? pathKey(root) : joined(root, decodeFileName(folder)));
            lastFolderKey = *found;
            haveFolder = true;
        }
        const QByteArrayView name = path.sliced(slash + 1);
        QString key;
        key.reserve(lastFolderKey.size() + 1 + name.size());
        key += lastFolderKey;
        key += QLatin1Char('/');
        // ASCII reads the same as Latin-1: no decoding on the common path.
        if (std::all_of(name.begin(), name.end(), [](char c) { return uchar(c) < 0x80; }))
            key += QLatin1StringView(name.data(), name.size());
        else
            key += decodeFileName(name);
        return key;
    };
    const QByteArray rootBytes = gitPathBytes(root);
    snapshot.statuses.reserve(qsizetype(entries->size()));
    for (const GitStatusEntry &entry : *entries) {
        GitFileStatus status;
        switch (entry.kind) {
        case Kind::ordinary:
        case Kind::renamed:
            status.indexChange = GitFileStatus::change(QChar::fromLatin1(entry.index));
            status.worktreeChange = GitFileStatus::change(QChar::fromLatin1(entry.worktree));
            break;
        case Kind::unmerged:
            status.indexChange = GitFileStatus::Change::unmerged;
            status.worktreeChange = GitFileStatus::Change::unmerged;
            break;
        case Kind::untracked:
            // A folder that holds nothing tracked stands for all it holds.
            status.isUntracked = true;
            break;
        }
        if (!status.carriesSomething())
            continue;
        // The pass tells what the working tree holds; only a path it found
        // gone is looked at again (something untracked may stand there).
        bool throughLink = entry.isSymbolicLink;
        if (entry.index == 'D' || entry.worktree == 'D') {
            struct stat info;
            const QByteArray plain = rootBytes + '/' + entry.path;
            throughLink = ::lstat(plain.constData(), &info) == 0 && S_ISLNK(info.st_mode);
        }
        const QString key = keyOf(entry.path, throughLink);
        // One lookup finds the key's place, whether it was there or not.
        const qsizetype before = snapshot.statuses.size();
        GitFileStatus &slot = snapshot.statuses[key];
        const bool existed = snapshot.statuses.size() == before;
        // A link's entry, or a second entry at one path (an untracked file
        // where a deletion is staged): one status per path hides the other,
        // which a file read alone would not bring back.
        if (throughLink || existed)
            snapshot.toldByWholeRead.insert(key);
        if (throughLink) {
            if (existed && !linkOnlyKeys.contains(key))
                continue;
            linkOnlyKeys.insert(key);
        } else if (existed) {
            linkOnlyKeys.remove(key);
        }
        slot = status;
        // A repository of its own inside the working tree: what lies below
        // it is not this repository's to tell.
        if (entry.isRepository)
            snapshot.indeterminateRoots.insert(key);
    }
    return true;
}

} // namespace tandro
