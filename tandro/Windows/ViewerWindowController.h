#pragma once

#include "tandro/Document/PlainViewerWindow.h"
#include "tandro/Windows/ViewerWindowManager.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QToolBar;

namespace tandro {

class ViewerDocumentWindow;
class ViewerSplitView;

// One viewer window: the document area beside the sidebar in a split view,
// under the toolbar. Owns its window; the manager owns the controller and
// deletes it once its window closed.
class ViewerWindowController final : public QObject, public ManagedViewerWindow {
    Q_OBJECT

public:
    struct Callbacks {
        // A reference or file opened in another tab or window of this one.
        std::function<void(const QString &path, OpenDisposition disposition, ViewerDocumentWindow *from)>
            openFileElsewhere;
        // The window now shows another file.
        std::function<void(ViewerWindowController *, const QString &from, const QString &to)> fileSwitched;
        // The user toggled the sidebar.
        std::function<void(bool collapsed)> sidebarToggled;
    };

    ViewerWindowController(const QString &path, ViewerWindowKind kind, bool sidebarCollapsed,
                           PlainViewerWindow::Services services, Callbacks callbacks);
    ~ViewerWindowController() override;

    Role windowRole() const override;
    ViewerDocumentWindow *documentWindow() const override;
    std::optional<QString> currentFilePath() const override;
    void switchFile(const QString &path) override;
    std::optional<bool> sidebarCollapsed() const override;
    void applyOptions(const CLIOpenOptions &options, bool forceSidebarVisible) override;

    PlainViewerWindow &documentArea() { return *m_document; }
    ViewerSplitView &splitView() { return *m_split; }
    QToolBar *toolbar() const { return m_toolbar; }
    // Brings the toolbar's enabled and checked states up to date.
    void refreshToolbar();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void makeToolbar();
    void retitle();

    ViewerWindowKind m_kind;
    Callbacks m_callbacks;
    std::unique_ptr<ViewerDocumentWindow> m_window;
    QPointer<PlainViewerWindow> m_document;
    ViewerSplitView *m_split = nullptr;
    QToolBar *m_toolbar = nullptr;
    QString m_shownPath;
    QAction *m_sidebarAction = nullptr;
    QAction *m_backAction = nullptr;
    QAction *m_forwardAction = nullptr;
    QAction *m_sourceAction = nullptr;
    QAction *m_diffAction = nullptr;
    QAction *m_diffLayoutAction = nullptr;
    QAction *m_lineNumbersAction = nullptr;
};

} // namespace tandro
