/*
 * Turns a folder of the file system into rows, each with the url to show and a key with symlinks
 * resolved, so that two spellings of one file can be matched. childEntries reads and orders a
 * folder, appendingOpenFile adds a row for the shown file when no row stands for it, and
 * FileListEntryIndex finds rows again by key. isSameOrBelow compares plain text and so needs keys,
 * which isWithinHome makes before calling it. An unreadable folder gives no value, an empty one an
 * empty list.
 */
#include "tandro/Sidebar/FileListEntry.h"

#include "TandroKit/Files/DirectoryEnumeration.h"
#include "TandroKit/Files/PathKey.h"

#include <algorithm>

namespace tandro {

QString rawValue(SortOrder order)
{
    return order == SortOrder::alphabetical ? QStringLiteral("alphabetical") : QStringLiteral("foldersFirst");
}

QString parentPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "/srv/git" has its last slash at 4 and gives "/srv"; "/srv" has it at 0 and gives "/", as
    // does a path without any slash (-1).
    if (slash <= 0)
        return QStringLiteral("/");
    return path.left(slash);
}

bool isSameOrBelow(const QString &path, const QString &folder)
{
    if (path == folder)
        return true;
    // The root already ends in its slash, so the test for a slash after the folder's text would
    // fail for "/srv".
    if (folder == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    // The slash test keeps "/srv/gitea" from counting as below "/srv/git": the character at index
    // 8 is "e". The size is checked first so that the index is in range.
    return path.size() > folder.size() && path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/');
}

QString FileListEntry::name() const
{
    const qsizetype slash = url.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? url : url.mid(slash + 1);
}

FileListEntry FileListEntry::make(const QString &path, Kind kind)
{
    const QString url = nativeBackedFileURL(path);
    return FileListEntry{url, kind, tandro::pathKey(url), 0, std::nullopt};
}

FileListEntryIndex::FileListEntryIndex(const std::vector<FileListEntry> &entries)
{
    byPathKey.reserve(qsizetype(entries.size()));
    for (const FileListEntry &entry : entries) {
        if (!byPathKey.contains(entry.pathKey))
            byPathKey.insert(entry.pathKey, entry);
        // Checked apart from the map above: when a file row comes first under a key, a later
        // folder row with that key is still found here.
        if (entry.isFolder() && !folderByPathKey.contains(entry.pathKey))
            folderByPathKey.insert(entry.pathKey, entry);
    }
}

std::optional<FileListEntry> FileListEntryIndex::entry(const QString &key) const
{
    const auto found = byPathKey.constFind(key);
    if (found == byPathKey.constEnd())
        return std::nullopt;
    return *found;
}

QString FileListEntryIndex::matchingEntryURL(const QString &path) const
{
    const auto found = byPathKey.constFind(pathKey(path));
    return found == byPathKey.constEnd() ? path : found->url;
}

namespace DirectoryLister {

std::shared_ptr<const FileReading> fileReader()
{
    static const std::shared_ptr<const FileReading> reader = std::make_shared<DefaultFileReader>();
    return reader;
}

std::optional<std::vector<FileListEntry>> childEntries(const QString &folder, SortOrder sortOrder, bool showHiddenFiles)
{
    const QString folderURL = nativeBackedFileURL(folder);
    const QString folderKey = pathKey(folder);
    // The root gets no second slash, which would make its children start with "//".
    const QString urlBase = folderURL == QLatin1String("/") ? folderURL : folderURL + QLatin1Char('/');
    const QString keyBase = folderKey == QLatin1String("/") ? folderKey : folderKey + QLatin1Char('/');
    auto entries = DirectoryEnumeration::sortedEntries(folder, showHiddenFiles, *fileReader(), urlBase);
    if (!entries)
        return std::nullopt;
    // Must be stable to keep the name order on both sides: a.txt, b/, c.txt, d/ becomes b/, d/,
    // a.txt, c.txt.
    if (sortOrder == SortOrder::foldersFirst)
        std::stable_partition(entries->begin(), entries->end(), [](const DirectoryEntry &e) { return e.isFolder; });
    // Only links need resolving; where the folder's path has no link in it
    // the key is the url itself.
    const bool keyIsURL = urlBase == keyBase;
    std::vector<FileListEntry> rows;
    rows.reserve(entries->size());
    for (DirectoryEntry &entry : *entries) {
        // Built before the row is, because the path is moved out of the entry below. Where the
        // folder /l links to /srv, its plain child x gets the url /l/x and the key /srv/x.
        QString key =
            entry.isLink ? pathKey(entry.path) : (keyIsURL ? entry.path : QString(keyBase).append(entry.name()));
        rows.push_back(FileListEntry{std::move(entry.path),
                                     entry.isFolder ? FileListEntry::Kind::folder : FileListEntry::Kind::file,
                                     std::move(key), 0, std::nullopt});
    }
    return rows;
}

std::vector<FileListEntry> appendingOpenFile(const std::optional<QString> &openFile, std::vector<FileListEntry> rows,
                                             const QString &listedFolder)
{
    if (!openFile)
        return rows;
    const QString parent = parentPath(nativeBackedFileURL(*openFile));
    // Plain text is compared first, and symlinks are resolved only when it differs. A folder
    // reached through a link thus still counts as the file's own.
    if (parent != nativeBackedFileURL(listedFolder) && pathKey(parent) != pathKey(listedFolder))
        return rows;
    const QString url = nativeBackedFileURL(*openFile);
    for (const FileListEntry &row : rows) {
        if (row.url == url)
            return rows;
    }
    // No row has the same url, but one may be a link to the same file or spell its path
    // differently; that row then stands for it.
    const QString key = pathKey(url);
    for (const FileListEntry &row : rows) {
        if (row.pathKey == key)
            return rows;
    }
    rows.push_back(FileListEntry{url, FileListEntry::Kind::file, key, 0, std::nullopt});
    return rows;
}

std::optional<QStringList> allEntriesSorted(const QString &folder, const FileReading &reader)
{
    const QString base = nativeBackedFileURL(folder);
    // Hidden entries are asked for, and no partition follows, so folders stay among the files.
    auto entries = DirectoryEnumeration::sortedEntries(folder, true, reader,
                                                       base == QLatin1String("/") ? base : base + QLatin1Char('/'));
    if (!entries)
        return std::nullopt;
    QStringList out;
    out.reserve(qsizetype(entries->size()));
    for (DirectoryEntry &entry : *entries)
        out.append(std::move(entry.path));
    return out;
}

bool isWithinHome(const QString &path, const QString &home)
{
    // The home folder itself counts as within home.
    return isSameOrBelow(pathKey(path), pathKey(home));
}

QString navigationLimit(const QString &path, const QString &home)
{
    return isWithinHome(path, home) ? home : QStringLiteral("/");
}

} // namespace DirectoryLister

} // namespace tandro
