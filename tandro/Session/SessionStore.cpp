/*
 * Keeps the session in the defaults under separate keys: the open paths as a list, the active file
 * as a path key, the layout as JSON, and a mark for a restore in progress. Freezing is a flag in
 * memory that noteActive, noteClosed and noteShownFiles check before they write; the other writers
 * go ahead regardless. Nothing in the class lifts the flag, so a frozen store stays frozen.
 * noteRenamed reads the layout through savedLayout and writes it back through saveLayout.
 */
#include "tandro/Session/SessionStore.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/SettingKeys.h"
#include "TandroKit/Foundation/UserDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QVariant>

namespace tandro {

namespace {
const QString activeFilePathKey = SettingKeys::sessionActiveFilePath.key();
const QString layoutKey = SettingKeys::sessionLayout.key();
} // namespace

SessionStore::SessionStore(UserDefaults &defaults)
    : m_defaults(defaults), m_openFilePaths(defaults, SettingKeys::sessionOpenFilePaths.key())
{}

QStringList SessionStore::openFilePaths() const
{
    return m_openFilePaths.urls();
}

std::optional<QString> SessionStore::activeFilePath() const
{
    std::optional<QString> path = m_defaults.string(activeFilePathKey);
    // A stored empty string counts as no active file, the same as a missing value.
    return path && !path->isEmpty() ? path : std::nullopt;
}

void SessionStore::noteOpened(const QString &path)
{
    m_openFilePaths.appendIfAbsent(path);
}

void SessionStore::noteActive(const QString &path)
{
    if (!m_isFrozen && !path.isEmpty())
        m_defaults.setString(activeFilePathKey, pathKey(path));
}

void SessionStore::noteClosed(const QString &path)
{
    if (m_isFrozen || path.isEmpty())
        return;
    m_openFilePaths.remove(path);
    // The active file is stored as a path key, so the closed path is resolved before the two are
    // compared. With nothing stored the comparison is false and nothing is removed.
    if (m_defaults.string(activeFilePathKey) == pathKey(path))
        m_defaults.remove(activeFilePathKey);
}

void SessionStore::noteShownFiles(const QStringList &paths)
{
    if (m_isFrozen)
        return;
    // Compares by path key but keeps the paths as they are spelled. With a, b, c listed and d, c,
    // a shown, the first loop keeps a and c in listed order and the second adds d: a, c, d.
    QSet<QString> shown;
    for (const QString &path : paths)
        shown.insert(pathKey(path));
    const QStringList listed = m_openFilePaths.urls();
    QStringList kept;
    QSet<QString> keptKeys;
    for (const QString &path : listed) {
        if (shown.contains(pathKey(path))) {
            kept.append(path);
            keptKeys.insert(pathKey(path));
        }
    }
    for (const QString &path : paths) {
        if (!keptKeys.contains(pathKey(path))) {
            kept.append(path);
            // Recording the key here too keeps a file that is shown twice from being added twice.
            keptKeys.insert(pathKey(path));
        }
    }
    // An unchanged list is not written again.
    if (kept != listed)
        m_openFilePaths.replaceAll(kept);
}

void SessionStore::noteRenamed(const QString &from, const QString &to)
{
    const QString oldPath = pathKey(from);
    const QString newPath = pathKey(to);
    if (oldPath == newPath)
        return;
    // Done before the layout is read, since a missing layout ends the method below.
    if (m_defaults.string(activeFilePathKey) == oldPath)
        m_defaults.setString(activeFilePathKey, newPath);
    std::optional<SessionLayout> layout = savedLayout();
    if (!layout)
        return;
    for (SessionTabGroup &group : layout->groups) {
        for (QString &path : group.paths) {
            if (path == oldPath)
                path = newPath;
        }
        if (group.selectedPath == oldPath)
            group.selectedPath = newPath;
    }
    saveLayout(*layout);
}

bool SessionStore::isRestoreUnderway() const
{
    return m_defaults.boolValue(SettingKeys::sessionRestoreUnderway.key());
}

void SessionStore::setRestoreUnderway(bool underway)
{
    // Ending a restore removes the key instead of storing false.
    if (underway)
        m_defaults.setBool(SettingKeys::sessionRestoreUnderway.key(), true);
    else
        m_defaults.remove(SettingKeys::sessionRestoreUnderway.key());
}

void SessionStore::saveLayout(const SessionLayout &layout)
{
    m_defaults.setData(layoutKey, layout.toJson());
}

std::optional<SessionLayout> SessionStore::savedLayout() const
{
    // Written as data; a hand-edited file may hold the same JSON as text or
    // as the object itself, which reads the same.
    const QVariant stored = m_defaults.object(layoutKey);
    QByteArray json;
    if (stored.typeId() == QMetaType::QByteArray)
        json = stored.toByteArray();
    else if (stored.typeId() == QMetaType::QString)
        json = stored.toString().toUtf8();
    else if (stored.typeId() == QMetaType::QVariantMap)
        json = QJsonDocument(QJsonObject::fromVariantMap(stored.toMap())).toJson(QJsonDocument::Compact);
    if (json.isEmpty())
        return std::nullopt;
    std::optional<SessionLayout> layout = SessionLayout::fromJson(json);
    if (!layout || layout->groups.isEmpty())
        return std::nullopt;
    return layout;
}

} // namespace tandro
