#include "tandro/Git/GitLibrary.h"

#include "tandro/Git/GitObjectFormat.h"

#include "TandroKit/Foundation/FileNameCoding.h"
#include "TandroKit/Foundation/Logging.h"
#include "TandroKit/Foundation/RegularFile.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <iterator>
#include <mutex>
#include <vector>

namespace tandro {

namespace GitLibrary {

namespace {

constexpr qint64 smallFileBytes = 64 << 10;  // HEAD, link files, commondir
constexpr qint64 rulesFileBytes = 16 << 20;  // configuration, exclude and attribute rules
constexpr qint64 largeFileBytes = 1LL << 30; // the index and packed refs of huge repositories

} // namespace

QList<bool> gitEntryMarkers(const QString &folderPath)
{
    QString folder =
        QDir::cleanPath(QDir::isAbsolutePath(folderPath) ? folderPath : QDir::current().absoluteFilePath(folderPath));
    QList<bool> markers;
    while (true) {
        struct stat info;
        const QByteArray probe =
            encodeFileName(folder + (folder.endsWith(QLatin1Char('/')) ? "" : "/") + QStringLiteral(".git"));
        markers.append(::lstat(probe.constData(), &info) == 0);
        if (folder == QLatin1String("/") || folder.isEmpty())
            return markers;
        const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
        folder = slash <= 0 ? QStringLiteral("/") : folder.left(slash);
    }
}

void bootstrap()
{
    static std::once_flag once;
    std::call_once(once, [] {
        git_libgit2_init();
        // An empty search path for the system level: no /etc/gitconfig is ever
        // read, so a machine-wide setting cannot change what is shown.
        git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, GIT_CONFIG_LEVEL_SYSTEM, "");
        // Extensions of repository format 1 that git knows, besides the
        // "noop" libgit2 knows itself. A SHA-256 repository opens: its index
        // and working tree are read by our own code, and libgit2's reads of
        // its objects and refs fail as they would in a damaged repository.
        // Per-worktree settings are read by addWorktreeConfig(). A partial
        // clone lacks some objects, which reads then miss as they would in a
        // damaged repository (nothing is fetched). Precious objects only
        // forbid pruning, which a reader never does.
        const char *extensions[] = {"objectformat", "worktreeconfig", "partialclone", "preciousobjects"};
        git_libgit2_opts(GIT_OPT_SET_EXTENSIONS, extensions, std::size(extensions));
    });
}

void addWorktreeConfig(git_repository *repository)
{
    git_config *raw = nullptr;
    if (!repository || git_repository_config(&raw, repository) != 0 || !raw)
        return;
    const GitConfigHandle config(raw);
    git_config *rawLevel = nullptr;
    if (git_config_open_level(&rawLevel, config.get(), GIT_CONFIG_LEVEL_APP) == 0) {
        git_config_free(rawLevel); // added before
        return;
    }
    int enabled = 0;
    if (git_config_get_bool(&enabled, config.get(), "extensions.worktreeconfig") != 0 || !enabled)
        return;
    const QByteArray path = QByteArray(git_repository_path(repository)) + "config.worktree";
    // Only a regular file is handed to libgit2, which would wait on a FIFO.
    struct stat info;
    if (::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > rulesFileBytes)
        return;
    git_config_add_file_ondisk(config.get(), path.constData(), GIT_CONFIG_LEVEL_APP, repository, 0);
}

namespace {

// extensions.objectformat, lower case; empty when not set.
QByteArray objectFormatName(git_repository *repository)
{
    git_config *raw = nullptr;
    if (!repository || git_repository_config_snapshot(&raw, repository) != 0 || !raw)
        return {};
    const GitConfigHandle config(raw);
    const char *value = nullptr;
    if (git_config_get_string(&value, config.get(), "extensions.objectformat") != 0 || !value)
        return {};
    return QByteArray(value).toLower();
}

} // namespace

ObjectFormat objectFormat(git_repository *repository)
{
    return objectFormatName(repository) == "sha256" ? ObjectFormat::sha256 : ObjectFormat::sha1;
}

bool objectsReadable(const QString &rootPath)
{
    auto opened = open(rootPath);
    return !opened.handle || objectFormat(opened.handle.get()) == ObjectFormat::sha1;
}

namespace {

struct Checked {
    QByteArray path;
    qint64 maxBytes;
};

// The git directory a ".git" file points to ("gitdir: <path>").
std::optional<QByteArray> linkedGitDirectory(const QByteArray &folder, const QByteArray &linkFile)
{
    const RegularFile::Read read = RegularFile::readBytes(linkFile, smallFileBytes);
    if (!read.bytes || !read.bytes->startsWith("gitdir:"))
        return std::nullopt;
    QByteArray target = read.bytes->mid(7).trimmed();
    if (!target.startsWith('/'))
        target = folder + '/' + target;
    return target;
}

// Why the repository that holds `folder` must not be handed to libgit2: one
// of the files it reads whole is not a regular file or is too large. Finds
// the repository as libgit2 does, with stat alone.
std::optional<QString> refusal(const QString &folderPath)
{
    struct stat info {};
    QByteArray folder = gitPathBytes(
        QDir::cleanPath(QDir::isAbsolutePath(folderPath) ? folderPath : QDir::current().absoluteFilePath(folderPath)));
    std::optional<QByteArray> gitDir;
    QByteArray workTree;
    while (!gitDir) {
        const QByteArray dotGit = folder + (folder.endsWith('/') ? "" : "/") + ".git";
        if (::stat(dotGit.constData(), &info) == 0 && S_ISDIR(info.st_mode)) {
            gitDir = dotGit;
            workTree = folder;
        } else if (::lstat(dotGit.constData(), &info) == 0) {
            if (const auto refused = RegularFile::refusal(dotGit, smallFileBytes))
                return QStringLiteral("%1: not a regular file or too large").arg(gitPathString(dotGit));
            if (::stat(dotGit.constData(), &info) == 0 && S_ISREG(info.st_mode)) {
                gitDir = linkedGitDirectory(folder, dotGit);
                workTree = folder;
                if (!gitDir)
                    return std::nullopt; // libgit2 refuses it by itself
            }
        } else if (::stat((folder + "/HEAD").constData(), &info) == 0 &&
                   ::stat((folder + "/objects").constData(), &info) == 0) {
            gitDir = folder; // a bare repository, or a git directory itself
        }
        if (gitDir || folder == "/" || folder.isEmpty())
            break;
        const qsizetype slash = folder.lastIndexOf('/');
        folder = slash <= 0 ? QByteArray("/") : folder.left(slash);
    }
    if (!gitDir)
        return std::nullopt;

    std::vector<Checked> files{
        {*gitDir + "/HEAD", smallFileBytes},
        {*gitDir + "/commondir", smallFileBytes},
        {*gitDir + "/gitdir", smallFileBytes},
        {*gitDir + "/config", rulesFileBytes},
        {*gitDir + "/config.worktree", rulesFileBytes},
        {*gitDir + "/index", largeFileBytes},
        {*gitDir + "/info/exclude", rulesFileBytes},
        {*gitDir + "/info/attributes", rulesFileBytes},
        {*gitDir + "/packed-refs", largeFileBytes},
        {*gitDir + "/objects/info/alternates", smallFileBytes},
    };
    const QByteArray commonLink = *gitDir + "/commondir";
    if (const RegularFile::Read common = RegularFile::readBytes(commonLink, smallFileBytes); common.bytes) {
        QByteArray commonDir = common.bytes->trimmed();
        if (!commonDir.startsWith('/'))
            commonDir = *gitDir + '/' + commonDir;
        for (const char *name : {"/HEAD", "/config", "/info/exclude", "/info/attributes", "/objects/info/alternates"})
            files.push_back({commonDir + name, QByteArray(name) == "/HEAD" ? smallFileBytes : rulesFileBytes});
        files.push_back({commonDir + "/packed-refs", largeFileBytes});
    }
    // The working tree's attribute and submodule files are skipped, as git
    // skips them, when they are no regular files: our own readers never
    // follow a link there nor open anything else. libgit2 follows the
    // attribute file's link, which is harmless but for a FIFO it would wait
    // on, or a huge file it would hold whole.
    if (!workTree.isEmpty()) {
        const QByteArray attributes = workTree + "/.gitattributes";
        if (::stat(attributes.constData(), &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISREG(info.st_mode)))
            files.push_back({attributes, rulesFileBytes});
    }
    for (const Checked &file : files) {
        if (const auto refused = RegularFile::refusal(file.path, file.maxBytes)) {
            return QStringLiteral("%1: %2").arg(gitPathString(file.path),
                                                *refused == RegularFile::Failure::tooLarge
                                                    ? QStringLiteral("larger than %1 bytes").arg(file.maxBytes)
                                                    : QStringLiteral("not a regular file"));
        }
    }
    return std::nullopt;
}

} // namespace

OpenResult open(const QString &folderPath)
{
    bootstrap();
    OpenResult result;
    if (const auto refused = refusal(folderPath)) {
        qCWarning(lcGit).noquote() << "not reading the repository of" << folderPath << "-" << *refused;
        result.failure = OpenFailure::unusable;
        return result;
    }
    result.bound = std::make_unique<GitReadBound>();
    git_repository *repo = nullptr;
    const QByteArray path = gitPathBytes(folderPath);
    const int rc = git_repository_open_ext(&repo, path.constData(), 0, nullptr);
    if (rc == 0 && repo) {
        result.handle.reset(repo);
        // An object format beyond the two git knows is nothing we can read.
        const QByteArray format = objectFormatName(repo);
        if (format.isEmpty() || format == "sha1" || format == "sha256") {
            addWorktreeConfig(repo);
            return result;
        }
        qCWarning(lcGit).noquote() << "not reading the repository of" << folderPath << "- object format" << format;
        result.handle.reset();
        result.bound.reset();
        result.failure = OpenFailure::unusable;
        return result;
    }
    result.bound.reset();
    if (repo)
        git_repository_free(repo);
    // libgit2 1.5 answers "not found" also for a repository it found but
    // refused (owned by another user, a .git file pointing nowhere). A .git
    // entry on the way up tells those apart from a folder in no repository.
    const bool foundSomething = gitEntryMarkers(folderPath).contains(true);
    result.failure = rc == GIT_ENOTFOUND && !foundSomething ? OpenFailure::notARepository : OpenFailure::unusable;
    return result;
}

} // namespace GitLibrary

QString standardizedPath(const QString &path)
{
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(path);
}

QString gitOidText(const git_oid *oid)
{
    if (!oid)
        return {};
    char buffer[GIT_OID_HEXSZ + 1] = {};
    git_oid_tostr(buffer, sizeof buffer, oid);
    return QString::fromLatin1(buffer);
}

} // namespace tandro
