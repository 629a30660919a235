#include "tandro/Panels/HostedPanelPresenter.h"

#include "TandroKit/Foundation/Strings.h"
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
                                           CsvNumberFormatPreference &numberFormat, ViewerWindowManager *windowManager,
                                           QObject *parent)
    : QObject(parent), m_defaults(defaults), m_codeFont(codeFont), m_numberFormat(numberFormat),
      m_windowManager(windowManager)
{}

HostedPanelPresenter::~HostedPanelPresenter() = default;

bool HostedPanelPresenter::toggle(HostedPanel panel)
{
    auto found = m_controllers.find(panel);
    if (found == m_controllers.end()) {
        QWidget *view = makeView(panel);
        if (!view)
            return false;
        const HostedPanelWindowSpec spec = windowSpec(panel);
        found = m_controllers
                    .emplace(panel, std::make_unique<HostedPanelWindowController>(
                                        view, localized(spec.titleKey), spec.resizable, spec.placement,
                                        spec.contentSize, spec.minimumSize, m_defaults))
                    .first;
    }
    HostedPanelWindowController &controller = *found->second;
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
    case HostedPanel::bookmarks:
    case HostedPanel::keyboardShortcuts:
        // Their views come with the bookmark manager and the main menu.
        return nullptr;
    }
    return nullptr;
}

} // namespace tandro
