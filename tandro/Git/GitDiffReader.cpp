#include "tandro/Git/GitDiffReader.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/FileNameCoding.h"
#include "TandroKit/Foundation/RegularFile.h"
#include "tandro/Git/GitIndexFile.h"
#include "tandro/Git/GitLibrary.h"
#include "tandro/Git/GitObjectFormat.h"

#include <git2/sys/repository.h>

#include <QCryptographicHash>
#include <QFile>
#include <QMutexLocker>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tandro {

namespace {

struct BufferGuard {
    git_buf buffer = GIT_BUF_INIT;
    ~BufferGuard() { git_buf_dispose(&buffer); }
};

bool precomposesUnicode(git_repository *repo)
{
    git_config *raw = nullptr;
    if (git_repository_config(&raw, repo) != 0 || !raw)
        return false;
    GitConfigHandle config(raw);
    int value = 0;
    return git_config_get_bool(&value, config.get(), "core.precomposeunicode") == 0 && value != 0;
}

std::optional<QString> relativePath(const QString &filePath, const QString &rootPath)
{
    const QString file = pathKey(filePath);
    QString root = pathKey(rootPath);
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    if (!file.startsWith(root) || file.size() == root.size())
        return std::nullopt;
    return file.mid(root.size());
}

// Size of one side of a delta without building its content: the blob's
// header for a committed or staged side, the file's size for the working
// side.
qint64 sideSize(git_repository *repo, const git_diff_file &side, const QString &workingFile)
{
    if (!git_oid_is_zero(&side.id)) {
        git_odb *rawOdb = nullptr;
        if (git_repository_odb(&rawOdb, repo) == 0 && rawOdb) {
            GitOdbHandle odb(rawOdb);
            size_t size = 0;
            git_object_t type = GIT_OBJECT_INVALID;
            if (git_odb_read_header(&size, &type, odb.get(), &side.id) == 0)
                return qint64(size);
        }
    }
    struct stat info;
    if (::stat(encodeFileName(workingFile).constData(), &info) == 0 && S_ISREG(info.st_mode))
        return qint64(info.st_size);
    return 0;
}

bool looksBinary(const QString &workingFile)
{
    // Opened without blocking: the working file may be a FIFO.
    const int fd = ::open(encodeFileName(workingFile).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    QByteArray head;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        head.resize(8000);
        ssize_t got;
        do {
            got = ::read(fd, head.data(), size_t(head.size()));
        } while (got < 0 && errno == EINTR);
        head.truncate(got > 0 ? qsizetype(got) : 0);
    }
    ::close(fd);
    return head.contains('\0');
}

GitFileDiff classify(git_repository *repo, git_diff *diff, const QByteArray &relative, const QString &workingFile,
                     qint64 byteLimit)
{
    const size_t deltas = git_diff_num_deltas(diff);
    if (deltas < 1) {
        git_index *rawIndex = nullptr;
        if (git_repository_index(&rawIndex, repo) != 0 || !rawIndex)
            return GitFileDiff::of(GitFileDiff::Kind::untracked);
        GitIndexHandle index(rawIndex);
        return git_index_get_bypath(index.get(), relative.constData(), 0)
                   ? GitFileDiff::of(GitFileDiff::Kind::noChanges)
                   : GitFileDiff::of(GitFileDiff::Kind::untracked);
    }
    // Decide the size limit before the patch is built: with the whole file
    // as context, a patch is at least as long as the larger side.
    qint64 largest = 0;
    for (size_t i = 0; i < deltas; ++i) {
        const git_diff_delta *delta = git_diff_get_delta(diff, i);
        if (!delta)
            continue;
        if (delta->flags & GIT_DIFF_FLAG_BINARY)
            return GitFileDiff::of(GitFileDiff::Kind::binary);
        largest = std::max(
            {largest, sideSize(repo, delta->old_file, workingFile), sideSize(repo, delta->new_file, workingFile)});
    }
    if (largest > byteLimit) {
        if (looksBinary(workingFile))
            return GitFileDiff::of(GitFileDiff::Kind::binary);
        return GitFileDiff::tooLarge(largest);
    }

    BufferGuard patch;
    if (git_diff_to_buf(&patch.buffer, diff, GIT_DIFF_FORMAT_PATCH) != 0 || !patch.buffer.ptr || patch.buffer.size == 0)
        return GitFileDiff::of(GitFileDiff::Kind::noChanges);
    for (size_t i = 0; i < deltas; ++i) {
        const git_diff_delta *delta = git_diff_get_delta(diff, i);
        if (delta && (delta->flags & GIT_DIFF_FLAG_BINARY))
            return GitFileDiff::of(GitFileDiff::Kind::binary);
    }
    if (qint64(patch.buffer.size) > byteLimit)
        return GitFileDiff::tooLarge(qint64(patch.buffer.size));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(patch.buffer.ptr, qsizetype(patch.buffer.size)));
    if (decoder.hasError())
        return GitFileDiff::of(GitFileDiff::Kind::binary);
    if (text.isEmpty())
        return GitFileDiff::of(GitFileDiff::Kind::noChanges);
    return GitFileDiff::patch(text);
}

