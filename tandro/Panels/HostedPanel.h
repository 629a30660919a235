#pragma once

#include <QSize>
#include <QString>

#include <array>
#include <optional>

namespace tandro {

// The auxiliary windows of the application, each a view in a window of its
// own that lives as long as the process once it was first shown.
enum class HostedPanel { about, settings, bookmarks, featureOverview, keyboardShortcuts, aiIntegration, ossLicenses };

inline constexpr std::array<HostedPanel, 7> allHostedPanels{
    HostedPanel::about,           HostedPanel::settings,          HostedPanel::bookmarks,
    HostedPanel::featureOverview, HostedPanel::keyboardShortcuts, HostedPanel::aiIntegration,
    HostedPanel::ossLicenses};

// Where a panel window goes: under a saved frame of its name (restored at
// its first show, kept as it moves), or, without a name, centred whenever
// it is shown while hidden.
struct HostedPanelPlacement {
    std::optional<QString> frameName;
    friend bool operator==(const HostedPanelPlacement &, const HostedPanelPlacement &) = default;
};

// How each panel's window is made: title key, whether it resizes, its
// content size and minimum size (none: the view's own), its placement.
struct HostedPanelWindowSpec {
    const char *titleKey;
    bool resizable;
    std::optional<QSize> contentSize;
    std::optional<QSize> minimumSize;
    HostedPanelPlacement placement;
};

HostedPanelWindowSpec windowSpec(HostedPanel panel);

} // namespace tandro
