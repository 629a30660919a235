/*
 * Takes the plain resolver's answer first and falls back to the tracked files only when that
 * answer is a local file that does not exist. The fallback reduces the link to a path suffix, asks
 * the index for files that match it, and picks the existing one that shares the most leading
 * folders with the document. The index is fetched on first need and passed by reference through
 * the private resolve, so a batch of links shares one lookup.
 */
#include "TandroKit/Links/TrackedPathResolver.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Links/ReferenceResolver.h"

#include <QFileInfo>

namespace tandro {

namespace {

// "../../docs/a.md" -> "docs/a.md": the part of a link that names the file
// inside the tree, without the steps that say where the tree starts.
QString trackedSuffix(const QString &linkPath)
{
    QStringList parts = linkPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    while (!parts.isEmpty() && (parts.first() == QLatin1String(".") || parts.first() == QLatin1String("..")))
        parts.removeFirst();
    // A ".." after a named folder, as in "a/../b.md", gives an empty suffix, which
    // placeAmongTracked takes as no match.
    if (parts.contains(QLatin1String("..")))
        return {};
    parts.removeAll(QStringLiteral("."));
    return parts.join(QLatin1Char('/'));
}

// Number of leading path components two folders share.
int sharedDepth(const QString &a, const QString &b)
{
    const QStringList left = a.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList right = b.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    int depth = 0;
    // "/r/docs/en" and "/r/docs/de" share "r" and "docs", so the depth is 2.
    while (depth < left.size() && depth < right.size() && left[depth] == right[depth])
        ++depth;
    return depth;
}

} // namespace

TrackedPathResolver::TrackedPathResolver(std::shared_ptr<const FileReading> fileReader,
                                         std::shared_ptr<GitFileIndexing> gitIndex)
    : m_fileReader(std::move(fileReader)), m_gitIndex(std::move(gitIndex))
{}

ResolvedReference TrackedPathResolver::resolve(const QString &href, const QString &basePath) const
{
    std::shared_ptr<const SuffixPathIndex> trackedFiles;
    bool loaded = false;
    return resolve(href, basePath, trackedFiles, loaded);
}

QHash<QString, ResolvedReference> TrackedPathResolver::resolveAll(const QStringList &hrefs,
                                                                  const QString &basePath) const
{
    QHash<QString, ResolvedReference> answers;
    std::shared_ptr<const SuffixPathIndex> trackedFiles;
    // Kept apart from the pointer because the index may come back null; the flag then stops every
    // later href from asking for it again.
    bool loaded = false;
    for (const QString &href : hrefs) {
        if (!answers.contains(href))
            answers.insert(href, resolve(href, basePath, trackedFiles, loaded));
    }
    return answers;
}

ResolvedReference TrackedPathResolver::resolve(const QString &href, const QString &basePath,
                                               std::shared_ptr<const SuffixPathIndex> &trackedFiles,
                                               bool &trackedFilesLoaded) const
{
    const ResolvedReference plain = ReferenceResolver::resolve(href, basePath);
    if (!plain.isLocalFile())
        return plain;
    if (m_fileReader->fileExists(plain.filePath()))
        return plain;
    const std::optional<QString> linkPath = ReferenceResolver::localLinkPath(href);
    // An absolute link gets this far even with an empty basePath, but then there is no document
    // from which to find the index or measure nearness.
    if (!linkPath || basePath.isEmpty() || !m_gitIndex)
        return ResolvedReference::notPlaced();
    if (!trackedFilesLoaded) {
        trackedFiles = m_gitIndex->trackedFileIndex(basePath);
        trackedFilesLoaded = true;
    }
    if (!trackedFiles)
        return ResolvedReference::notPlaced();
    if (const std::optional<QString> placed = placeAmongTracked(*linkPath, basePath, *trackedFiles))
        return ResolvedReference::localFile(*placed);
    return ResolvedReference::notPlaced();
}

std::optional<QString> TrackedPathResolver::placeAmongTracked(const QString &linkPath, const QString &basePath,
                                                              const SuffixPathIndex &trackedFiles) const
{
    const QString suffix = trackedSuffix(linkPath);
    if (suffix.isEmpty())
        return std::nullopt;
    const QString documentFolder = pathKey(QFileInfo(basePath).path());
    std::optional<QString> best;
    // Starts below zero so that a candidate sharing no folder with the document can still win.
    int bestDepth = -1;
    for (const QString &candidate : trackedFiles.matches(suffix)) {
        const int depth = sharedDepth(QFileInfo(candidate).path(), documentFolder);
        // Tested before the disk is asked, so a candidate that cannot win costs no file lookup. On
        // equal depth the earlier match stays: depths 1, 3, 3 choose the second, provided it
        // exists.
        if (depth <= bestDepth)
            continue;
        // Tracked but deleted in the working tree: nothing to open there.
        if (!m_fileReader->fileExists(candidate))
            continue;
        best = candidate;
        bestDepth = depth;
    }
    return best;
}

} // namespace tandro
