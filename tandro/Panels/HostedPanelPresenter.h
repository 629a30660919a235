#pragma once

#include "tandro/Panels/HostedPanel.h"
#include "tandro/Panels/HostedPanelWindowController.h"
#include "tandro/Viewer/CommandTable.h"

#include <QObject>
#include <QPointer>

#include <map>
#include <memory>

namespace tandro {

class BookmarkManagerHost;
class BookmarkManagerModel;
class BookmarkStore;
class CodeFontPreference;
class CsvNumberFormatPreference;
class UserDefaults;
class ViewerWindowManager;

// Makes the keyboard-shortcuts panel's view, whose sections come from the
// main menu as it was built (the main menu's coordinator).
class KeyboardShortcutsSource {
public:
    virtual ~KeyboardShortcutsSource() = default;
    virtual QWidget *makeKeyboardShortcutsView() = 0;
};

// The application's commands, whose keys work in a panel as in a tab
// window: Ctrl+Q quits, a panel's own key closes it.
class HostedPanelCommandHost {
public:
    virtual ~HostedPanelCommandHost() = default;
    virtual bool offers(Command command) const = 0;
    virtual void performFromPanel(Command command) = 0;
};

// Makes each panel's window the first time it is asked for, keeps it for the
// life of the process, and toggles it: the panel the user works in closes,
// any other is shown and brought to the front. Settings changes reach every
// open window through the window manager's display broadcaster, and nothing
// once the manager is gone. Main thread only.
class HostedPanelPresenter final : public QObject {
    Q_OBJECT

public:
    // `bookmarkHost` opens what the bookmark manager is asked to open;
    // `commands` (none: a panel has only its closing keys) carries out the
    // application's commands whose keys are pressed in a panel.
    HostedPanelPresenter(UserDefaults &defaults, CodeFontPreference &codeFont, CsvNumberFormatPreference &numberFormat,
                         BookmarkStore &bookmarks, BookmarkManagerHost *bookmarkHost,
                         ViewerWindowManager *windowManager, HostedPanelCommandHost *commands = nullptr,
                         QObject *parent = nullptr);
    ~HostedPanelPresenter() override;

    // Set once the main menu exists; until then the keyboard-shortcuts panel
    // cannot be made.
    void setKeyboardShortcutsSource(KeyboardShortcutsSource *source) { m_shortcutsSource = source; }

    // False when the panel cannot be made yet (nothing happens).
    bool toggle(HostedPanel panel);

    // The panel's window controller once made, else none.
    HostedPanelWindowController *controller(HostedPanel panel) const;

private:
    QWidget *makeView(HostedPanel panel);
    void addApplicationKeys(HostedPanelWindowController &controller);

    UserDefaults &m_defaults;
    CodeFontPreference &m_codeFont;
    CsvNumberFormatPreference &m_numberFormat;
    BookmarkStore &m_bookmarks;
    BookmarkManagerHost *m_bookmarkHost;
    HostedPanelCommandHost *m_commands;
    std::unique_ptr<BookmarkManagerModel> m_bookmarkModel;
    QPointer<ViewerWindowManager> m_windowManager;
    KeyboardShortcutsSource *m_shortcutsSource = nullptr;
    std::map<HostedPanel, std::unique_ptr<HostedPanelWindowController>> m_controllers;
};

} // namespace tandro
