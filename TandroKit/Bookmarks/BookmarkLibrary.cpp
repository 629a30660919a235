/*
 * Holds bookmarks as two flat lists, folders and entries, and derives the tree from them on
 * request. A folder is known by its full path of names, and an empty path stands for the root,
 * which needs no record of its own. toStored and fromStored convert to and from a QVariant map;
 * fromStored drops items it cannot use, and readsBackWhole tells beforehand whether it would. The
 * entry methods work out the name, detail line and icon type to show.
 */
#include "TandroKit/Bookmarks/BookmarkLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>
#include <QVariantMap>

#include <algorithm>

namespace tandro {

namespace {

// Counted in UTF-16 units, as QString counts.
constexpr qsizetype maxFolderNameLength = 255;
constexpr int storedVersion = 1;

const QString kVersion = QStringLiteral("version");
const QString kFolders = QStringLiteral("folders");
const QString kEntries = QStringLiteral("entries");
const QString kPath = QStringLiteral("path");
const QString kAlias = QStringLiteral("alias");
const QString kFolder = QStringLiteral("folder");
const QString kExpanded = QStringLiteral("expanded");

QString withTilde(const QString &path)
{
    const QString home = QDir::homePath();
    // A home of `/` is left alone, or every absolute path would get a tilde. The slash in the
    // prefix keeps /home/user2 from matching /home/user.
    if (home.size() > 1 && (path == home || path.startsWith(home + QLatin1Char('/'))))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

// All or nothing: one item that isn't a string, or isn't already in the form folderName gives,
// voids the list. An empty list is valid and means the root.
std::optional<QStringList> nameList(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        return std::nullopt;
    QStringList names;
    for (const QVariant &item : value.toList()) {
        if (item.typeId() != QMetaType::QString)
            return std::nullopt;
        const auto name = BookmarkLibrary::folderName(item.toString());
        if (!name || *name != item.toString())
            return std::nullopt;
        names.append(*name);
    }
    return names;
}

} // namespace

QString BookmarkEntry::displayName() const
{
    if (alias && !alias->isEmpty())
        return *alias;
    return QFileInfo(path).fileName();
}

QMimeType BookmarkEntry::iconType() const
{
    const QMimeDatabase database;
    const QMimeType data = database.mimeTypeForName(QStringLiteral("application/octet-stream"));
    // The extension as the last dot of the name gives it; a leading dot
    // marks a hidden file, not an extension.
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // -1 is no dot and 0 a hidden name such as .profile; a name ending in a dot has no extension
    // either.
    if (dot <= 0 || dot == name.size() - 1)
        return data;
    // The neutral stem keeps whole-name patterns out: CMakeLists.txt is looked up as file.txt,
    // archive.tar.gz as file.gz.
    const QList<QMimeType> types = database.mimeTypesForFileName(QStringLiteral("file") + name.mid(dot));
    for (const QMimeType &type : types) {
        if (type.inherits(data.name()))
            return type;
    }
    return data;
}

QString BookmarkEntry::detailPath() const
{
    // With an alias, displayName hides the file name, so the whole path is given; without one the
    // folder is enough: /home/user/notes/a.md gives ~/notes when the home is /home/user.
    const QFileInfo info(path);
    if (alias && !alias->isEmpty())
        return withTilde(path);
    return withTilde(info.path());
}

// Takes the lists as given; dropping duplicates and orphaned folders is fromStored's work.
BookmarkLibrary::BookmarkLibrary(QList<BookmarkFolder> folders, QList<BookmarkEntry> entries)
    : m_folders(std::move(folders)), m_entries(std::move(entries))
{}

bool BookmarkLibrary::hasFolder(const BookmarkFolderPath &path) const
{
    if (path.isEmpty())
        return true;
    return std::any_of(m_folders.begin(), m_folders.end(), [&](const BookmarkFolder &f) { return f.path == path; });
}

std::optional<BookmarkFolder> BookmarkLibrary::folder(const BookmarkFolderPath &path) const
{
    // Unlike hasFolder, this has no special case for the empty path, so the root is not found
    // unless it has a record.
    for (const BookmarkFolder &f : m_folders) {
        if (f.path == path)
            return f;
    }
    return std::nullopt;
}

BookmarkFolderPath BookmarkLibrary::resolvedFolder(const BookmarkEntry &entry) const
{
    // An entry whose folder is gone shows up in the root and stays reachable; its own folderPath
    // isn't changed.
    return hasFolder(entry.folderPath) ? entry.folderPath : BookmarkFolderPath();
}

BookmarkChildren BookmarkLibrary::children(const BookmarkFolderPath &folder) const
{
    BookmarkChildren result;
    for (const BookmarkFolder &f : m_folders) {
        // Direct children only: one name longer with the same beginning, so [a] takes [a, b] but
        // not [a, b, c].
        if (f.path.size() == folder.size() + 1 && f.path.mid(0, folder.size()) == folder)
            result.folders.append(f);
    }
    for (const BookmarkEntry &e : m_entries) {
        if (resolvedFolder(e) == folder)
            result.entries.append(e);
    }
    return result;
}

std::optional<BookmarkEntry> BookmarkLibrary::entry(const QString &path) const
{
    for (const BookmarkEntry &e : m_entries) {
        if (e.path == path)
            return e;
    }
    return std::nullopt;
}

QList<BookmarkFolder> BookmarkLibrary::foldersSortedByPath() const
{
    QList<BookmarkFolder> sorted = m_folders;
    // Compares name by name, first ignoring case and then by exact text, so names that differ just
    // in case still have a fixed order. When all shared names are equal the shorter path goes
    // first, which puts a parent before its subfolders.
    std::stable_sort(sorted.begin(), sorted.end(), [](const BookmarkFolder &a, const BookmarkFolder &b) {
        const qsizetype n = std::min(a.path.size(), b.path.size());
        for (qsizetype i = 0; i < n; ++i) {
            const int order = QString::compare(a.path[i], b.path[i], Qt::CaseInsensitive);
            if (order != 0)
                return order < 0;
            const int exact = QString::compare(a.path[i], b.path[i]);
            if (exact != 0)
                return exact < 0;
        }
        return a.path.size() < b.path.size();
    });
    return sorted;
}

// Runs of white space, control and format characters become one space inside the name and vanish
// at either end; text with nothing else in it gives none. nameList relies on an already cleaned
// name coming back unchanged.
std::optional<QString> BookmarkLibrary::folderName(const QString &text)
{
    QString name;
    name.reserve(text.size());
    bool pendingSpace = false;
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) {
            // The space is written when the next kept character comes, so a trailing run leaves
            // none, and a leading run never sets the flag.
            pendingSpace = !name.isEmpty();
            continue;
        }
        if (pendingSpace)
            name.append(QLatin1Char(' '));
        pendingSpace = false;
        name.append(c);
    }
    if (name.size() > maxFolderNameLength) {
        // The cut may split a surrogate pair or end on the space between two words; both leftovers
        // are removed.
        name.truncate(maxFolderNameLength);
        if (name.back().isHighSurrogate())
            name.chop(1);
        name = name.trimmed();
    }
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

QVariant BookmarkLibrary::toStored() const
{
    QVariantList folders;
    for (const BookmarkFolder &f : m_folders) {
        QVariantMap item;
        item.insert(kPath, QVariant(f.path));
        item.insert(kExpanded, f.isExpanded);
        folders.append(item);
    }
    QVariantList entries;
    for (const BookmarkEntry &e : m_entries) {
        QVariantMap item;
        item.insert(kPath, e.path);
        if (e.alias)
            item.insert(kAlias, *e.alias);
        item.insert(kFolder, QVariant(e.folderPath));
        entries.append(item);
    }
    QVariantMap stored;
    stored.insert(kVersion, storedVersion);
    stored.insert(kFolders, folders);
    stored.insert(kEntries, entries);
    return stored;
}

// Compares item counts before and after fromStored. A missing key counts as an empty list; three
// entries of which two share a path read back as two, so the answer is false.
bool BookmarkLibrary::readsBackWhole(const QVariant &stored)
{
    if (stored.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap map = stored.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // A key of another kind would be dropped by the next write.
        if (it.key() == kVersion)
            continue;
        if ((it.key() != kFolders && it.key() != kEntries) || it.value().typeId() != QMetaType::QVariantList)
            return false;
    }
    const BookmarkLibrary library = fromStored(stored);
    return library.folders().size() == map.value(kFolders).toList().size() &&
           library.entries().size() == map.value(kEntries).toList().size();
}

BookmarkLibrary BookmarkLibrary::fromStored(const QVariant &stored)
{
    // A value that can't be turned into a map gives an empty library.
    const QVariantMap map = stored.toMap();
    QList<BookmarkFolder> folders;
    QSet<QString> seenFolders;
    for (const QVariant &value : map.value(kFolders).toList()) {
        const QVariantMap item = value.toMap();
        const auto path = nameList(item.value(kPath));
        if (!path || path->isEmpty())
            continue;
        // Names that passed nameList hold no control characters, so a NUL between them keeps [a,
        // b] apart from [ab].
        const QString key = path->join(QChar(0));
        if (seenFolders.contains(key))
            continue;
        seenFolders.insert(key);
        const QVariant expanded = item.value(kExpanded);
        folders.append({*path, expanded.typeId() == QMetaType::Bool ? expanded.toBool() : false});
    }
    // A folder whose parent is missing would be unreachable: drop it.
    folders.removeIf([&](const BookmarkFolder &f) {
        // seenFolders is complete by now, so a parent may be stored after its child. Each shorter
        // prefix is looked up: with [a] missing, [a, b] and [a, b, c] both go.
        for (qsizetype n = 1; n < f.path.size(); ++n) {
            if (!seenFolders.contains(f.path.mid(0, n).join(QChar(0))))
                return true;
        }
        return false;
    });

    QList<BookmarkEntry> entries;
    QSet<QString> seenPaths;
    for (const QVariant &value : map.value(kEntries).toList()) {
        const QVariantMap item = value.toMap();
        const QVariant path = item.value(kPath);
        if (path.typeId() != QMetaType::QString || !path.toString().startsWith(QLatin1Char('/')))
            continue;
        // The first entry for a path wins; later ones are dropped along with their alias and
        // folder.
        if (seenPaths.contains(path.toString()))
            continue;
        seenPaths.insert(path.toString());
        BookmarkEntry entry;
        entry.path = path.toString();
        const QVariant alias = item.value(kAlias);
        if (alias.typeId() == QMetaType::QString && !alias.toString().isEmpty())
            entry.alias = alias.toString();
        // A malformed folder costs the entry its place, not its existence: it lands in the root.
        entry.folderPath = nameList(item.value(kFolder)).value_or(QStringList());
        entries.append(entry);
    }
    return BookmarkLibrary(std::move(folders), std::move(entries));
}

} // namespace tandro
