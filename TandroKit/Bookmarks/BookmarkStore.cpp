/*
 * Edits bookmarks held in one stored value. Every change goes through update(), which decodes the
 * value into folder and entry lists, lets a lambda edit them, and stores the result only when the
 * lambda answers true. move(), setAlias() and setFolderExpanded() report through a captured flag
 * instead, since a bookmark or folder that is found but needs no edit is still a success. Reads
 * decode a fresh snapshot in library(), except isBookmarked(), which asks a set of path keys tied
 * to the value's revision. Nesting exists only in the folder paths, so renaming or deleting a
 * folder rewrites the paths of everything under it.
 */
#include "TandroKit/Bookmarks/BookmarkStore.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/SettingKeys.h"
#include "TandroKit/Foundation/UserDefaults.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>

namespace tandro {

namespace {

const QString defaultsKey = SettingKeys::bookmarks.key();
const QString unreadableKeyPrefix = SettingKeys::unreadableBookmarksPrefix.key();

// Compares whole names and counts the folder itself as inside: [A] and [A, B] are inside [A], but
// [AB] is not.
bool isInside(const BookmarkFolderPath &path, const BookmarkFolderPath &folder)
{
    return path.size() >= folder.size() && path.mid(0, folder.size()) == folder;
}

// The top level has no BookmarkFolder of its own, yet counts as existing, so callers can treat it
// like any other destination.
bool folderExists(const QList<BookmarkFolder> &folders, const BookmarkFolderPath &path)
{
    return path.isEmpty() ||
           std::any_of(folders.begin(), folders.end(), [&](const BookmarkFolder &f) { return f.path == path; });
}

// Expects a path key: entries hold resolved paths, compared here as plain text.
qsizetype indexOfEntry(const QList<BookmarkEntry> &entries, const QString &path)
{
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i].path == path)
            return i;
    }
    return -1;
}

// The folder an entry shows in, as the library resolves it.
BookmarkFolderPath shownFolder(const QList<BookmarkFolder> &folders, const BookmarkEntry &entry)
{
    return folderExists(folders, entry.folderPath) ? entry.folderPath : BookmarkFolderPath();
}

} // namespace

BookmarkStore::BookmarkStore(UserDefaults &defaults, QObject *parent) : QObject(parent), m_defaults(defaults) {}

QString BookmarkStore::filePath() const
{
    return m_defaults.filePath();
}

BookmarkLibrary BookmarkStore::library() const
{
    return BookmarkLibrary::fromStored(m_defaults.object(defaultsKey));
}

QStringList BookmarkStore::bookmarkedURLs() const
{
    QStringList paths;
    // The snapshot needs a name of its own because entries() returns a reference into it; a
    // temporary library could be gone before the loop runs.
    const BookmarkLibrary snapshot = library();
    for (const BookmarkEntry &entry : snapshot.entries())
        paths.append(entry.path);
    return paths;
}

bool BookmarkStore::isBookmarked(const QString &path) const
{
    if (path.isEmpty())
        return false;
    const QString key = pathKey(path);
    // The revision before the value: an index made from a newer value than
    // its revision says is only made again once more.
    const quint64 revision = m_defaults.revision(defaultsKey);
    QMutexLocker locker(&m_indexMutex);
    // The revision is unset at first, so the first call builds the set. The mutex stays held
    // through the rebuild, so a thread asking meanwhile waits instead of reading a half-filled
    // set.
    if (m_indexRevision != revision) {
        m_index.clear();
        const BookmarkLibrary snapshot = library();
        for (const BookmarkEntry &entry : snapshot.entries())
            m_index.insert(entry.path);
        m_indexRevision = revision;
        ++m_indexBuilds;
    }
    return m_index.contains(key);
}

quint64 BookmarkStore::indexBuilds() const
{
    QMutexLocker locker(&m_indexMutex);
    return m_indexBuilds;
}

bool BookmarkStore::update(const std::function<bool(QList<BookmarkFolder> &, QList<BookmarkEntry> &)> &change)
{
    // Kept before the change, so that no moment passes with the value gone.
    const QVariant stored = m_defaults.object(defaultsKey);
    if (stored.isValid() && !BookmarkLibrary::readsBackWhole(stored)) {
        const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        m_defaults.setObject(unreadableKeyPrefix + stamp, stored);
    }
    bool changedAnything = false;
    const bool written = m_defaults.modify(defaultsKey, [&](const QVariant &current) {
        const BookmarkLibrary stored = BookmarkLibrary::fromStored(current);
        QList<BookmarkFolder> folders = stored.folders();
        QList<BookmarkEntry> entries = stored.entries();
        changedAnything = change(folders, entries);
        // Handing back the value as it came, rather than the decoded lists encoded again, keeps
        // items that fromStored() skipped.
        if (!changedAnything)
            return current;
        return BookmarkLibrary(std::move(folders), std::move(entries)).toStored();
    });
    // Emitted after modify() has returned, so a slot that reads the library is not running inside
    // the read-modify-write.
    if (changedAnything && written)
        emit changed();
    return changedAnything;
}

