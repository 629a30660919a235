#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QDropEvent;
class QMimeData;

namespace tandro {

// Files dropped anywhere on a window (its document, sidebar or toolbar) are
// reported (`filesDropped`) instead of reaching the widget under the pointer: existing
// local files of a kind the viewer shows; folders and other files are left
// out. Drags that carry none are left to the widgets (text into a search
// field, for instance). Main thread only.
class DocumentFileDropView final : public QObject {
    Q_OBJECT

public:
    // Lays the drop layer over the window; it lives as long as the window.
    static DocumentFileDropView *install(QWidget *window);

    // The files a drag carries that the viewer opens, in its order.
    static QStringList droppedPaths(const QMimeData *mime);

    // Takes a drag entering, moving over or let go on the window (or on
    // chrome that stands for it); false when it carries nothing to open.
    bool handle(QDropEvent *event);

signals:
    // Files to open were let go on the window, in the drag's order.
    void filesDropped(const QStringList &paths);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit DocumentFileDropView(QWidget *window);

    QPointer<QWidget> m_window;
};

} // namespace tandro
