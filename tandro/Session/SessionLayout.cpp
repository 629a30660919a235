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
        SessionTabGroup kept;
        for (const QString &path : group.paths) {
            if (paths.contains(path))
                kept.paths.append(path);
        }
        if (kept.paths.isEmpty())
            continue;
        kept.selectedPath =
            group.selectedPath && kept.paths.contains(*group.selectedPath) ? group.selectedPath : kept.paths.first();
        kept.frame = group.frame;
        result.groups.append(kept);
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
    return layout;
}

} // namespace tandro
