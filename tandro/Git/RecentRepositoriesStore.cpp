/*
 * Keeps the recent-repository list, newest first, as a JSON array under one key of the user
 * defaults. Reading goes through decode, which tells an absent value from one it cannot read.
 * record, updateLastTabGroup and the end of a prune edit through change, which decodes the value
 * current at that moment and writes the edited list back; clear overwrites it unread. Pruning
 * checks the folders in background work, and roots recorded meanwhile are remembered so that its
 * late answer does not remove them.
 */
#include "tandro/Git/RecentRepositoriesStore.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/Foundation/SettingKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace tandro {

namespace {

// The optional fields may be absent or null, but one of the wrong kind makes the whole entry
// unreadable, and decode then gives up on the list.
std::optional<RecentRepositoryEntry> entryFromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue root = object.value(QStringLiteral("rootPath"));
    const QJsonValue label = object.value(QStringLiteral("label"));
    if (!root.isString() || !label.isString())
        return std::nullopt;
    RecentRepositoryEntry entry{root.toString(), label.toString(), std::nullopt, std::nullopt};
    const QJsonValue group = object.value(QStringLiteral("lastTabGroup"));
    if (!group.isUndefined() && !group.isNull()) {
        entry.lastTabGroup = SessionTabGroup::fromJson(group);
        if (!entry.lastTabGroup)
            return std::nullopt;
    }
    const QJsonValue mainRoot = object.value(QStringLiteral("mainRootPath"));
    if (!mainRoot.isUndefined() && !mainRoot.isNull()) {
        if (!mainRoot.isString())
            return std::nullopt;
        entry.mainRootPath = mainRoot.toString();
    }
    return entry;
}

QJsonObject entryToJson(const RecentRepositoryEntry &entry)
{
    // Optional fields are left out when unset, which entryFromJson reads back as none.
    QJsonObject object{{QStringLiteral("rootPath"), entry.rootPath}, {QStringLiteral("label"), entry.label}};
    if (entry.lastTabGroup)
        object.insert(QStringLiteral("lastTabGroup"), entry.lastTabGroup->toJson());
    if (entry.mainRootPath)
        object.insert(QStringLiteral("mainRootPath"), *entry.mainRootPath);
    return object;
}

const QList<RecentRepositoryEntry> *entriesOf(const RecentRepositoriesStore::Loaded &loaded)
{
    return std::get_if<QList<RecentRepositoryEntry>>(&loaded);
}

} // namespace

