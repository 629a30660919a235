#pragma once

#include "TandroKit/Page/ViewerDiffBridge.h"
#include "tandro/Git/GitComparisonTarget.h"
#include "tandro/Viewer/CommandTable.h"
#include "tandro/Viewer/NavigationHistory.h"
#include "tandro/Windows/ViewerSplitView.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QToolBar;
class QWidget;

namespace tandro {

// What a viewer window's toolbar reads and asks of its window: the state
// and the effect of the document commands behind its controls, and the
// history behind its back and forward menus. The toolbar observes nothing
// itself: the window refreshes it whenever its state may have changed.
class ViewerToolbarHost : public CommandPerforming {
public:
    virtual const NavigationHistory &navigationHistory() const = 0;
    virtual void navigateHistory(int steps) = 0;
};

// The toolbar of a viewer window (and of a blank tab, which has no host:
// its items exist but stay disabled). Items are made once from a fixed
// layout and afterwards only brought up to date by their state appliers.
class ViewerToolbarController final : public QObject {
    Q_OBJECT

public:
    // Item identifiers, also the object names of the items' controls.
    static const QString backItem;
    static const QString forwardItem;
    static const QString lineNumbersItem;
    static const QString modeToggleItem;
    static const QString diffItem;
    static const QString diffLayoutItem;
    static const QString bookmarkItem;
    static const QString sidebarItem;

    // Builds the toolbar; `window` is where it is shown (the caller places
    // toolbar()). Without a sidebar the sidebar item is left out.
    ViewerToolbarController(QWidget *window, ViewerToolbarHost *host, bool hasSidebar);
    ~ViewerToolbarController() override;

    // Whose sidebar the sidebar item shows as shown or hidden (hidden while
    // there is none); it lives as long as the window.
    void setSidebar(const SidebarCollapsible *sidebar) { m_sidebar = sidebar; }

    QToolBar *toolbar() const { return m_toolbar; }
    // The identifiers of the toolbar's items in order ("" for spacing).
    QStringList itemIdentifiers() const;
    // The control of an item; none for an unknown identifier.
    QWidget *control(const QString &identifier) const;

    // Brings every item up to date with the host.
    void refreshToolbarState();
    // The window is going: nothing reaches the host, nor the sidebar, any more.
    void detachHost()
    {
        m_host = nullptr;
        m_sidebar = nullptr;
    }

signals:
    // The sidebar item was clicked: the window shows or hides its sidebar.
    void sidebarToggleRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The states of the commands behind the controls, from one look at the
    // window's state.
    using States = QHash<Command, CommandState>;
    struct Item {
        QString identifier;
        QString labelKey;
        QWidget *control = nullptr;
        void (ViewerToolbarController::*applyState)(Item &, const States &) = nullptr;
    };

    // The item's name, and its tool tip with the key of `command`.
    void addItem(const QString &identifier, const QString &labelKey, std::optional<Command> command, QWidget *control,
                 void (ViewerToolbarController::*applyState)(Item &, const States &));
    // The item's name and tool tip come from `addItem`.
    QWidget *makeToggle(const QString &symbol, Command command);
    QWidget *makeHistoryButton(const QString &symbol, int offset);
    QWidget *makeModeSegments();
    QWidget *makeSidebarButton();
    void repaintIcons();

    void applyHistoryState(Item &item, const States &states);
    void applyModeState(Item &item, const States &states);
    void applyDiffState(Item &item, const States &states);
    void applyDiffLayoutState(Item &item, const States &states);
    void applyLineNumbersState(Item &item, const States &states);
    void applyBookmarkState(Item &item, const States &states);

    QPointer<QWidget> m_window;
    ViewerToolbarHost *m_host;
    bool m_hasSidebar;
    QToolBar *m_toolbar = nullptr;
    QList<Item> m_items;
    QStringList m_order;
    const SidebarCollapsible *m_sidebar = nullptr;
};

// Toolbar glyphs drawn in the palette's text colour, so they follow light
// and dark themes and need no icon theme. One image per symbol and colour
// for the whole process.
namespace ToolbarSymbols {
QIcon icon(const QString &symbol, const QWidget &onWidget);
} // namespace ToolbarSymbols

} // namespace tandro
