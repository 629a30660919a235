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
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

} // namespace tandro