RecentRepositoriesStore::RecentRepositoriesStore(UserDefaults &defaults, int maximumCount,
                                                 std::shared_ptr<const FileReading> fileReader, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_maximumCount(maximumCount), m_fileReader(std::move(fileReader))
{}

RecentRepositoriesStore::Loaded RecentRepositoriesStore::decode(const QVariant &value)
{
    if (!value.isValid())
        return Missing{};
    if (value.typeId() != QMetaType::QByteArray)
        return Undecodable{};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(value.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return Undecodable{};
    QList<RecentRepositoryEntry> entries;
    for (const QJsonValue &item : document.array()) {
        const std::optional<RecentRepositoryEntry> entry = entryFromJson(item);
        // One bad entry rejects all of them, so that a partly read list is never written back over
        // the stored one.
        if (!entry)
            return Undecodable{};
        entries << *entry;
    }
    return entries;
}

QByteArray RecentRepositoriesStore::encode(const QList<RecentRepositoryEntry> &entries)
{
    QJsonArray array;
    for (const RecentRepositoryEntry &entry : entries)
        array.append(entryToJson(entry));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

RecentRepositoriesStore::Loaded RecentRepositoriesStore::loadEntries() const
{
    return decode(m_defaults.object(SettingKeys::recentRepositories.key()));
}

QList<RecentRepositoryEntry> RecentRepositoriesStore::storedEntries() const
{
    // Missing and Undecodable both read as an empty list here.
    const Loaded loaded = loadEntries();
    const auto *entries = entriesOf(loaded);
    return entries ? *entries : QList<RecentRepositoryEntry>();
}

void RecentRepositoriesStore::change(
    const std::function<std::optional<QList<RecentRepositoryEntry>>(const Loaded &)> &change)
{
    m_defaults.modify(SettingKeys::recentRepositories.key(), [&](const QVariant &current) -> QVariant {
        // An edit that returns none hands back the very value it was given, so bytes that could
        // not be decoded then stay as they were.
        const std::optional<QList<RecentRepositoryEntry>> next = change(decode(current));
        return next ? QVariant(encode(*next)) : current;
    });
}

void RecentRepositoriesStore::record(const QString &root, const QString &label, const std::optional<QString> &mainRoot)
{
    const QString rootKey = pathKey(root);
    // A running prune may have checked this folder before it appeared, so its answer must not
    // count against the new entry.
    if (m_prunesRunning > 0)
        m_recordedDuringPrune.insert(rootKey);
    const std::optional<QString> mainRootKey = mainRoot ? std::optional<QString>(pathKey(*mainRoot)) : std::nullopt;
    change([&](const Loaded &loaded) -> std::optional<QList<RecentRepositoryEntry>> {
        const auto *stored = entriesOf(loaded);
        // A missing or undecodable value counts as an empty list, so recording starts a new one in
        // its place.
        QList<RecentRepositoryEntry> entries = stored ? *stored : QList<RecentRepositoryEntry>();
        std::optional<RecentRepositoryEntry> earlier;
        for (const RecentRepositoryEntry &entry : entries) {
            if (entry.rootPath == rootKey) {
                earlier = entry;
                break;
            }
        }
        entries.removeIf([&](const RecentRepositoryEntry &entry) { return entry.rootPath == rootKey; });
        // Recording again takes the new label but keeps the tab group, and keeps the earlier main
        // root when none is given.
        RecentRepositoryEntry entry{rootKey, label, earlier ? earlier->lastTabGroup : std::nullopt,
                                    mainRootKey ? mainRootKey : (earlier ? earlier->mainRootPath : std::nullopt)};
        entries.prepend(entry);
        // The new entry is already in front, so the oldest fall off: with a maximum of 2, [A, B]
        // and a new C give [C, A].
        if (entries.size() > m_maximumCount)
            entries.resize(m_maximumCount);
        return entries;
    });
}

void RecentRepositoriesStore::updateLastTabGroup(const QString &root, const SessionTabGroup &group, bool force)
{
    const QString rootKey = pathKey(root);
    change([&](const Loaded &loaded) -> std::optional<QList<RecentRepositoryEntry>> {
        const auto *stored = entriesOf(loaded);
        if (!stored)
            return std::nullopt;
        QList<RecentRepositoryEntry> entries = *stored;
        for (RecentRepositoryEntry &entry : entries) {
            if (entry.rootPath != rootKey)
                continue;
            if (!force && entry.lastTabGroup) {
                const QSet<QString> storedPaths(entry.lastTabGroup->paths.begin(), entry.lastTabGroup->paths.end());
                const QSet<QString> newPaths(group.paths.begin(), group.paths.end());
                // Unforced, a group that only lost paths is ignored: with {a, b, c} stored, {a, b}
                // changes nothing, while {a, d} or the same three paths in another order replace
                // it.
                if (newPaths.size() < storedPaths.size() && storedPaths.contains(newPaths))
                    return std::nullopt;
            }
            entry.lastTabGroup = group;
            return entries;
        }
        // The root is not in the list, and this does not add it.
        return std::nullopt;
    });
}

QFuture<void> RecentRepositoriesStore::pruneMissingAsync()
{
    const QList<RecentRepositoryEntry> *loaded = nullptr;
    const Loaded stored = loadEntries();
    loaded = entriesOf(stored);
    if (!loaded)
        return QtFuture::makeReadyFuture();
    QStringList roots;
    for (const RecentRepositoryEntry &entry : *loaded)
        roots << entry.rootPath;
    const std::shared_ptr<const FileReading> reader = m_fileReader;
    ++m_prunesRunning;
    // The work gets its own copies of the reader pointer and the roots and does not touch the
    // store.
    const auto checking = withBlockingWork(WorkPriority::utility, [reader, roots] {
        QSet<QString> missing;
        for (const QString &root : roots) {
            if (!reader->directoryExists(root))
                missing.insert(root);
        }
        return missing;
    });
    return continueOnMainThread(checking, this, [this](QSet<QString> missing) {
        missing.subtract(m_recordedDuringPrune);
        // Each prune subtracts the recorded roots, so the set must outlast all that overlap: when
        // one of two ends, the count goes from 2 to 1 and the set stays for the other.
        if (--m_prunesRunning == 0)
            m_recordedDuringPrune.clear();
        if (missing.isEmpty())
            return;
        // The list as it is now, which may hold entries recorded while
        // the folders were checked: only what was found missing goes.
        change([&](const Loaded &current) -> std::optional<QList<RecentRepositoryEntry>> {
            const auto *entries = entriesOf(current);
            if (!entries)
                return std::nullopt;
            QList<RecentRepositoryEntry> kept = *entries;
            const qsizetype removed =
                kept.removeIf([&](const RecentRepositoryEntry &entry) { return missing.contains(entry.rootPath); });
            // With nothing removed the stored value is left as it is.
            return removed ? std::optional(kept) : std::nullopt;
        });
    });
}

void RecentRepositoriesStore::clear()
{
    // Stores "[]" rather than removing the key.
    m_defaults.setData(SettingKeys::recentRepositories.key(), encode({}));
}

} // namespace tandro
