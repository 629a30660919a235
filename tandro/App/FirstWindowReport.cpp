#include "tandro/App/FirstWindowReport.h"

#include "TandroRenderKit/WebLayer/ViewerWebPage.h"
#include "TandroRenderKit/WebLayer/WebViewProxy.h"
#include "tandro/Document/DocumentCommandController.h"
#include "tandro/Document/DocumentSurfaces.h"
#include "tandro/PDF/PDFSurfaceView.h"
#include "tandro/PDF/PDFViewProxy.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerWindowController.h"

#include <QPointer>
#include <QTimer>
#include <QWebEngineView>
#include <QWindow>

#include <algorithm>

namespace tandro {

void FirstWindowReport::watch(ViewerWindowController *controller, std::function<void()> report)
{
    // A short poll: only measurements ask for this, and it stops at the report.
    auto *poll = new QTimer(controller);
    poll->setInterval(4);
    QObject::connect(poll, &QTimer::timeout, controller, [controller, poll, report] {
        QWidget *top = controller->documentWindow()->window();
        const bool shown = top->isVisible() && top->windowHandle() && top->windowHandle()->isExposed();
        DocumentArea &area = controller->documentArea();
        const ViewerContentState &content = area.store().contentState();
        if (!shown || !controller->sidebar().model().hasLoadedEntries() || content.contentRevision() == 0)
            return;
        const DocumentSurfaces &surfaces = area.documentCommands().surfaces();
        // A PDF is drawn by the PDF view; the web view is not even made for it.
        if (content.fileType().kind() == FileType::Kind::pdf) {
            PDFSurfaceView *view = surfaces.pdf().pdfView();
            const bool drawn = view && (view->document() ? view->visiblePagesDrawn() : !view->message().isEmpty());
            if (!drawn)
                return;
            poll->stop();
            view->viewport()->repaint(); // the drawn pages on the screen now
            poll->deleteLater();
            report();
            return;
        }
        QWebEngineView *webView = surfaces.web().webView();
        auto *page = webView ? qobject_cast<ViewerWebPage *>(webView->page()) : nullptr;
        if (!page)
            return;
        poll->stop();
        // Drawn: two animation frames after the content arrived. The answer
        // may come after the window closed, the timer with it.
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

FirstWindowReport::StallWatch::StallWatch(QObject *parent) : QTimer(parent)
{
    constexpr int intervalMs = 5;
    setTimerType(Qt::PreciseTimer);
    setInterval(intervalMs);
    m_clock.start();
    connect(this, &QTimer::timeout, this, [this] {
        const qint64 now = m_clock.elapsed();
        // The first turn comes after the start's own work, which is not the
        // loop's.
        if (m_last >= 0)
            m_longest = std::max(m_longest, now - m_last - intervalMs);
        m_last = now;
    });
}

FirstWindowReport::StallWatch *FirstWindowReport::watchStalls(QObject *parent)
{
    auto *watch = new StallWatch(parent);
    watch->start();
    return watch;
}

} // namespace tandro
