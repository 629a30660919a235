/*
 * Converts a tab group between its stored shape and one ordered list of tabs, and to and from
 * JSON. Documents and folder tabs are held in separate lists; a folder's position is its index
 * among all tabs, not among the folders, which is what lets the two lists be merged back in order.
 * Splitting a list of tabs and merging it again therefore gives the same order.
 */
#include "tandro/Git/SessionTabGroup.h"

#include <QJsonArray>

#include <algorithm>

namespace tandro {

namespace {
// Shared by writing and reading; changing either text would lose the folder data in groups already
// saved.
const QString foldersKey = QStringLiteral("folders");
const QString documentKey = QStringLiteral("document");
} // namespace

QList<SessionTab> SessionTabGroup::tabs() const
{
    QList<SessionFolderTab> ordered = folders;
    // Stable, so folders saved with the same position keep their stored order.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const SessionFolderTab &a, const SessionFolderTab &b) { return a.position < b.position; });
    QList<SessionTab> result;
    qsizetype nextPath = 0;
    qsizetype nextFolder = 0;
    while (nextPath < paths.size() || nextFolder < ordered.size()) {
        // A folder goes in once the result has reached its position: paths a, b and a folder at 1
        // give a, folder, b. Comparing with <= also places a second folder with the same position,
        // and one past the end follows when the documents run out. Each round uses up one item, so
        // the loop ends.
        if (nextFolder < ordered.size() &&
            (ordered[nextFolder].position <= result.size() || nextPath >= paths.size())) {
            const SessionFolderTab &tab = ordered[nextFolder++];
            result.append({tab.path, true, tab.document});
        } else {
            result.append({paths[nextPath++], false, std::nullopt});
        }
    }
    return result;
}

SessionTabGroup SessionTabGroup::fromTabs(const QList<SessionTab> &tabs, const std::optional<QString> &selectedPath,
                                          const std::optional<QString> &frame)
{
    SessionTabGroup group;
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        // The index counts both kinds of tab: a, folder, b becomes paths a, b and a folder at 1.
        if (tabs[i].folder)
            group.folders.append({tabs[i].path, int(i), tabs[i].document});
        else
            group.paths.append(tabs[i].path);
    }
    group.selectedPath = selectedPath;
    group.frame = frame;
    return group;
}

QJsonObject SessionTabGroup::toJson() const
{
    // Written even when empty, since fromJson() refuses a group without this array.
    QJsonObject object{{QStringLiteral("paths"), QJsonArray::fromStringList(paths)}};
    if (selectedPath)
        object.insert(QStringLiteral("selectedPath"), *selectedPath);
    if (frame)
        object.insert(QStringLiteral("frame"), *frame);
    if (!folders.isEmpty()) {
        QJsonArray array;
        for (const SessionFolderTab &folder : folders) {
            QJsonObject entry{{QStringLiteral("path"), folder.path}, {QStringLiteral("at"), folder.position}};
            if (folder.document)
                entry.insert(documentKey, *folder.document);
            array.append(entry);
        }
        object.insert(foldersKey, array);
    }
    return object;
}

std::optional<SessionTabGroup> SessionTabGroup::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue paths = object.value(QStringLiteral("paths"));
    if (!paths.isArray())
        return std::nullopt;
    SessionTabGroup group;
    for (const QJsonValue &path : paths.toArray()) {
        if (!path.isString())
            return std::nullopt;
        group.paths << path.toString();
    }
    // Each key is paired with the address of the field it fills. An absent or null value leaves
    // the field empty, while any other type than a string rejects the whole group.
    for (auto [key, field] : {std::pair{QStringLiteral("selectedPath"), &group.selectedPath},
                              std::pair{QStringLiteral("frame"), &group.frame}}) {
        const QJsonValue optional = object.value(key);
        if (optional.isUndefined() || optional.isNull())
            continue;
        if (!optional.isString())
            return std::nullopt;
        *field = optional.toString();
    }
    // Added later than the rest: a folder entry that does not read costs
    // only that tab.
    for (const QJsonValue &entry : object.value(foldersKey).toArray()) {
        // An entry that is not an object reads as an empty one, so it has no path and is skipped
        // below.
        const QJsonObject folder = entry.toObject();
        const QJsonValue path = folder.value(QStringLiteral("path"));
        const QJsonValue at = folder.value(QStringLiteral("at"));
        if (!path.isString() || path.toString().isEmpty() || !at.isDouble() || at.toDouble() < 0)
            continue;
        SessionFolderTab tab{path.toString(), at.toInt(), std::nullopt};
        // A document of the wrong type is ignored, and the folder tab itself is kept.
        if (const QJsonValue document = folder.value(documentKey); document.isString())
            tab.document = document.toString();
        group.folders.append(tab);
    }
    return group;
}

} // namespace tandro
