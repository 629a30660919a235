#pragma once

#include "tandro/Windows/ViewerWindowKind.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <optional>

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

    // The frame the user last gave a window of this kind; a window shown on
    // its own for the first time starts there (moved down and right while
    // another window sits at that very place), else at the default size in
    // the middle of the screen.
    std::optional<QRect> initialFrame;

    // The group this window is a tab of; none before it was first shown.
    TabGroupWindow *tabGroup() const;

    // Shows the window: into a group of its own when it has none, then its
    // group comes forward with this tab selected and, unless told otherwise,
    // becomes the active window.
    void showWindow(bool activates = true);
    // Closes the tab; the group closes with its last tab.
    void closeWindow();

    // The new-tab action (Ctrl+T, the tab bar's plus button) with this
    // window as the sender: reported as `newTabRequested`.
    void newWindowForTab();
    // The application's open dialog (Ctrl+O, a blank tab's Open button),
    // asked for from this window: reported as `openPanelRequested`.
    void requestOpenPanel() { emit openPanelRequested(this); }

    // Whether the window menu should leave this window out: it is a tab of a
    // group whose selected tab is another one.
    bool isExcludedFromWindowsMenu() const { return m_excludedFromWindowsMenu; }
    void setExcludedFromWindowsMenu(bool excluded) { m_excludedFromWindowsMenu = excluded; }

signals:
    // The tab is closing and is still in its group.
    void windowWillClose(ViewerDocumentWindow *window);
    // After the tab was closed and left its group.
    void windowClosed(ViewerDocumentWindow *window);
    // The user finished resizing the window this tab is selected in.
    void frameAdjusted(const QRect &frame);
    void newTabRequested(ViewerDocumentWindow *sender);
    void openPanelRequested(ViewerDocumentWindow *sender);
    // What the window's commands may do changed (its document, mode,
    // history, sidebar): the menus bring their items up to date.
    void commandStateChanged();

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    ViewerWindowKind m_kind;
    ViewerWindowControlling *m_controller = nullptr;
    bool m_excludedFromWindowsMenu = false;
    bool m_closed = false;
};

} // namespace tandro
