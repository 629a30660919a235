#include "tandro/App/FirstWindowReport.h"

#include "TandroRenderKit/WebLayer/ViewerWebPage.h"
#include "TandroRenderKit/WebLayer/WebViewProxy.h"
#include "tandro/Document/DocumentCommandController.h"
#include "tandro/Document/DocumentSurfaces.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerWindowController.h"

#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace tandro {

void FirstWindowReport::watch(ViewerWindowController *controller, std::function<void()> report)
{
    // A short poll: only measurements ask for this, and it stops at the report.
    auto *poll = new QTimer(controller);
    poll->setInterval(4);
    auto askedPage = std::make_shared<bool>(false);
    QObject::connect(poll, &QTimer::timeout, controller, [controller, poll, askedPage, report] {
        QWidget *top = controller->documentWindow()->window();
        const bool shown = top->isVisible() && top->windowHandle() && top->windowHandle()->isExposed();
        DocumentArea &area = controller->documentArea();
        if (*askedPage || !shown || !controller->sidebar().model().hasLoadedEntries() ||
            area.store().contentState().contentRevision() == 0)
            return;
        auto *page = qobject_cast<ViewerWebPage *>(area.documentCommands().surfaces().web().webView()->page());
        if (!page)
            return;
        *askedPage = true;
        poll->stop();
        // Drawn: two animation frames after the content arrived.
        QPointer<QTimer> alive(poll);
        page->callScript("await new Promise(function (r) { requestAnimationFrame(function () { "
                         "requestAnimationFrame(r); }); }); return 1;",
                         [alive, report](const ScriptCallResult &) {
                             if (!alive)
                                 return;
                             alive->deleteLater();
                             report();
                         });
    });
    poll->start();
}

} // namespace tandro
