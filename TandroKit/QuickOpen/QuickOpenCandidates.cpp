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
    const QSet<QString> excluded(scanner.excludedFolderNames.begin(), scanner.excludedFolderNames.end());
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
            if (excluded.contains(part.toString()))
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
// unless the name itself is a link.
class ResolvedPaths {
public:
    QString of(const QString &path)
    {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        const QStringView name = QStringView(path).mid(slash + 1);
        if (slash <= 0 || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            return pathKey(path);
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode))
            return pathKey(path);
        const QString folder = path.left(slash);
        auto known = m_folders.constFind(folder);
        if (known == m_folders.constEnd())
            known = m_folders.insert(folder, withSlash(pathKey(folder)));
        QString key = *known;
        key.append(name);
        return key;
    }

private:
    QHash<QString, QString> m_folders;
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
