#pragma once

#include "tandro/Document/DocumentSurfaceStack.h"

#include <QWidget>

namespace tandro {

class PresentationIntent;

// What the content view asks of its owner: where a folder listing comes from
// (the window wires the sidebar's listing view here).
class ViewerContentViewHost {
public:
    virtual ~ViewerContentViewHost() = default;
    // Given the folder and the window's content (whose file the listing
    // keeps and whose revisions reload its details), a new view for the
    // document area, which takes ownership.
    virtual QWidget *makeFolderListing(const QString &folder, const ViewerContentState &document) = 0;
};

// A window's document area: its document's surfaces, or the listing of a
// folder while the window presents one. The surfaces stay alive (hidden,
// ignoring updates) while a folder is listed. Main thread only.
class ViewerContentView final : public QWidget {
    Q_OBJECT

public:
    // `host` (none: a listed folder shows only where its listing would be)
    // outlives the view.
    ViewerContentView(DocumentSurfaceStack::Inputs inputs, PresentationIntent &presentationIntent,
                      ViewerContentViewHost *host = nullptr, QWidget *parent = nullptr);

    DocumentSurfaceStack &surfaceStack() const { return *m_stack; }
    // The folder listing on screen, if any.
    QWidget *folderListing() const { return m_listing; }

protected:
    bool event(QEvent *event) override;

private:
    void presentTarget();
    void applyCanvas();

    PresentationIntent &m_intent;
    ViewerContentViewHost *m_host;
    DocumentSurfaceStack *m_stack;
    QWidget *m_listing = nullptr; // a child, deleted here when it gives way
    QString m_listedFolder;
};

} // namespace tandro
