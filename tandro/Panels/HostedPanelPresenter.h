#pragma once

#include "tandro/Panels/HostedPanel.h"
#include "tandro/Panels/HostedPanelWindowController.h"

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

// Makes each panel's window the first time it is asked for, keeps it for the
// life of the process, and toggles it: the panel the user works in closes,
// any other is shown and brought to the front. Settings changes reach every
// open window through the window manager's display broadcaster, and nothing
// once the manager is gone. Main thread only.
class HostedPanelPresenter final : public QObject {
    Q_OBJECT

public:
    // `bookmarkHost` opens what the bookmark manager is asked to open.
    HostedPanelPresenter(UserDefaults &defaults, CodeFontPreference &codeFont, CsvNumberFormatPreference &numberFormat,
                         BookmarkStore &bookmarks, BookmarkManagerHost *bookmarkHost,
                         ViewerWindowManager *windowManager, QObject *parent = nullptr);
    ~HostedPanelPresenter() override;

    // False when the panel has no view in this build yet (nothing happens).
    bool toggle(HostedPanel panel);

    // The panel's window controller once made, else none.
    HostedPanelWindowController *controller(HostedPanel panel) const;

private:
    QWidget *makeView(HostedPanel panel);

    UserDefaults &m_defaults;
    CodeFontPreference &m_codeFont;
    CsvNumberFormatPreference &m_numberFormat;
    BookmarkStore &m_bookmarks;
    BookmarkManagerHost *m_bookmarkHost;
    std::unique_ptr<BookmarkManagerModel> m_bookmarkModel;
    QPointer<ViewerWindowManager> m_windowManager;
    std::map<HostedPanel, std::unique_ptr<HostedPanelWindowController>> m_controllers;
};

} // namespace tandro
