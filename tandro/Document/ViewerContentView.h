#pragma once

#include "tandro/Document/DocumentSurfaceStack.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace tandro {

class PresentationIntent;

// Where a folder listing comes from: the window wires the sidebar's listing
// view here. Given the folder and the window's content (whose file the
// listing keeps and whose revisions reload its details), it answers a new
// view for the document area, which takes ownership.
using FolderListingSlot = std::function<QWidget *(const QString &folder, const ViewerContentState &document)>;

// A window's document area: its document's surfaces, or the listing of a
// folder while the window presents one. The surfaces stay alive (hidden,
// ignoring updates) while a folder is listed. Main thread only.
class ViewerContentView final : public QWidget {
    Q_OBJECT

public:
    ViewerContentView(DocumentSurfaceStack::Inputs inputs, PresentationIntent &presentationIntent,
                      FolderListingSlot folderListing = {}, QWidget *parent = nullptr);

    DocumentSurfaceStack &surfaceStack() const { return *m_stack; }
    // The folder listing on screen, if any.
    QWidget *folderListing() const { return m_listing; }
    // Fills the slot; a folder listed now is listed again through it.
    void setFolderListingSlot(FolderListingSlot folderListing);

protected:
    bool event(QEvent *event) override;

private:
    void presentTarget();
    void applyCanvas();

    PresentationIntent &m_intent;
    FolderListingSlot m_folderListing;
    DocumentSurfaceStack *m_stack;
    QPointer<QWidget> m_listing;
    QString m_listedFolder;
};

} // namespace tandro
