#pragma once

#include "tandro/Sidebar/FileListEntry.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>

#include <functional>
#include <optional>
#include <vector>

namespace tandro {

struct SharedFolderListing {
    std::vector<FileListEntry> entries;
    bool didFailEnumeration = false;
};

// Where a folder listing in the document area takes its rows from: the
// sidebar's rows for that folder (none yet: wait for them), or its own.
class FolderListingSource {
public:
    static FolderListingSource shared(std::optional<SharedFolderListing> listing)
    {
        return FolderListingSource(false, std::move(listing));
    }
    static FolderListingSource ownListing() { return FolderListingSource(true, std::nullopt); }

    bool isOwnListing() const { return m_own; }
    const std::optional<SharedFolderListing> &sharedListing() const { return m_shared; }

    // Shared listings are equal when their urls (in order) and failure flags are.
    friend bool operator==(const FolderListingSource &a, const FolderListingSource &b);

private:
    FolderListingSource(bool own, std::optional<SharedFolderListing> shared) : m_own(own), m_shared(std::move(shared))
    {}
    bool m_own;
    std::optional<SharedFolderListing> m_shared;
};

namespace FolderListingSourceResolver {
// What the sidebar lists at the moment.
struct Listing {
    QString currentDirectory;
    QString entriesDirectory;
    bool hasLoadedEntries = false;
    bool showChangedFilesOnly = false;
    bool didFailListing = false;
};

// `filteredRows` is called at most once, only for a shared listing.
FolderListingSource resolve(const QString &directory, const Listing &listing,
                            const std::function<std::vector<FileListEntry>()> &filteredRows);
} // namespace FolderListingSourceResolver

// The details shown beside one item of a folder listing.
struct FolderListingMetadata {
    std::optional<QDateTime> modified;
    std::optional<qint64> size; // never for folders
    std::optional<QString> kind;

    // Blocking: reads the details of every path that can be read. The first
    // file of each extension (case-insensitive) decides the kind shown for
    // all files with that extension.
    static QHash<QString, FolderListingMetadata> loadBlocking(const QStringList &paths);
    // The same off the main thread.
    static QFuture<QHash<QString, FolderListingMetadata>> load(const QStringList &paths);

    friend bool operator==(const FolderListingMetadata &, const FolderListingMetadata &) = default;
};

} // namespace tandro
