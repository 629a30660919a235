#include "tandro/Git/GitLibrary.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <mutex>

namespace tandro {

namespace GitLibrary {

QList<bool> gitEntryMarkers(const QString &folderPath)
{
    QString folder =
        QDir::cleanPath(QDir::isAbsolutePath(folderPath) ? folderPath : QDir::current().absoluteFilePath(folderPath));
    QList<bool> markers;
    while (true) {
        struct stat info;
        const QByteArray probe =
            QFile::encodeName(folder + (folder.endsWith(QLatin1Char('/')) ? "" : "/") + QStringLiteral(".git"));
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
    });
}

OpenResult open(const QString &folderPath)
{
    bootstrap();
    git_repository *repo = nullptr;
    const QByteArray path = gitPathBytes(folderPath);
    const int rc = git_repository_open_ext(&repo, path.constData(), 0, nullptr);
    OpenResult result;
    if (rc == 0 && repo) {
        result.handle.reset(repo);
        return result;
    }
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
