/*
 * Keeps an ordered path list as one defaults value, rewritten as a whole inside a modify() call by
 * each edit. Stored text and identity are separate: entries are written as nativeBackedFileURL()
 * gives them, but matched by path key. Edits of a single path get its key from rememberPathKey()
 * before the modify() call and compare it with knownPathKey() of each entry.
 */
#include "TandroKit/Bookmarks/PathListDefaults.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/UserDefaults.h"

#include <QSet>

namespace tandro {

namespace {

// Items that are not strings, or are empty, are left out, so the next change() writes the list
// back without them.
QStringList storedList(const QVariant &value)
{
    QStringList paths;
    for (const QVariant &item : value.toList()) {
        if (item.typeId() == QMetaType::QString && !item.toString().isEmpty())
            paths.append(item.toString());
    }
    return paths;
}

// Removes every entry that names the file with this key.
void removeMatching(QStringList &paths, const QString &key)
{
    paths.removeIf([&](const QString &p) { return knownPathKey(p) == key; });
}

} // namespace

PathListDefaults::PathListDefaults(UserDefaults &defaults, QString key, std::optional<int> maximumCount)
    : m_defaults(defaults), m_key(std::move(key)), m_maximumCount(maximumCount)
{}

QStringList PathListDefaults::urls() const
{
    return storedList(m_defaults.object(m_key));
}

bool PathListDefaults::hasStoredValue() const
{
    return m_defaults.hasValue(m_key);
}

void PathListDefaults::change(const std::function<void(QStringList &)> &edit)
{
    m_defaults.modify(m_key, [&](const QVariant &current) {
        QStringList paths = storedList(current);
        edit(paths);
        return QVariant(paths);
    });
}

void PathListDefaults::moveToFront(const QString &path)
{
    if (path.isEmpty())
        return;
    const QString standardized = nativeBackedFileURL(path);
    const QString key = rememberPathKey(path);
    change([&](QStringList &paths) {
        removeMatching(paths, key);
        paths.prepend(standardized);
        // With a cap of 3, putting D in front of [A, B, C] gives four entries and the resize drops
        // C. A negative cap works as zero.
        if (m_maximumCount && paths.size() > *m_maximumCount)
            paths.resize(std::max(0, *m_maximumCount));
    });
}

void PathListDefaults::appendIfAbsent(const QString &path)
{
    if (path.isEmpty())
        return;
    const QString standardized = nativeBackedFileURL(path);
    const QString key = rememberPathKey(path);
    change([&](QStringList &paths) {
        for (const QString &p : paths) {
            if (knownPathKey(p) == key)
                return;
        }
        paths.append(standardized);
        // The oldest entries stand in front here: with a cap of 3, [A, B, C] plus D has one too
        // many, so A goes.
        if (m_maximumCount && paths.size() > *m_maximumCount)
            paths.remove(0, paths.size() - std::max(0, *m_maximumCount));
    });
}

void PathListDefaults::remove(const QString &path)
{
    if (path.isEmpty())
        return;
    const QString key = rememberPathKey(path);
    change([&](QStringList &paths) { removeMatching(paths, key); });
}

void PathListDefaults::replace(const QString &from, const QString &to)
{
    if (from.isEmpty() || to.isEmpty())
        return;
    const QString fromKey = rememberPathKey(from);
    const QString toKey = rememberPathKey(to);
    const QString standardized = nativeBackedFileURL(to);
    change([&](QStringList &paths) {
        qsizetype at = -1;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            if (knownPathKey(paths[i]) == fromKey) {
                at = i;
                break;
            }
        }
        if (at < 0)
            return;
        paths[at] = standardized;
        // Any other entry for either file goes: one entry per file.
        for (qsizetype i = paths.size() - 1; i >= 0; --i) {
            // Walking from the end keeps `at` usable: removals behind it do not move it, and those
            // in front happen when i is already past it. Replacing A by B in [B, C, A] gives [B,
            // C, B], then [C, B].
            if (i != at) {
                const QString key = knownPathKey(paths[i]);
                if (key == toKey || key == fromKey)
                    paths.removeAt(i);
            }
        }
    });
}

void PathListDefaults::replaceAll(const QStringList &paths)
{
    QStringList unique;
    QSet<QString> seen;
    for (const QString &path : paths) {
        // Checked before each path is taken, so the first paths given are the ones kept.
        if (m_maximumCount && unique.size() >= *m_maximumCount)
            break;
        if (path.isEmpty())
            continue;
        const QString key = knownPathKey(path);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        unique.append(nativeBackedFileURL(path));
    }
    m_defaults.modify(m_key, [&](const QVariant &) { return QVariant(unique); });
}

} // namespace tandro
