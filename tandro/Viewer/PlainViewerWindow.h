#pragma once

#include "TandroRenderKit/ViewerRenderer.h"
#include "TandroRenderKit/ViewerRendererDelegate.h"
#include "tandro/Viewer/ViewerStore.h"

#include <QWidget>

namespace tandro {

class UserDefaults;

// A small window that shows one file through the store and the renderer:
// edits on disk re-render in place, a move is followed, a deletion closes it,
// scrolling to the end of a long text loads more lines. It stands in until
// the full viewer windows exist.
class PlainViewerWindow final : public QWidget, public ViewerRendererDelegate {
    Q_OBJECT

public:
    PlainViewerWindow(const QString &path, UserDefaults &defaults, QWidget *parent = nullptr);
    ~PlainViewerWindow() override;

    ViewerStore &store() { return m_store; }

    void rendererDidRequestMoreLines(ViewerRenderer &,
                                     std::function<void(const std::optional<LoadMoreLinesResult> &)> reply) override;
    void rendererDidRequestReload(ViewerRenderer &) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void pushContent();
    void updateTitle();

    ViewerStore m_store;
    ViewerRenderer m_renderer;
    bool m_pushScheduled = false;
};

} // namespace tandro
