#include "tandro/Sidebar/FolderListingSource.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/BlockingWork.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace tandro {

bool operator==(const FolderListingSource &a, const FolderListingSource &b)
{
    if (a.m_own || b.m_own)
        return a.m_own == b.m_own;
    if (!a.m_shared || !b.m_shared)
        return !a.m_shared && !b.m_shared;
    if (a.m_shared->didFailEnumeration != b.m_shared->didFailEnumeration ||
        a.m_shared->entries.size() != b.m_shared->entries.size())
        return false;
    for (size_t i = 0; i < a.m_shared->entries.size(); ++i) {
        if (a.m_shared->entries[i].url != b.m_shared->entries[i].url)
            return false;
    }
    return true;
}

namespace FolderListingSourceResolver {

FolderListingSource resolve(const QString &directory, const Listing &listing,
                            const std::function<std::vector<FileListEntry>()> &filteredRows)
{
    const QString key = pathKey(directory);
    if (pathKey(listing.currentDirectory) != key)
        return FolderListingSource::ownListing();
    if (!listing.hasLoadedEntries || pathKey(listing.entriesDirectory) != key) {
        // With the changed-files filter on, a listing of our own could show
        // rows the sidebar is about to hide: wait for the sidebar instead.
        return listing.showChangedFilesOnly ? FolderListingSource::shared(std::nullopt)
                                            : FolderListingSource::ownListing();
    }
    SharedFolderListing shared;
    shared.didFailEnumeration = listing.didFailListing;
    for (FileListEntry &row : filteredRows()) {
        if (row.depth == 0)
            shared.entries.push_back(std::move(row));
    }
    return FolderListingSource::shared(std::move(shared));
}

} // namespace FolderListingSourceResolver

QHash<QString, FolderListingMetadata> FolderListingMetadata::loadBlocking(const QStringList &paths)
{
    QHash<QString, FolderListingMetadata> result;
    result.reserve(paths.size());
    QHash<QString, QString> kindByExtension;
    const QMimeDatabase mimes;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.exists())
            continue;
        const bool isDirectory = info.isDir();
        const QString description = mimes.mimeTypeForFile(info).comment();
        FolderListingMetadata metadata;
        if (isDirectory) {
            metadata.kind = description;
        } else {
            const QString extension = info.suffix().toLower();
            if (extension.isEmpty()) {
                if (!description.isEmpty())
                    metadata.kind = description;
            } else if (const auto cached = kindByExtension.constFind(extension); cached != kindByExtension.constEnd()) {
                metadata.kind = *cached;
            } else if (!description.isEmpty()) {
                kindByExtension.insert(extension, description);
                metadata.kind = description;
            }
            metadata.size = info.size();
        }
        metadata.modified = info.lastModified();
        result.insert(path, metadata);
    }
    return result;
}

QFuture<QHash<QString, FolderListingMetadata>> FolderListingMetadata::load(const QStringList &paths)
{
    return withBlockingWork(WorkPriority::userInitiated, [paths] { return loadBlocking(paths); });
}

} // namespace tandro
