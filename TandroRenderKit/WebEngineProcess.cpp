#include "TandroRenderKit/WebEngineProcess.h"

#include "TandroRenderKit/DrawingBackend.h"
#include "TandroRenderKit/RenderScheme.h"

#include <QCoreApplication>

#include <unistd.h>

namespace tandro {

void prepareWebEngineProcess()
{
    registerRenderScheme();
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    applyDrawingBackend();
    // Views of the viewer page load it from one site (see
    // RenderSchemeHandler::sharedGrant): one renderer process serves them all.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--process-per-site")) {
        flags += flags.isEmpty() ? "--process-per-site" : " --process-per-site";
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

} // namespace tandro