bool hasConflict(git_diff *diff)
{
    const size_t deltas = git_diff_num_deltas(diff);
    for (size_t i = 0; i < deltas; ++i) {
        const git_diff_delta *delta = git_diff_get_delta(diff, i);
        if (delta && delta->status == GIT_DELTA_CONFLICTED)
            return true;
    }
    return false;
}

// Only the entries of the one path matter to its diff: an in-memory index
// holding just those spares libgit2 reading a large index in full. Nothing
// is written; when the index file cannot be read this way, libgit2 reads it
// as usual, if it may be handed it at all (else false).
bool installSinglePathIndex(git_repository *repo, const QByteArray &relative)
{
    const QByteArray indexPath = QByteArray(git_repository_path(repo)) + "index";
    struct stat indexStat;
    if (::stat(indexPath.constData(), &indexStat) != 0)
        return true;
    const auto file = GitIndexFile::read(indexPath);
    if (!file)
        return GitIndexFile::libraryMayRead(indexPath, GitLibrary::objectFormat(repo));
    const std::vector<git_index_entry> &entries = file->entries();
    const std::string_view wanted(relative.constData(), size_t(relative.size()));
    auto it = std::lower_bound(
        entries.begin(), entries.end(), wanted,
        [](const git_index_entry &entry, std::string_view path) { return std::string_view(entry.path) < path; });
    git_index *raw = nullptr;
    if (git_index_new(&raw) != 0 || !raw)
        return true;
    const GitIndexHandle small(raw);
    for (; it != entries.end() && std::string_view(it->path) == wanted; ++it) {
        git_index_entry entry = *it;
        // The small index has no time of its own to tell racily clean
        // entries by, so an entry from the second the index was written
        // must not match by its stat data: its file is read instead.
        if (qint64(entry.mtime.seconds) >= qint64(indexStat.st_mtim.tv_sec)) {
            entry.mtime.seconds = 0;
            entry.mtime.nanoseconds = 0;
        }
        if (git_index_add(small.get(), &entry) != 0)
            return true;
    }
    git_repository_set_index(repo, small.get());
    return true;
}

void addStat(QCryptographicHash &hash, const QByteArray &path)
{
    struct stat info;
    if (::stat(path.constData(), &info) != 0) {
        hash.addData("-");
        return;
    }
    const qint64 fields[] = {qint64(info.st_dev),         qint64(info.st_ino),          qint64(info.st_size),
                             qint64(info.st_mtim.tv_sec), qint64(info.st_mtim.tv_nsec), qint64(info.st_ctim.tv_sec),
                             qint64(info.st_ctim.tv_nsec)};
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(fields), sizeof fields));
}

