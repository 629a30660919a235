#include "TandroKit/QuickOpen/QuickOpenCandidates.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/FileNameCoding.h"
#include "TandroKit/GitIndexing/GitFileIndexing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace tandro {

namespace {

bool isRegularFile(const QString &path)
{
    struct stat info {};
    return ::stat(encodeFileName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Relative to the root when below it, else absolute with the home as "~".
QString shownPath(const QString &path, const QString &rootPrefix)
{
    if (rootPrefix.size() > 1 && path.startsWith(rootPrefix))
        return path.mid(rootPrefix.size());
    const QString home = QDir::homePath();
    if (home.size() > 1 && path.startsWith(withSlash(home)))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

// Tracked files below the root that the scanner would also have taken.
QStringList trackedFiles(const QStringList &tracked, const QString &rootPrefix, const DirectoryFileScanner &scanner,
                         bool includingHiddenFiles, bool &truncated)
{
    const QStringList &excluded = scanner.excludedFolderNames;
    struct Item {
        int depth;
        QString path;
    };
    std::vector<Item> kept;
    for (const QString &path : tracked) {
        if (!path.startsWith(rootPrefix))
            continue;
        // Component by component, without a list per path: this runs over
        // every tracked file of the repository.
        const QStringView relative = QStringView(path).mid(rootPrefix.size());
        int depth = 0;
        bool keep = true;
        qsizetype start = 0;
        while (keep) {
            const qsizetype slash = relative.indexOf(QLatin1Char('/'), start);
            const QStringView part = relative.mid(start, slash < 0 ? relative.size() - start : slash - start);
            if (!includingHiddenFiles && part.startsWith(QLatin1Char('.')))
                keep = false;
            if (slash < 0)
                break;
            if (std::any_of(excluded.begin(), excluded.end(), [part](const QString &e) { return part == e; }))
                keep = false;
            ++depth;
            start = slash + 1;
        }
        if (keep && depth <= scanner.maxDepth)
            kept.push_back({depth, path});
    }
    // Nearest first, as the scanner does, so the cap drops the deepest.
    std::stable_sort(kept.begin(), kept.end(), [](const Item &a, const Item &b) { return a.depth < b.depth; });
    QStringList out;
    for (const Item &item : kept) {
        if (out.size() >= scanner.maxCount) {
            truncated = true;
            break;
        }
        out.append(item.path);
    }
    return out;
}

// The resolved path (pathKey) of files found beside each other, resolving
// each folder once: a folder's key followed by the name is the file's key,
// unless the name itself is a link. Which names are links comes from one
// listing of the folder, not an lstat per file: a folder holds many of the
// files and each call costs most on a busy machine.
class ResolvedPaths {
public:
    QString of(const QString &path)
    {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        const QStringView name = QStringView(path).mid(slash + 1);
        if (slash <= 0 || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            return pathKey(path);
        const QString folderPath = path.left(slash);
        auto known = m_folders.constFind(folderPath);
        if (known == m_folders.constEnd())
            known = m_folders.insert(folderPath, read(folderPath));
        if (isLink(*known, path, name))
            return pathKey(path);
        QString key = known->key;
        key.append(name);
        return key;
    }

private:
    struct Folder {
        QString key;
        bool listed = false;    // else each file is asked on its own
        QSet<QByteArray> links; // the names in it that are links
    };

    static Folder read(const QString &folderPath)
    {
        Folder folder{withSlash(pathKey(folderPath)), false, {}};
        DIR *dir = ::opendir(QFile::encodeName(folderPath).constData());
        if (!dir)
            return folder;
        folder.listed = true;
        while (const dirent *entry = ::readdir(dir)) {
            bool link = entry->d_type == DT_LNK;
            if (entry->d_type == DT_UNKNOWN) {
                struct stat info {};
                link = ::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
            }
            if (link)
                folder.links.insert(QByteArray(entry->d_name));
        }
        ::closedir(dir);
        return folder;
    }

    static bool isLink(const Folder &folder, const QString &path, QStringView name)
    {
        if (folder.listed)
            return folder.links.contains(QFile::encodeName(name.toString()));
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
    }

    QHash<QString, Folder> m_folders;
};

} // namespace

QuickOpenCandidateSet QuickOpenCandidates::collect(const QString &root, const QString &anchorFile,
                                                   GitFileIndexing *gitIndex, const DirectoryFileScanner &scanner,
                                                   const QStringList &recentURLs, const QStringList &bookmarkedURLs,
                                                   bool includingHiddenFiles)
{
    const QString rootPrefix = withSlash(nativeBackedFileURL(root));
    QList<QuickOpenCandidate> candidates;
    QSet<QString> seen;
    ResolvedPaths resolvedPaths;
    const auto add = [&](const QString &path, QuickOpenCandidate::Source source) {
        const QString resolved = source == QuickOpenCandidate::Source::other ? resolvedPaths.of(path) : pathKey(path);
        if (seen.contains(resolved))
            return;
        seen.insert(resolved);
        candidates.append({path, shownPath(path, rootPrefix), source, resolved});
    };

    for (const QString &path : recentURLs) {
        if (isRegularFile(path))
            add(nativeBackedFileURL(path), QuickOpenCandidate::Source::recentDocument);
    }
    for (const QString &path : bookmarkedURLs) {
        if (isRegularFile(path))
            add(nativeBackedFileURL(path), QuickOpenCandidate::Source::bookmark);
    }

    bool truncated = false;
    QStringList files;
    std::shared_ptr<const SuffixPathIndex> tracked;
    if (gitIndex && !anchorFile.isEmpty() && gitIndex->repositoryRoot(anchorFile))
        tracked = gitIndex->trackedFileIndex(anchorFile);
    if (tracked && !tracked->isEmpty()) {
        // New files that git does not know yet: at least those beside the
        // file the user is looking at.
        const QString anchorFolder = QFileInfo(anchorFile).absolutePath();
        if (withSlash(anchorFolder).startsWith(rootPrefix)) {
            DirectoryFileScanner beside = scanner;
            beside.maxDepth = 0;
            files = beside.scan(anchorFolder, includingHiddenFiles).files;
        }
        QStringList trackedList =
            trackedFiles(tracked->candidates(), rootPrefix, scanner, includingHiddenFiles, truncated);
        files += trackedList;
    } else {
        const DirectoryFileScanner::Result scanned = scanner.scan(root, includingHiddenFiles);
        files = scanned.files;
        truncated = scanned.isTruncated;
    }
    qsizetype others = 0;
    for (const QString &path : files) {
        if (others >= scanner.maxCount) {
            truncated = true;
            break;
        }
        const qsizetype before = candidates.size();
        add(path, QuickOpenCandidate::Source::other);
        others += candidates.size() - before;
    }
    return QuickOpenCandidateSet(std::move(candidates), truncated);
}

} // namespace tandro
