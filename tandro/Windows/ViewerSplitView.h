#pragma once

#include <QWidget>

class QSplitter;
class QTimer;

namespace tandro {

class FileListModel;

// Reads and sets whether a window's sidebar is collapsed without knowing the
// split view.
class SidebarCollapsible {
public:
    virtual ~SidebarCollapsible() = default;
    virtual void setSidebarCollapsed(bool collapsed) = 0;
    virtual bool isSidebarCollapsed() const = 0;
    // The state the window has, or is to start with before it first showed.
    virtual bool resolvedSidebarCollapsed() const = 0;
};

// The sidebar beside the document. The sidebar starts at its default width;
// its initial collapsed state is applied once, when the view first shows.
// Only the user's toggle is reported (`userToggledSidebar`, which records the
// state new windows start from); setting the state from code tells nobody.
class ViewerSplitView final : public QWidget, public SidebarCollapsible {
    Q_OBJECT

public:
    static constexpr int defaultSidebarWidth = 220;

    ViewerSplitView(QWidget *sidebar, QWidget *content, bool allowsSidebar, bool initialCollapsed,
                    QWidget *parent = nullptr);

    void setSidebarCollapsed(bool collapsed) override;
    bool isSidebarCollapsed() const override;
    bool resolvedSidebarCollapsed() const override;

    // The user's toggle (toolbar, menu, keyboard).
    void toggleSidebar();
    int sidebarWidth() const;
    // The width the sidebar opens with (kept within its limits).
    void setSidebarWidth(int width);

    // The narrowest the user can drag the sidebar.
    static constexpr int minimumSidebarWidth = 200;
    static constexpr int maximumSidebarWidth = 480;
    // The document's width below which the sidebar gives way, down to its
    // minimum, before the document narrows further.
    static constexpr int documentComfortWidth = 480;
    // In a window too narrow for both, the sidebar goes below its minimum,
    // down to this, so that the document keeps `documentMinimumWidth`: room
    // for a heading's word on one line.
    static constexpr int narrowestSidebarWidth = 180;
    static constexpr int documentMinimumWidth = 216;
    // The sidebar's width in a split `total` wide, for the chosen width.
    static int fittedSidebarWidth(int total, int handle, int chosen);
    // The sidebar's least width in a split `total` wide.
    static int sidebarFloor(int total, int handle);

    // Revealing the sidebar takes the keyboard into this list; hiding it
    // drops a focus request still pending.
    void focusListWhenRevealed(FileListModel &model);

signals:
    void userToggledSidebar(bool collapsed);
    // A toggle showed the sidebar (told on the next turn, once it is laid
    // out) or hid it.
    void sidebarRevealed();
    void sidebarHidden();
    // The user dragged the divider; told once the drag came to rest.
    void sidebarWidthSettled(int width);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void performToggle();
    void applyCollapsed(bool collapsed);
    void fitSidebar();

    QSplitter *m_splitter = nullptr;
    QWidget *m_sidebar = nullptr;
    bool m_allowsSidebar;
    bool m_initialCollapsed;
    bool m_didForceInitialCollapse = false;
    int m_lastWidth = defaultSidebarWidth;
    QTimer *m_widthSettled = nullptr;
};

} // namespace tandro
