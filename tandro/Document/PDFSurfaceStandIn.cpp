/*
 * Renders a PDF's pages to images and stacks them in one scroll area. view() makes that scroll
 * area when it is first needed, and show() builds a complete new column of page labels off screen
 * before swapping it in for the old one. The scroll area and the column are held through QPointer,
 * so both read as null once Qt has destroyed them.
 */
#include "tandro/Document/PDFSurfaceStandIn.h"

#include "TandroPDFProbe/PDFDataProbe.h"

#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

#include <poppler-qt6.h>

namespace tandro {

namespace {
// Pages drawn at most; a stand-in, not a reader for long documents.
constexpr int kMaximumPages = 50;
constexpr double kDotsPerInch = 96.0;
} // namespace

PDFSurfaceStandIn::~PDFSurfaceStandIn() = default;

QWidget *PDFSurfaceStandIn::view()
{
    if (!m_view) {
        m_view = new QScrollArea;
        m_view->setWidgetResizable(true);
        m_view->setFrameShape(QFrame::NoFrame);
        m_view->setAlignment(Qt::AlignHCenter);
    }
    return m_view;
}

void PDFSurfaceStandIn::show(const std::optional<QByteArray> &data, qint64 revision)
{
    // The revision alone is not enough: if the column was destroyed with its scroll area, m_pages
    // is null and the same revision is drawn again.
    if (m_shownRevision == revision && m_pages)
        return;
    m_shownRevision = revision;
    auto *pages = new QWidget;
    auto *column = new QVBoxLayout(pages);
    column->setAlignment(Qt::AlignHCenter);
    column->setSpacing(12);
    // With no data, or with a document that fails to load or is locked, the column stays empty but
    // still replaces the old pages.
    if (data) {
        const std::unique_ptr<Poppler::Document> document = PDFDataProbe::makeDocument(*data);
        if (document && !document->isLocked()) {
            document->setRenderHint(Poppler::Document::Antialiasing);
            document->setRenderHint(Poppler::Document::TextAntialiasing);
            const qreal ratio = view()->devicePixelRatioF();
            for (int i = 0; i < std::min(document->numPages(), kMaximumPages); ++i) {
                const std::unique_ptr<Poppler::Page> page = document->page(i);
                if (!page)
                    continue;
                // Rendering at the screen's density keeps pages sharp without making them larger.
                // At ratio 2 a page 8.5 inches wide is drawn at 192 dpi as 1632 pixels, and the
                // ratio set on the image makes it take up 816 logical pixels.
                QImage image = page->renderToImage(kDotsPerInch * ratio, kDotsPerInch * ratio);
                image.setDevicePixelRatio(ratio);
                auto *label = new QLabel;
                label->setPixmap(QPixmap::fromImage(image));
                column->addWidget(label);
            }
        }
    }
    // Without data the loop above never asked for the view, so it is made here before m_view is
    // used.
    view();
    delete m_view->takeWidget();
    m_view->setWidget(pages);
    m_pages = pages;
}

void PDFSurfaceStandIn::focusSurface()
{
    if (m_view)
        m_view->setFocus();
}

void PDFSurfaceStandIn::currentScrollPosition(std::function<void(double)> completion)
{
    if (!m_view)
        return;
    const QScrollBar *bar = m_view->verticalScrollBar();
    // The position is a fraction of the scrollable range: value 250 of maximum 1000 gives 0.25.
    // When everything fits, the maximum is 0 and the answer is 0.0 instead of a division by zero.
    completion(bar->maximum() > 0 ? double(bar->value()) / bar->maximum() : 0.0);
}

} // namespace tandro
