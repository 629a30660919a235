#include "tandro/Sidebar/FolderListingSource.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/Foundation/FileNameCoding.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include <sys/stat.h>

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
    const QMimeDatabase mimes;
    for (const QString &path : paths) {
        // stat with the name's own bytes: a name need not be UTF-8, and Qt's
        // file classes would look for another name then.
        struct stat status;
        const QByteArray encoded = encodeFileName(path);
        if (::stat(encoded.constData(), &status) != 0)
            continue;
        const bool isDirectory = S_ISDIR(status.st_mode);
        const bool qtFindsIt = encoded == path.toUtf8();
        const QString description = isDirectory ? mimes.mimeTypeForName(QStringLiteral("inode/directory")).comment()
                                    : qtFindsIt ? mimes.mimeTypeForFile(QFileInfo(path)).comment()
                                                : mimes.mimeTypeForFile(path, QMimeDatabase::MatchExtension).comment();
        // Each file's own kind, as the document area judges it (name, then
        // content): one extension can name several kinds ("CMakeLists.txt").
        FolderListingMetadata metadata;
        if (!description.isEmpty())
            metadata.kind = description;
        if (!isDirectory)
            metadata.size = qint64(status.st_size);
        metadata.modified =
            QDateTime::fromMSecsSinceEpoch(qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1'000'000);
        result.insert(path, metadata);
    }
    return result;
}

QFuture<QHash<QString, FolderListingMetadata>> FolderListingMetadata::load(const QStringList &paths)
{
    return withBlockingWork(WorkPriority::userInitiated, [paths] { return loadBlocking(paths); });
}

} // namespace tandro
