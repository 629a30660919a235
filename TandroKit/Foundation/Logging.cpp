/*
 * Defines the logging categories and a separate stream of render diagnostics that goes straight to
 * stderr, past Qt's message handler and its filter rules.
 */
#include "TandroKit/Foundation/Logging.h"

#include <QtGlobal>

#include <cstdio>

namespace tandro {

Q_LOGGING_CATEGORY(lcViewerScript, "com.quorvi.tandro.viewer-script")
Q_LOGGING_CATEGORY(lcRender, "com.quorvi.tandro.render")
Q_LOGGING_CATEGORY(lcLoading, "com.quorvi.tandro.loading")
Q_LOGGING_CATEGORY(lcDefaults, "com.quorvi.tandro.defaults")
Q_LOGGING_CATEGORY(lcStrings, "com.quorvi.tandro.strings")
Q_LOGGING_CATEGORY(lcGit, "com.quorvi.tandro.git")
Q_LOGGING_CATEGORY(lcWatching, "com.quorvi.tandro.watching")
Q_LOGGING_CATEGORY(lcApp, "com.quorvi.tandro.app")
Q_LOGGING_CATEGORY(lcRecentFiles, "com.quorvi.tandro.recent-files")
Q_LOGGING_CATEGORY(lcCLIRequests, "com.quorvi.tandro.cli-requests")

bool renderDiagnosticsEnabled()
{
    // The static keeps the first answer, so changing the variable while the process runs has no
    // effect.
    static const bool enabled = qgetenv("TANDRO_RENDER_DIAGNOSTICS") == "1";
    return enabled;
}

void renderDiagnostic(const QString &line)
{
    if (!renderDiagnosticsEnabled())
        return;
    std::fprintf(stderr, "[tandro-render] %s\n", line.toUtf8().constData());
    // Pushes the line out at once, so it is not left in a buffer if the process ends abruptly.
    std::fflush(stderr);
}

} // namespace tandro