bool BookmarkStore::add(const QString &path)
{
    return add(path, {});
}

bool BookmarkStore::add(const QString &path, const BookmarkFolderPath &folder)
{
    if (path.isEmpty())
        return false;
    const QString key = pathKey(path);
    return update([&](QList<BookmarkFolder> &folders, QList<BookmarkEntry> &entries) {
        if (indexOfEntry(entries, key) >= 0)
            return false;
        // The folder is looked up in the lists being edited, so one that another process has just
        // deleted sends the file to the top level, not to a path without a folder.
        entries.append({key, std::nullopt, folderExists(folders, folder) ? folder : BookmarkFolderPath()});
        return true;
    });
}

bool BookmarkStore::remove(const QString &path)
{
    return removeAll({path}) > 0;
}

int BookmarkStore::removeAll(const QStringList &paths)
{
    // As a set of keys, a file listed twice, or once directly and once through a link, counts
    // once. The result is the number of bookmarks removed, not of paths given.
    QSet<QString> keys;
    for (const QString &path : paths) {
        if (!path.isEmpty())
            keys.insert(pathKey(path));
    }
    int removed = 0;
    update([&](QList<BookmarkFolder> &, QList<BookmarkEntry> &entries) {
        removed = static_cast<int>(entries.removeIf([&](const BookmarkEntry &e) { return keys.contains(e.path); }));
        return removed > 0;
    });
    return removed;
}

bool BookmarkStore::toggle(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString key = pathKey(path);
    bool nowBookmarked = false;
    update([&](QList<BookmarkFolder> &, QList<BookmarkEntry> &entries) {
        const qsizetype index = indexOfEntry(entries, key);
        if (index >= 0)
            entries.removeAt(index);
        else
            entries.append({key, std::nullopt, {}});
        nowBookmarked = index < 0;
        return true;
    });
    return nowBookmarked;
}

bool BookmarkStore::move(const QString &path, const BookmarkFolderPath &folder, const std::optional<QString> &before)
{
    const QString key = pathKey(path);
    const std::optional<QString> anchor = before ? std::optional<QString>(pathKey(*before)) : std::nullopt;
    bool ok = false;
    update([&](QList<BookmarkFolder> &folders, QList<BookmarkEntry> &entries) {
        const qsizetype index = indexOfEntry(entries, key);
        if (index < 0 || !folderExists(folders, folder))
            return false;
        ok = true;
        BookmarkEntry entry = entries[index];
        // The anchor is dropped when it is the moved file itself, is not bookmarked, or shows in
        // another folder; from there on the move runs as one without an anchor.
        qsizetype anchorIndex = anchor && *anchor != key ? indexOfEntry(entries, *anchor) : -1;
        if (anchorIndex >= 0 && shownFolder(folders, entries[anchorIndex]) != folder)
            anchorIndex = -1;
        if (anchorIndex < 0 && shownFolder(folders, entry) == folder)
            return false; // already there, and no place asked for
        entries.removeAt(index);
        entry.folderPath = folder;
        if (anchorIndex >= 0) {
            // Taking the entry out shifts everything behind it down by one. Moving A before D in
            // [A, B, C, D] has index 0 and anchorIndex 3; after the removal D stands at 2, so
            // inserting at 2 gives [B, C, A, D]. An anchor in front of the entry does not shift.
            entries.insert(anchorIndex > index ? anchorIndex - 1 : anchorIndex, entry);
        } else {
            entries.append(entry);
        }
        return true;
    });
    return ok;
}

bool BookmarkStore::setAlias(const std::optional<QString> &alias, const QString &path)
{
    const QString key = pathKey(path);
    std::optional<QString> value;
    if (alias && !alias->trimmed().isEmpty())
        value = alias->trimmed();
    bool found = false;
    update([&](QList<BookmarkFolder> &, QList<BookmarkEntry> &entries) {
        const qsizetype index = indexOfEntry(entries, key);
        if (index < 0)
            return false;
        found = true;
        if (entries[index].alias == value)
            return false;
        entries[index].alias = value;
        return true;
    });
    return found;
}

