#pragma once

#include "tandro/Sidebar/FileListModel.h"
#include "tandro/Sidebar/SidebarHost.h"
#include "tandro/Viewer/NavigationHistory.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace tandro {

class SidebarNavigator;

// A window's back and forward places: folder, file and what the document area
// showed. A step returns the window to the stored place as a whole, and is
// undone when the stored file can no longer be shown. Main thread only.
class SidebarHistoryController final : public QObject {
    Q_OBJECT
public:
    using Presenting = std::function<void(const PreviewTarget &)>;

    explicit SidebarHistoryController(FileListModel *model, QObject *parent = nullptr);

    void setHost(WeakInterface<SidebarNavigatorHost> host) { m_host = std::move(host); }
    void setNavigator(SidebarNavigator *navigator);

    NavigationHistory &history() { return m_history; }
    const NavigationHistory &history() const { return m_history; }

    void record();
    void navigate(int step, const Presenting &presenting);

private:
    // `done` is told whether the window now shows the entry's place.
    void applyEntry(const HistoryEntry &entry, const Presenting &presenting, std::function<void(bool applied)> done);
    // The entry's folder listing and selection, once its file is shown.
    bool showEntry(const HistoryEntry &entry, const Presenting &presenting, bool sameFolder);
    HistoryPresentation currentPresentation(const SidebarNavigatorHost &host) const;

    QPointer<FileListModel> m_model;
    NavigationHistory m_history;
    WeakInterface<SidebarNavigatorHost> m_host;
    QPointer<SidebarNavigator> m_navigator;
};

} // namespace tandro
