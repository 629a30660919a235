#pragma once

#include "tandro/Git/SessionTabGroup.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace tandro {

// How the viewer windows were grouped into tab windows, frontmost group
// first: what the session restores. Stored as compact JSON,
// {"groups": [{"paths": [...], "selectedPath": ..., "frame": ...,
// "folders": [...]}, ...]} (`SessionTabGroup`).
struct SessionLayout {
    QList<SessionTabGroup> groups;

    // The layout with only these paths: each group keeps its tabs (documents
    // and folders) that are in the set, in order; a group left empty goes; a
    // selected tab that went becomes the first tab kept. Frames and group
    // order stay.
    SessionLayout filtered(const QSet<QString> &paths) const;

    QByteArray toJson() const;
    // None unless the text is an object with a "groups" array of groups that
    // each decode (a group needs "paths"; "selectedPath" and "frame" may be
    // missing or null).
    static std::optional<SessionLayout> fromJson(const QByteArray &json);

    friend bool operator==(const SessionLayout &, const SessionLayout &) = default;
};

} // namespace tandro
