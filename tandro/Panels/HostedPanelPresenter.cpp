/*
 * Makes, keeps and toggles the auxiliary windows. A toggle looks the panel up in the map; on a
 * miss it builds the view, wraps it in a window controller made from the panel's spec and adds the
 * application's shortcut keys. Later toggles reuse that controller, so a view and its signal
 * connections are made once per panel. Changes made in the settings and bookmark views travel back
 * through lambdas here to the window manager's display object.
 */
#include "tandro/Panels/HostedPanelPresenter.h"

#include "TandroKit/Foundation/Strings.h"
#include "TandroKit/Loading/FileReading.h"
#include "tandro/Bookmarks/BookmarkManagerModel.h"
#include "tandro/Bookmarks/BookmarkManagerView.h"
#include "tandro/Document/GlobalDisplayBroadcaster.h"
#include "tandro/Panels/AIIntegrationView.h"
#include "tandro/Panels/AboutView.h"
#include "tandro/Panels/FeatureOverviewView.h"
#include "tandro/Panels/MonospaceFontCatalog.h"
#include "tandro/Panels/OSSLicensesView.h"
#include "tandro/Panels/SettingsView.h"
#include "tandro/Windows/ViewerWindowManager.h"

namespace tandro {

HostedPanelPresenter::HostedPanelPresenter(UserDefaults &defaults, CodeFontPreference &codeFont,
                                           CsvNumberFormatPreference &numberFormat, BookmarkStore &bookmarks,
                                           BookmarkManagerHost *bookmarkHost, ViewerWindowManager *windowManager,
                                           HostedPanelCommandHost *commands, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_codeFont(codeFont), m_numberFormat(numberFormat), m_bookmarks(bookmarks),
      m_bookmarkHost(bookmarkHost), m_commands(commands), m_windowManager(windowManager)
{}

HostedPanelPresenter::~HostedPanelPresenter()
{
    // The windows and their views go before the model the manager's view shows.
    m_controllers.clear();
}

bool HostedPanelPresenter::toggle(HostedPanel panel)
{
    auto found = m_controllers.find(panel);
    if (found == m_controllers.end()) {
        // The view is made before anything enters the map, so a panel that cannot be made leaves
        // no trace and a later toggle tries again.
        QWidget *view = makeView(panel);
        if (!view)
            return false;
        const HostedPanelWindowSpec spec = windowSpec(panel);
        found = m_controllers
                    .emplace(panel, std::make_unique<HostedPanelWindowController>(
                                        view, localized(spec.titleKey), spec.resizable, spec.placement,
                                        spec.contentSize, spec.minimumSize, m_defaults))
                    .first;
        addApplicationKeys(*found->second);
    }
    HostedPanelWindowController &controller = *found->second;
    // A panel that is visible but behind another window is not frontmost, so it is brought forward
    // rather than closed. Closing leaves the map entry in place.
    if (controller.isFrontmost())
        controller.close();
    else
        controller.showAndActivate();
    return true;
}

HostedPanelWindowController *HostedPanelPresenter::controller(HostedPanel panel) const
{
    const auto found = m_controllers.find(panel);
    return found == m_controllers.end() ? nullptr : found->second.get();
}

void HostedPanelPresenter::addApplicationKeys(HostedPanelWindowController &controller)
{
    if (!m_commands)
        return;
    // Runs once per controller, so whether the host offers a command is asked when the panel is
    // made, not at each key press.
    for (const CommandRow &row : CommandTable::rows()) {
        if (row.scope != CommandScope::application || row.keys.isEmpty() || !m_commands->offers(row.command))
            continue;
        // The action keeps the raw host pointer and a copy of the command, not the row; the host
        // must therefore outlive the panel windows.
        controller.addKey(row.keys,
                          [commands = m_commands, command = row.command] { commands->performFromPanel(command); });
    }
}

// The view is returned without a parent; the controller's layout adopts it into the window. Null
// means the panel cannot be made now.
QWidget *HostedPanelPresenter::makeView(HostedPanel panel)
{
    switch (panel) {
    case HostedPanel::about:
        return new AboutView;
    case HostedPanel::featureOverview:
        return new FeatureOverviewView;
    case HostedPanel::aiIntegration:
        return new AIIntegrationView;
    case HostedPanel::ossLicenses:
        return new OSSLicensesView;
    case HostedPanel::settings: {
        auto *view = new SettingsView(m_codeFont, m_numberFormat, MonospaceFontCatalog::systemMonospaceFamilyNames());
        // The manager is held by a QPointer, which turns null when it is destroyed, so it is
        // checked at each change and not just once here.
        connect(view, &SettingsView::codeFontChanged, this, [this] {
            if (m_windowManager)
                m_windowManager->display().applyCodeFontToAllWindows();
        });
        connect(view, &SettingsView::numberFormatChanged, this, [this] {
            if (m_windowManager)
                m_windowManager->display().applyCsvNumberFormatToAllWindows();
        });
        return view;
    }
    case HostedPanel::bookmarks: {
        // The view takes the model by reference, so the model lives in a member that outlasts the
        // view; the destructor keeps the same order.
        m_bookmarkModel = std::make_unique<BookmarkManagerModel>(m_bookmarks, m_bookmarkHost,
                                                                 std::make_shared<const DefaultFileReader>());
        m_bookmarkModel->reload();
        // Toolbars' bookmark state and the jump kinds follow the manager's edits.
        connect(m_bookmarkModel.get(), &BookmarkManagerModel::bookmarksChanged, this, [this] {
            if (m_windowManager)
                m_windowManager->display().refreshAllWindows();
        });
        return new BookmarkManagerView(*m_bookmarkModel);
    }
    case HostedPanel::keyboardShortcuts:
        // The sections are read once, here: the panel does not follow changes.
        return m_shortcutsSource ? m_shortcutsSource->makeKeyboardShortcutsView() : nullptr;
    }
    return nullptr;
}

} // namespace tandro
