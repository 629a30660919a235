#pragma once

#include <functional>

namespace tandro {

class ViewerWindowController;

// Tells once when a viewer window is on screen with its page drawn and its
// sidebar listed: what a measurement of the start-up waits for, and the
// windows behind a restored session's front one.
namespace FirstWindowReport {
void watch(ViewerWindowController *controller, std::function<void()> report);
// The line the application writes to standard error when asked to
// (TANDRO_REPORT_FIRST_WINDOW set).
inline constexpr const char *line = "tandro: first window shown";
// The line for each viewer window opened after the launch.
inline constexpr const char *laterLine = "tandro: window shown";
} // namespace FirstWindowReport

} // namespace tandro
