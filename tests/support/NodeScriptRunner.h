#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace tandro::test {

// Evaluates page scripts with node against a recording stand-in of the page's
// global API: each call becomes {"fn": name, "args": [...]}. Scripts queued
// for start-up (window.tandroViewerStartup) are reported the same way. A
// script that throws yields {"error": message}. Nothing when node is missing.
std::optional<QJsonArray> recordPageCalls(const QStringList &scripts, bool pageReady = true);

} // namespace tandro::test
