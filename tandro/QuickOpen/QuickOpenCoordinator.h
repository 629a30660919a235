#pragma once

#include "tandro/QuickOpen/QuickOpenPanelController.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace tandro {

class BlankTabWindowController;
class BookmarkStore;
class GitFileIndexing;
class RecentDocumentsStore;
class SidebarDisplayDefaultsProviding;
class ViewerWindowController;

// What quick open asks of the application: the window the user is in, and
// the document opener for a choice made without a viewer window.
class QuickOpenHost {
public:
    virtual ~QuickOpenHost() = default;
    // The main window's controller when it is a viewer window; none else.
    virtual ViewerWindowController *activeViewerWindow() = 0;
    // The main window's controller when it is a blank tab; none else.
    virtual BlankTabWindowController *activeBlankTab() = 0;
    // An open from the interface: the document takes the keyboard, a window
    // already showing the file is not preferred.
    virtual void openWithoutViewer(const QString &path) = 0;
};

// Quick open for the whole application: builds each showing's environment
// from the window the user is in (its file, or the folder a blank tab's
// sidebar lists; its hidden-files switch), warms the git index for it, and
// opens the choice in that viewer window itself, or through the host's
// opener from a blank tab. Main thread; lives as long as the application.
class QuickOpenCoordinator final : public QObject, public QuickOpenPanelHost {
    Q_OBJECT

public:
    struct Dependencies {
        std::shared_ptr<GitFileIndexing> gitIndex;             // none: no repository is ever found
        const RecentDocumentsStore *recentDocuments = nullptr; // none: no recent documents offered
        BookmarkStore *bookmarks = nullptr;                    // none: no bookmarks offered
        // The stored sidebar settings, for the hidden-files switch without
        // a sidebar; none: hidden files stay out.
        const SidebarDisplayDefaultsProviding *displayDefaults = nullptr;
    };

    QuickOpenCoordinator(QuickOpenHost &host, Dependencies dependencies, QObject *parent = nullptr);
    ~QuickOpenCoordinator() override;

    // The Quick Open command (the menu item and its shortcut): shows the
    // panel over the window the user is in, or closes it when shown.
    void toggle();
    QuickOpenPanelController &panelController() { return *m_panelController; }

    std::unique_ptr<QuickOpenEnvironment> makeQuickOpenEnvironment() override;
    void openQuickOpenChoice(const QString &path) override;

private:
    QuickOpenHost &m_host;
    Dependencies m_deps;
    std::unique_ptr<QuickOpenPanelController> m_panelController;
};

} // namespace tandro
