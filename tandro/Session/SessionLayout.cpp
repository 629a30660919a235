/*
 * Cuts a layout of tab groups down to a set of paths, and turns a layout into JSON and back. Both
 * directions leave a group's own format to SessionTabGroup and share the key of the array that
 * holds the groups. Decoding is all or nothing: one group that fails to decode rejects the whole
 * layout.
 */
#include "tandro/Session/SessionLayout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tandro {

namespace {
const QString groupsKey = QStringLiteral("groups");
}

SessionLayout SessionLayout::filtered(const QSet<QString> &paths) const
{
    SessionLayout result;
    for (const SessionTabGroup &group : groups) {
        QList<SessionTab> kept;
        bool selectedKept = false;
        for (const SessionTab &tab : group.tabs()) {
            if (!paths.contains(tab.path))
                continue;
            kept.append(tab);
            selectedKept = selectedKept || group.selectedPath == tab.path;
        }
        if (kept.isEmpty())
            continue;
        // With tabs a, b, c, b selected and only a and c in the set, the group becomes a, c with a
        // selected. Taking the first tab relies on the empty case having been skipped above.
        result.groups.append(
            SessionTabGroup::fromTabs(kept, selectedKept ? group.selectedPath : kept.first().path, group.frame));
    }
    return result;
}

QByteArray SessionLayout::toJson() const
{
    QJsonArray array;
    for (const SessionTabGroup &group : groups)
        array.append(group.toJson());
    return QJsonDocument(QJsonObject{{groupsKey, array}}).toJson(QJsonDocument::Compact);
}

std::optional<SessionLayout> SessionLayout::fromJson(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue groups = document.object().value(groupsKey);
    if (!groups.isArray())
        return std::nullopt;
    SessionLayout layout;
    for (const QJsonValue &value : groups.toArray()) {
        std::optional<SessionTabGroup> group = SessionTabGroup::fromJson(value);
        if (!group)
            return std::nullopt;
        layout.groups.append(std::move(*group));
    }
    // An empty array still gives a layout, one without groups; SessionStore::savedLayout turns
    // that into none.
    return layout;
}

} // namespace tandro
