#pragma once

#include "tandro/Windows/ViewerWindowKind.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace tandro {

class TabGroupWindow;
class ViewerWindowControlling;

// One "window" of the application: a viewer window or a blank tab. It lives
// as a tab page of a TabGroupWindow (a window on its own is a group of one);
// its title and file are shown by the group while it is the selected tab.
class ViewerDocumentWindow final : public QWidget {
    Q_OBJECT

public:
    explicit ViewerDocumentWindow(ViewerWindowKind kind, QWidget *parent = nullptr);
    ~ViewerDocumentWindow() override;

    ViewerWindowKind kind() const { return m_kind; }
    // Slide windows never join a tab group.
    bool allowsTabbing() const { return m_kind != ViewerWindowKind::slide; }

    ViewerWindowControlling *controller() const { return m_controller; }
    void setController(ViewerWindowControlling *controller) { m_controller = controller; }

    // The viewer window that took this window's place when this blank tab
    // was replaced by a chosen file; kept after this window closed.
    QPointer<ViewerDocumentWindow> replacement;

    // The group this window is a tab of; none before it was first shown.
    TabGroupWindow *tabGroup() const;

    // Shows the window: into a group of its own when it has none, then its
    // group comes forward with this tab selected.
    void showWindow();
    // Closes the tab; the group closes with its last tab.
    void closeWindow();

    // The new-tab action (Ctrl+T, the tab bar's plus button) with this
    // window as the sender.
    void newWindowForTab();
    void setNewTabHandler(std::function<void(ViewerDocumentWindow *)> handler) { m_newTabHandler = std::move(handler); }

    // Whether the window menu should leave this window out: it is a tab of a
    // group whose selected tab is another one.
    bool isExcludedFromWindowsMenu() const { return m_excludedFromWindowsMenu; }
    void setExcludedFromWindowsMenu(bool excluded) { m_excludedFromWindowsMenu = excluded; }

signals:
    // After the tab was closed and left its group.
    void windowClosed(ViewerDocumentWindow *window);

protected:
    void changeEvent(QEvent *event) override;

private:
    ViewerWindowKind m_kind;
    ViewerWindowControlling *m_controller = nullptr;
    std::function<void(ViewerDocumentWindow *)> m_newTabHandler;
    bool m_excludedFromWindowsMenu = false;
    bool m_closed = false;
};

} // namespace tandro
