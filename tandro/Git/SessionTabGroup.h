#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tandro {

// A tab of a group that lists a folder rather than showing a document: where
// it stands among the group's tabs and, for a viewer window that listed the
// folder over its document, that document (so that it does not come back in
// a window of its own).
struct SessionFolderTab {
    QString path;
    int position = 0;
    std::optional<QString> document;

    friend bool operator==(const SessionFolderTab &, const SessionFolderTab &) = default;
};

// One tab of a group in tab order: a document, or a folder listing.
struct SessionTab {
    QString path;
    bool folder = false;
    std::optional<QString> document; // a folder tab's document behind it

    friend bool operator==(const SessionTab &, const SessionTab &) = default;
};

// The documents of one tab group in tab order, the selected one and the
// window's saved frame: what a remembered repository reopens, and a part of
// the saved session layout. JSON keys "paths", "selectedPath", "frame"
// (absent optionals are left out) and, only when the group has folder tabs,
// "folders": [{"path", "at", "document"}]. Versions that know no folder tabs
// read the documents alone; the selected path of a folder tab is its folder.
struct SessionTabGroup {
    QStringList paths;
    std::optional<QString> selectedPath;
    std::optional<QString> frame;
    QList<SessionFolderTab> folders;

    // Every tab in tab order, the folder tabs among the documents.
    QList<SessionTab> tabs() const;
    // The group of these tabs; positions are taken from their order.
    static SessionTabGroup fromTabs(const QList<SessionTab> &tabs, const std::optional<QString> &selectedPath,
                                    const std::optional<QString> &frame);

    QJsonObject toJson() const;
    // None when "paths" is missing or a value has the wrong type; a folder
    // entry that does not read is left out.
    static std::optional<SessionTabGroup> fromJson(const QJsonValue &value);

    friend bool operator==(const SessionTabGroup &, const SessionTabGroup &) = default;
};

} // namespace tandro