// What one file's patch is made from, or none when it cannot be told (the
// outcome is then not remembered).
std::optional<GitDiffReader::Fingerprint> patchFingerprint(git_repository *repo, const git_tree *tree,
                                                           const QByteArray &relative, const QString &workingFile,
                                                           const QString &rootPath, qint64 byteLimit)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(git_tree_id(tree)->id), GIT_OID_RAWSZ));
    hash.addData(relative);
    git_index *rawIndex = nullptr;
    if (git_repository_index(&rawIndex, repo) != 0 || !rawIndex)
        return std::nullopt;
    const GitIndexHandle index(rawIndex);
    for (int stage = 0; stage <= 3; ++stage) {
        const git_index_entry *entry = git_index_get_bypath(index.get(), relative.constData(), stage);
        hash.addData(entry ? QByteArrayView("e") : QByteArrayView("n"));
        if (entry) {
            hash.addData(QByteArrayView(reinterpret_cast<const char *>(entry->id.id), GIT_OID_RAWSZ));
            hash.addData(QByteArray::number(entry->mode));
        }
    }
    // Attributes and configuration may filter the text; a change to their
    // files (as far as cheaply seen) misses too.
    const QByteArray gitDir(git_repository_path(repo));
    addStat(hash, gitDir + "config");
    addStat(hash, gitDir + "info/attributes");
    addStat(hash, encodeFileName(rootPath) + "/.gitattributes");
    // The working file by its bytes, not its times: two writes within one
    // tick of the file system's clock leave the same times.
    const int fd = RegularFile::openForReading(encodeFileName(workingFile));
    if (fd < 0) {
        hash.addData("missing");
        return GitDiffReader::Fingerprint{hash.result(), {}};
    }
    struct stat info;
    const bool stated = ::fstat(fd, &info) == 0;
    // A file above the limit has no patch to remember, and is not read for one.
    const RegularFile::Read read = RegularFile::readDescriptor(fd, byteLimit);
    ::close(fd);
    if (!stated || !read.bytes)
        return std::nullopt;
    hash.addData(QByteArray::number(info.st_mode));
    return GitDiffReader::Fingerprint{hash.result(), *read.bytes};
}

} // namespace

std::optional<GitFileDiff> GitDiffReader::remembered(const QString &key, const Fingerprint &fingerprint) const
{
    QMutexLocker lock(&m_rememberedLock);
    for (auto it = m_remembered.begin(); it != m_remembered.end(); ++it) {
        if (it->key != key)
            continue;
        if (it->fingerprint != fingerprint)
            return std::nullopt;
        m_remembered.splice(m_remembered.begin(), m_remembered, it);
        return m_remembered.front().outcome;
    }
    return std::nullopt;
}

void GitDiffReader::remember(const QString &key, const Fingerprint &fingerprint, const GitFileDiff &outcome) const
{
    QMutexLocker lock(&m_rememberedLock);
    m_remembered.remove_if([&](const Remembered &entry) { return entry.key == key; });
    m_remembered.push_front({key, fingerprint, outcome});
    while (m_remembered.size() > rememberedCount)
        m_remembered.pop_back();
}

GitDiffReader::GitDiffReader(std::shared_ptr<const GitComparisonBaseResolving> comparisonBase, qint64 byteLimit)
    : m_comparisonBase(std::move(comparisonBase)), m_byteLimit(byteLimit)
{}

