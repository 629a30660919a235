/*
 * Holds the fixed recipe for each panel's window, which the presenter reads when it first makes
 * that panel.
 */
#include "tandro/Panels/HostedPanel.h"

#include "TandroKit/Foundation/SettingKeys.h"

namespace tandro {

HostedPanelWindowSpec windowSpec(HostedPanel panel)
{
    switch (panel) {
    case HostedPanel::about:
        return {"about.windowTitle", false, QSize(480, 340), QSize(360, 260), {}};
    case HostedPanel::settings:
        // No content size is given, so the window controller falls back to the window's size hint,
        // which follows the settings view's own layout.
        return {"settings.windowTitle", false, std::nullopt, std::nullopt, {SettingKeys::settingsWindowFrame.key()}};
    case HostedPanel::bookmarks:
        return {"bookmarks.manager.windowTitle",
                true,
                QSize(520, 420),
                QSize(400, 300),
                {SettingKeys::bookmarkManagerWindowFrame.key()}};
    case HostedPanel::featureOverview:
        return {"featureOverview.windowTitle", true, QSize(480, 420), QSize(400, 320), {}};
    case HostedPanel::keyboardShortcuts:
        return {"keyboardShortcuts.windowTitle", true, QSize(480, 520), QSize(400, 320), {}};
    case HostedPanel::aiIntegration:
        return {"aiIntegration.windowTitle", true, QSize(520, 560), QSize(440, 320), {}};
    case HostedPanel::ossLicenses:
        return {"ossLicenses.windowTitle", true, QSize(560, 560), QSize(420, 320), {}};
    }
    // Reached only with a value outside the enumeration; the switch has no default, so compilers
    // can warn about a panel left without a case.
    return {"", false, std::nullopt, std::nullopt, {}};
}

} // namespace tandro