bool BookmarkStore::noteRenamed(const QString &from, const QString &to)
{
    const QString oldKey = pathKey(from);
    const QString newKey = pathKey(to);
    if (oldKey == newKey)
        return false;
    return update([&](QList<BookmarkFolder> &, QList<BookmarkEntry> &entries) {
        const qsizetype index = indexOfEntry(entries, oldKey);
        if (index < 0)
            return false;
        const qsizetype existing = indexOfEntry(entries, newKey);
        // `existing` must be looked up before this line, since afterwards both entries carry
        // newKey. The renamed bookmark stays, with its alias and folder, and the other one goes.
        entries[index].path = newKey;
        if (existing >= 0)
            entries.removeAt(existing); // the new path was bookmarked too: keep one
        return true;
    });
}

bool BookmarkStore::createFolder(const QString &name, const BookmarkFolderPath &parent)
{
    const auto folderName = BookmarkLibrary::folderName(name);
    if (!folderName)
        return false;
    const BookmarkFolderPath path = BookmarkFolderPath(parent) << *folderName;
    return update([&](QList<BookmarkFolder> &folders, QList<BookmarkEntry> &) {
        if (!folderExists(folders, parent) || folderExists(folders, path))
            return false;
        folders.append({path, false});
        return true;
    });
}

bool BookmarkStore::renameFolder(const BookmarkFolderPath &folder, const QString &name)
{
    const auto folderName = BookmarkLibrary::folderName(name);
    if (!folderName || folder.isEmpty())
        return false;
    BookmarkFolderPath renamed = folder;
    renamed.last() = *folderName;
    if (renamed == folder)
        return true; // the same name: nothing to do, and not a refusal
    return update([&](QList<BookmarkFolder> &folders, QList<BookmarkEntry> &entries) {
        if (!folderExists(folders, folder) || folderExists(folders, renamed))
            return false;
        // Swaps the leading part of a path and keeps the rest. Renaming [A, B] to [A, X] turns [A,
        // B, C] into [A, X] + [C]; the folder's own path has no rest and becomes [A, X].
        const auto rebase = [&](BookmarkFolderPath &path) {
            if (isInside(path, folder))
                path = renamed + path.mid(folder.size());
        };
        for (BookmarkFolder &f : folders)
            rebase(f.path);
        for (BookmarkEntry &e : entries)
            rebase(e.folderPath);
        return true;
    });
}

bool BookmarkStore::deleteFolder(const BookmarkFolderPath &folder)
{
    if (folder.isEmpty())
        return false;
    const BookmarkFolderPath parent = folder.mid(0, folder.size() - 1);
    return update([&](QList<BookmarkFolder> &folders, QList<BookmarkEntry> &entries) {
        if (!folderExists(folders, folder))
            return false;
        // Subfolders move up one level; refuse when that would merge two.
        for (const BookmarkFolder &f : folders) {
            // Only direct subfolders are compared, as deeper ones travel along under them.
            // Deleting [A, B] would lift [A, B, C] to [A, C], so an existing [A, C] refuses the
            // whole deletion before any list is touched.
            if (f.path.size() == folder.size() + 1 && isInside(f.path, folder) &&
                folderExists(folders, BookmarkFolderPath(parent) << f.path.last()))
                return false;
        }
        const auto liftOut = [&](BookmarkFolderPath &path) {
            if (isInside(path, folder))
                path = parent + path.mid(folder.size());
        };
        // The folder has to go before the paths are lifted. liftOut() would turn its own path into
        // the parent's, giving a second record for the parent, or an empty path for a top-level
        // folder, which BookmarkFolder rules out.
        folders.removeIf([&](const BookmarkFolder &f) { return f.path == folder; });
        for (BookmarkFolder &f : folders)
            liftOut(f.path);
        for (BookmarkEntry &e : entries)
            liftOut(e.folderPath);
        return true;
    });
}

bool BookmarkStore::setFolderExpanded(bool expanded, const BookmarkFolderPath &folder)
{
    bool found = false;
    update([&](QList<BookmarkFolder> &folders, QList<BookmarkEntry> &) {
        for (BookmarkFolder &f : folders) {
            if (f.path == folder) {
                found = true;
                if (f.isExpanded == expanded)
                    return false;
                f.isExpanded = expanded;
                return true;
            }
        }
        return false;
    });
    return found;
}

} // namespace tandro
