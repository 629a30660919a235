#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

#include <optional>

class QAction;
class QMenuBar;
class QStackedWidget;
class QTabBar;
class QTimer;
class QToolButton;

namespace tandro {

class TabGroupWindow;
class ViewerDocumentWindow;

// Gives every tab window made from now on its menu bar; the application
// installs one at launch.
class TabGroupMenuSource {
public:
    virtual ~TabGroupMenuSource() = default;
    virtual QMenuBar *makeMenuBar(TabGroupWindow &group) = 0;
};

// A top-level window holding a group of document windows as tabs: our tab
// group. The tab bar shows from two tabs on; the window takes the selected
// tab's title and file. Tabs can be reordered, closed with their button or a
// middle click, and dragged out of the bar into a window of their own.
// Keys: Ctrl+T new tab, Ctrl+O open, Ctrl+W close tab, Ctrl+Tab / Ctrl+PgDown next,
// Ctrl+Shift+Tab / Ctrl+PgUp previous. With a menu bar, new tab, open and
// close are its items and keys.
class TabGroupWindow final : public QWidget {
    Q_OBJECT

public:
    // A group that does not allow tabbing holds one window only (slide
    // windows).
    explicit TabGroupWindow(bool allowsTabbing = true);
    ~TabGroupWindow() override;

    static TabGroupWindow *groupOf(const ViewerDocumentWindow *window);
    // Every tab window, the one active last first; windows never active
    // follow in the order they were made.
    static QList<TabGroupWindow *> orderedWindows();
    // Asks the desktop to make this the active window; it counts as the one
    // active last from now on, however long the desktop takes.
    void activate();
    // None: windows have no menu bar (tests of the windows alone).
    static void setMenuSource(TabGroupMenuSource *source);
    static TabGroupMenuSource *menuSource();
    QMenuBar *menuBar() const { return m_menuBar; }
    // Gives a window made before the menu source was installed its bar.
    void installMenuBar(QMenuBar *bar);

    bool allowsTabbing() const { return m_allowsTabbing; }
    // The windows in tab order.
    QList<ViewerDocumentWindow *> windows() const;
    int count() const;
    ViewerDocumentWindow *selectedWindow() const;
    void selectWindow(ViewerDocumentWindow *window);

    // Adds the window as a tab right after `after` (at the end without one);
    // a window that is a tab of another group leaves that group first.
    // Refused (false) when this group does not allow tabbing and already
    // holds a window, or when the window itself does not allow tabbing.
    bool addWindow(ViewerDocumentWindow *window, ViewerDocumentWindow *after = nullptr);
    // Takes the tab out without closing it; the group closes with its last tab.
    void removeWindow(ViewerDocumentWindow *window);
    // Moves the tab into a new window of its own, placed at `topLeft` when given.
    TabGroupWindow *moveToNewGroup(ViewerDocumentWindow *window, std::optional<QPoint> topLeft = std::nullopt);

    void selectNextTab();
    void selectPreviousTab();
    void closeSelectedTab();
    void newTab();
    void requestOpenPanel();

    // The window's frame as saved with a session, "x y width height";
    // none in full screen.
    std::optional<QString> frameDescriptor() const;

    // Called by a tab when its title or file changed.
    void windowTitleChanged(ViewerDocumentWindow *window);

signals:
    // Another tab was selected, tabs came or went, or the selected tab's
    // commands may have changed: what its menus enable is out of date.
    void selectedWindowStateChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    int indexOf(const ViewerDocumentWindow *window) const;
    ViewerDocumentWindow *windowAt(int index) const;
    void syncChrome();
    void forwardDrop(QDropEvent *event);
    void closeTabAt(int index);
    void updateCloseButtons();

    bool m_allowsTabbing;
    bool m_closing = false;
    QWidget *m_tabRow = nullptr;
    QTimer *m_frameSettled = nullptr; // the user's resizing came to rest
    QTabBar *m_tabBar = nullptr;
    QToolButton *m_newTabButton = nullptr;
    QStackedWidget *m_stack = nullptr;
    int m_pressedTab = -1;
    QMenuBar *m_menuBar = nullptr;
    // The window's own new-tab and close keys; the menu bar's items take
    // them over.
    QList<QAction *> m_ownTabActions;
};

} // namespace tandro
