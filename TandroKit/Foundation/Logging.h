#pragma once

#include <QLoggingCategory>
#include <QString>

namespace tandro {

// Categories reach the journal or stderr through Qt's message handler.
Q_DECLARE_LOGGING_CATEGORY(lcViewerScript) // com.quorvi.tandro.viewer-script
Q_DECLARE_LOGGING_CATEGORY(lcRender)       // com.quorvi.tandro.render
Q_DECLARE_LOGGING_CATEGORY(lcLoading)      // com.quorvi.tandro.loading
Q_DECLARE_LOGGING_CATEGORY(lcDefaults)     // com.quorvi.tandro.defaults
Q_DECLARE_LOGGING_CATEGORY(lcStrings)      // com.quorvi.tandro.strings
Q_DECLARE_LOGGING_CATEGORY(lcGit)          // com.quorvi.tandro.git
Q_DECLARE_LOGGING_CATEGORY(lcWatching)     // com.quorvi.tandro.watching
Q_DECLARE_LOGGING_CATEGORY(lcApp)          // com.quorvi.tandro.app
Q_DECLARE_LOGGING_CATEGORY(lcRecentFiles)  // com.quorvi.tandro.recent-files
Q_DECLARE_LOGGING_CATEGORY(lcCLIRequests)  // com.quorvi.tandro.cli-requests

// True when TANDRO_RENDER_DIAGNOSTICS is exactly "1"; read once per process.
bool renderDiagnosticsEnabled();

// Writes "[tandro-render] <line>" when diagnostics are on, nothing otherwise.
void renderDiagnostic(const QString &line);

} // namespace tandro
