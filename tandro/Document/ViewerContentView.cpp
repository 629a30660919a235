#include "tandro/Document/ViewerContentView.h"

#include "TandroKit/Files/FileNameDisplay.h"
#include "TandroKit/Foundation/Strings.h"
#include "tandro/Document/StatusViews.h"
#include "tandro/Viewer/PresentationIntent.h"
#include "tandro/Viewer/ViewerStore.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>

#include <utility>

namespace tandro {

ViewerContentView::ViewerContentView(DocumentSurfaceStack::Inputs inputs, PresentationIntent &presentationIntent,
                                     ViewerContentViewHost *host, QWidget *parent)
    : QWidget(parent), m_intent(presentationIntent), m_host(host), m_stack(new DocumentSurfaceStack(std::move(inputs)))
{
    setAutoFillBackground(true);
    applyCanvas();
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_stack, 0, 0);
    connect(&m_intent, &PresentationIntent::targetChanged, this, &ViewerContentView::presentTarget);
    presentTarget();
}

// The canvas follows the application's palette: pinned here, it would keep
// the colour of the appearance the window was made in.
void ViewerContentView::applyCanvas()
{
    const QColor colour = ViewerTheme::canvas(QApplication::palette(this));
    if (palette().isBrushSet(QPalette::Active, QPalette::Window) && palette().color(QPalette::Window) == colour)
        return; // also ends the palette change that setting it causes
    QPalette canvas = palette();
    canvas.setColor(QPalette::Window, colour);
    setPalette(canvas);
}

bool ViewerContentView::event(QEvent *event)
{
    // Only top-level widgets hear of a new application palette; inside a
    // window the new palette arrives as a change of this view's own.
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        applyCanvas();
    return QWidget::event(event);
}

void ViewerContentView::presentTarget()
{
    const PreviewTarget target = m_intent.target();
    // The stack stays, so its surfaces keep their state; hidden, it takes no
    // clicks and is out of the accessibility tree.
    m_stack->setDocumentVisible(!target.isFolder());
    m_stack->setVisible(!target.isFolder());
    if (!target.isFolder()) {
        delete std::exchange(m_listing, nullptr);
        m_listedFolder.clear();
        return;
    }
    if (m_listing && m_listedFolder == target.folderPath())
        return;
    delete std::exchange(m_listing, nullptr);
    m_listedFolder = target.folderPath();
    QWidget *listing = nullptr;
    if (m_host) {
        listing = m_host->makeFolderListing(m_listedFolder, m_stack->store().contentState());
    } else {
        // Without a window to list it: say what would be here.
        auto *label = new QLabel(localized("document.folderListing.placeholder")
                                     .arg(displayedFileName(QDir::toNativeSeparators(m_listedFolder))));
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        listing = label;
    }
    m_listing = listing;
    static_cast<QGridLayout *>(layout())->addWidget(listing, 0, 0);
    listing->show();
}

} // namespace tandro
