#include "tandro/Sidebar/FileListEntry.h"

#include "TandroKit/Files/DirectoryEnumeration.h"
#include "TandroKit/Files/PathKey.h"

#include <QFile>

#include <QSet>

#include <dirent.h>

namespace tandro {

QString rawValue(SortOrder order)
{
    return order == SortOrder::alphabetical ? QStringLiteral("alphabetical") : QStringLiteral("foldersFirst");
}

std::optional<SortOrder> sortOrderFromRawValue(const QString &raw)
{
    if (raw == QLatin1String("foldersFirst"))
        return SortOrder::foldersFirst;
    if (raw == QLatin1String("alphabetical"))
        return SortOrder::alphabetical;
    return std::nullopt;
}

QString parentPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return QStringLiteral("/");
    return path.left(slash);
}

bool isSameOrBelow(const QString &path, const QString &folder)
{
    if (path == folder)
        return true;
    if (folder == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path.size() > folder.size() && path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/');
}

QString FileListEntry::name() const
{
    const qsizetype slash = url.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? url : url.mid(slash + 1);
}

QStringView FileListEntry::nameView() const
{
    const qsizetype slash = url.lastIndexOf(QLatin1Char('/'));
    return QStringView(url).mid(slash + 1);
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

namespace {

// The names of a folder's entries that are links (or of unknown type): only
// their keys need resolving. One more pass over the folder costs far less
// than a stat of every entry.
QSet<QString> linkNames(const QString &folder)
{
    QSet<QString> names;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent *e = ::readdir(dir)) {
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN)
            names.insert(QFile::decodeName(e->d_name));
    }
    ::closedir(dir);
    return names;
}

std::vector<FileListEntry> rowsOf(const QStringList &paths, FileListEntry::Kind kind, const QString &folderURL,
                                  const QString &folderKey, const QSet<QString> &links)
{
    const QString urlBase = folderURL == QLatin1String("/") ? folderURL : folderURL + QLatin1Char('/');
    const QString keyBase = folderKey == QLatin1String("/") ? folderKey : folderKey + QLatin1Char('/');
    std::vector<FileListEntry> rows;
    rows.reserve(size_t(paths.size()));
    for (const QString &path : paths) {
        const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        const QString url = urlBase + name;
        // Where the folder's path has no link in it the key is the url itself.
        const QString key = links.contains(name) ? pathKey(url) : (urlBase == keyBase ? url : keyBase + name);
        rows.push_back(FileListEntry{url, kind, key, 0, std::nullopt});
    }
    return rows;
}

} // namespace

std::optional<std::vector<FileListEntry>> childEntries(const QString &folder, SortOrder sortOrder, bool showHiddenFiles)
{
    const auto contents = DirectoryEnumeration::sortedContents(folder, showHiddenFiles, *fileReader());
    if (!contents)
        return std::nullopt;
    const QString folderURL = nativeBackedFileURL(folder);
    const QString folderKey = pathKey(folder);
    const QSet<QString> links = linkNames(folder);
    std::vector<FileListEntry> folders =
        rowsOf(contents->folders, FileListEntry::Kind::folder, folderURL, folderKey, links);
    std::vector<FileListEntry> files = rowsOf(contents->files, FileListEntry::Kind::file, folderURL, folderKey, links);
    if (sortOrder == SortOrder::alphabetical)
        return mergedByFileName(folders, files, [](const FileListEntry &e) { return e.name(); });
    folders.insert(folders.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
    return folders;
}

std::vector<FileListEntry> appendingOpenFile(const std::optional<QString> &openFile, std::vector<FileListEntry> rows,
                                             const QString &listedFolder)
{
    if (!openFile)
        return rows;
    const QString parent = parentPath(nativeBackedFileURL(*openFile));
    if (parent != nativeBackedFileURL(listedFolder) && pathKey(parent) != pathKey(listedFolder))
        return rows;
    const QString url = nativeBackedFileURL(*openFile);
    for (const FileListEntry &row : rows) {
        if (row.url == url)
            return rows;
    }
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
    const auto contents = DirectoryEnumeration::sortedContents(folder, true, reader);
    if (!contents)
        return std::nullopt;
    const std::vector<QString> folders(contents->folders.begin(), contents->folders.end());
    const std::vector<QString> files(contents->files.begin(), contents->files.end());
    QStringList out;
    for (const QString &path :
         mergedByFileName(folders, files, [](const QString &p) { return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1); }))
        out.append(nativeBackedFileURL(path));
    return out;
}

bool isWithinHome(const QString &path, const QString &home)
{
    return isSameOrBelow(pathKey(path), pathKey(home));
}

} // namespace DirectoryLister

} // namespace tandro
