#include "tandro/Windows/DocumentFileDropView.h"

#include "TandroKit/Loading/FileType.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace tandro {

DocumentFileDropView::DocumentFileDropView(QWidget *window) : QObject(window), m_window(window)
{
    // The window itself takes a drop where no widget inside it would; the
    // filter sees the drag first wherever it lands, so the page never
    // navigates to a dropped file.
    window->setAcceptDrops(true);
    qApp->installEventFilter(this);
}

DocumentFileDropView *DocumentFileDropView::install(QWidget *window)
{
    return window ? new DocumentFileDropView(window) : nullptr;
}

QStringList DocumentFileDropView::droppedPaths(const QMimeData *mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl &url : mime->urls()) {
        if (!url.isLocalFile())
            continue;
        // By name alone: the drag passes over the window many times a second
        // and the path may be on a mount that does not answer. The opener
        // looks each one up off the main thread (a folder is skipped).
        const QFileInfo info(url.toLocalFile());
        if (FileType::isSupported(info.fileName()))
            paths.append(info.absoluteFilePath());
    }
    return paths;
}

bool DocumentFileDropView::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!m_window || !widget || (widget != m_window && !m_window->isAncestorOf(widget)))
        return false;
    return handle(static_cast<QDropEvent *>(event));
}

bool DocumentFileDropView::handle(QDropEvent *event)
{
    const QStringList paths = droppedPaths(event->mimeData());
    if (paths.isEmpty())
        return false;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (event->type() == QEvent::Drop)
        emit filesDropped(paths);
    return true;
}

} // namespace tandro
