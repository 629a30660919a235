#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace tandro {

// The documents of one tab group in tab order, the selected one and the
// window's saved frame: what a remembered repository reopens, and a part of
// the saved session layout. JSON keys "paths", "selectedPath", "frame"
// (absent optionals are left out).
struct SessionTabGroup {
    QStringList paths;
    std::optional<QString> selectedPath;
    std::optional<QString> frame;

    QJsonObject toJson() const;
    // None when "paths" is missing or a value has the wrong type.
    static std::optional<SessionTabGroup> fromJson(const QJsonValue &value);

    friend bool operator==(const SessionTabGroup &, const SessionTabGroup &) = default;
};

} // namespace tandro
