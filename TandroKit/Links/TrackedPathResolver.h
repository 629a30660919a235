#pragma once

#include "TandroKit/GitIndexing/GitFileIndexing.h"
#include "TandroKit/Links/ResolvedReference.h"
#include "TandroKit/Loading/FileReading.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

namespace tandro {

// Resolves links the way a reader of a repository expects: a local target is
// looked for where it points (relative to the document, or absolute), and
// when nothing is there, among the repository's tracked files by the trailing
// part of its path ("guide.md" in a README finds docs/guide.md), the match
// nearest to the document winning. A local target found in neither place is
// "not placed". External addresses and ignored links are the plain
// resolver's answers.
//
// Cheap to copy (it shares its reader and index) and safe to use from any
// thread; it blocks on the disk and the git index, so call it off the main
// thread.
class TrackedPathResolver {
public:
    TrackedPathResolver(std::shared_ptr<const FileReading> fileReader, std::shared_ptr<GitFileIndexing> gitIndex);

    ResolvedReference resolve(const QString &href, const QString &basePath) const;
    // One answer per distinct href; the tracked files are looked up once.
    QHash<QString, ResolvedReference> resolveAll(const QStringList &hrefs, const QString &basePath) const;

private:
    ResolvedReference resolve(const QString &href, const QString &basePath,
                              std::shared_ptr<const SuffixPathIndex> &trackedFiles, bool &trackedFilesLoaded) const;
    std::optional<QString> placeAmongTracked(const QString &linkPath, const QString &basePath,
                                             const SuffixPathIndex &trackedFiles) const;

    std::shared_ptr<const FileReading> m_fileReader;
    std::shared_ptr<GitFileIndexing> m_gitIndex;
};

} // namespace tandro
