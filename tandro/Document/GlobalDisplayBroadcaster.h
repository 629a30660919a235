#pragma once

#include "tandro/Document/ViewerWebView.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tandro {

class DocumentCommandController;

// One open viewer window as a display change reaches it.
class DisplayBroadcastTarget {
public:
    virtual ~DisplayBroadcastTarget() = default;
    virtual DocumentCommandController &documentCommands() = 0;
    // The window's toolbar follows (nothing for a window without one).
    virtual void refreshToolbar() = 0;
};

// What the broadcaster asks of the window manager that owns it.
class GlobalDisplayBroadcasterHost {
public:
    virtual ~GlobalDisplayBroadcasterHost() = default;
    // The code font and CSV number format as they are now.
    virtual DocumentDisplaySettings displaySettings() const = 0;
    virtual void addBookmark(const QString &path) = 0;
    // The open windows a display change reaches.
    virtual QList<DisplayBroadcastTarget *> displayTargets() const = 0;
};

// Pushes display preferences, and refreshed toolbar and jump state, to every
// open viewer window. Preferences are read at the moment of each call.
class GlobalDisplayBroadcaster {
public:
    // `host` outlives the broadcaster.
    explicit GlobalDisplayBroadcaster(GlobalDisplayBroadcasterHost &host) : m_host(host) {}

    void applyCodeFontToAllWindows();
    void applyCsvNumberFormatToAllWindows();
    void refreshAllWindows();
    void addBookmarks(const QStringList &paths);

private:
    GlobalDisplayBroadcasterHost &m_host;
};

} // namespace tandro
