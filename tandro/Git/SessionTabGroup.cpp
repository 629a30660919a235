#include "tandro/Git/SessionTabGroup.h"

#include <QJsonArray>

namespace tandro {

QJsonObject SessionTabGroup::toJson() const
{
    QJsonObject object{{QStringLiteral("paths"), QJsonArray::fromStringList(paths)}};
    if (selectedPath)
        object.insert(QStringLiteral("selectedPath"), *selectedPath);
    if (frame)
        object.insert(QStringLiteral("frame"), *frame);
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
    for (auto [key, field] : {std::pair{QStringLiteral("selectedPath"), &group.selectedPath},
                              std::pair{QStringLiteral("frame"), &group.frame}}) {
        const QJsonValue optional = object.value(key);
        if (optional.isUndefined() || optional.isNull())
            continue;
        if (!optional.isString())
            return std::nullopt;
        *field = optional.toString();
    }
    return group;
}

} // namespace tandro