std::optional<GitFileDiff> GitDiffReader::diff(const QString &filePath, const QString &rootPath,
                                               GitComparisonTarget target) const
{
    const auto resolution = m_comparisonBase->comparisonBase(rootPath, target);
    const QByteArray baseRevision = resolution ? resolution->baseID.toLatin1() : QByteArrayLiteral("HEAD");

    auto opened = GitLibrary::open(rootPath);
    if (!opened.handle) {
        if (*opened.failure == GitLibrary::OpenFailure::notARepository)
            return GitFileDiff::of(GitFileDiff::Kind::notInRepository);
        return std::nullopt;
    }
    git_repository *repo = opened.handle.get();
    // libgit2 reads no SHA-256 objects: no base to compare with.
    if (GitLibrary::objectFormat(repo) == GitLibrary::ObjectFormat::sha256)
        return std::nullopt;
    if (git_repository_head_unborn(repo) != 0)
        return GitFileDiff::of(GitFileDiff::Kind::noCommits);

    auto relative = relativePath(filePath, rootPath);
    if (!relative)
        return GitFileDiff::of(GitFileDiff::Kind::notInRepository);
    const QString workingFile = pathKey(filePath);
    if (precomposesUnicode(repo))
        relative = relative->normalized(QString::NormalizationForm_C);
    const QByteArray relativeBytes = gitPathBytes(*relative);
    if (!installSinglePathIndex(repo, relativeBytes))
        return std::nullopt;

    git_object *rawObject = nullptr;
    if (git_revparse_single(&rawObject, repo, baseRevision.constData()) != 0 || !rawObject)
        return GitFileDiff::of(GitFileDiff::Kind::noCommits);
    GitObjectHandle object(rawObject);
    git_object *rawTree = nullptr;
    if (git_object_peel(&rawTree, object.get(), GIT_OBJECT_TREE) != 0 || !rawTree)
        return GitFileDiff::of(GitFileDiff::Kind::noCommits);
    GitTreeHandle tree(reinterpret_cast<git_tree *>(rawTree));

    git_diff_options options;
    if (git_diff_options_init(&options, GIT_DIFF_OPTIONS_VERSION) != 0)
        return GitFileDiff::of(GitFileDiff::Kind::noChanges);
    options.context_lines = 1000000; // the whole file, unchanged lines included
    // The one path is matched literally: names such as "a[1].md" or "*.md"
    // must not pull in other files.
    options.flags |= GIT_DIFF_DISABLE_PATHSPEC_MATCH;
    char *pathspec[] = {const_cast<char *>(relativeBytes.constData())};
    options.pathspec = {pathspec, 1};

    // Remembered by file and target; the fingerprint says whether it still holds.
    const QString key = workingFile + QLatin1Char('\n') + QString::number(int(target));
    const std::optional<Fingerprint> before =
        patchFingerprint(repo, tree.get(), relativeBytes, workingFile, rootPath, m_byteLimit);
    if (before) {
        if (auto outcome = remembered(key, *before))
            return outcome;
    }

    git_diff *rawDiff = nullptr;
    if (git_diff_tree_to_workdir_with_index(&rawDiff, repo, tree.get(), &options) != 0 || !rawDiff)
        return GitFileDiff::of(GitFileDiff::Kind::noChanges);
    GitDiffHandle diff(rawDiff);
    // A path in a merge conflict has no one staged version, and libgit2 gives
    // it a delta without content: the working file, conflict markers and all,
    // is compared with the base instead, as git itself does. This road reads
    // no index, so a conflicted file the base lacks would count as untracked
    // and be left out: it is taken in, content and all, as wholly added.
    if (hasConflict(diff.get())) {
        rawDiff = nullptr;
        options.flags |= GIT_DIFF_INCLUDE_UNTRACKED | GIT_DIFF_RECURSE_UNTRACKED_DIRS | GIT_DIFF_SHOW_UNTRACKED_CONTENT;
        if (git_diff_tree_to_workdir(&rawDiff, repo, tree.get(), &options) != 0 || !rawDiff)
            return GitFileDiff::of(GitFileDiff::Kind::noChanges);
        diff.reset(rawDiff);
    }
    GitFileDiff outcome = classify(repo, diff.get(), relativeBytes, workingFile, m_byteLimit);
    // A file written while its patch was made may be in the patch or not:
    // only an outcome made from what the fingerprint saw is remembered.
    if (before && patchFingerprint(repo, tree.get(), relativeBytes, workingFile, rootPath, m_byteLimit) == before)
        remember(key, *before, outcome);
    return outcome;
}

} // namespace tandro
