#pragma once

#include "tandro/PDF/PDFPageRenderer.h"
#include "tandro/PDF/PDFSurfaceLayout.h"
#include "tandro/PDF/PDFTextHit.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>
#include <unordered_map>

class QVariantAnimation;

namespace tandro {

class PDFDocument;

// Tells every listener when any PDF view of the process changes its
// document (the page indicator leaves its page field then).
class PDFSurfaceEvents : public QObject {
    Q_OBJECT

public:
    static PDFSurfaceEvents &instance();

signals:
    void documentChanged(QObject *view);
};

// The PDF surface: one continuous column of pages, zoom relative to the
// scale at which the largest page fits (1.0), rotation of every page, find
// highlights. Pages are drawn on the renderer's thread into a bounded cache;
// a page not drawn yet shows its blank frame, so scrolling never waits.
class PDFSurfaceView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit PDFSurfaceView(QWidget *parent = nullptr);
    ~PDFSurfaceView() override;

    // None empties the view. Resets the added rotation and the highlights.
    void setDocument(std::shared_ptr<const PDFDocument> document);
    const std::shared_ptr<const PDFDocument> &document() const { return m_document; }
    int pageCount() const;

    // Shown in place of pages while there is no document (a locked or
    // unreadable file); empty shows nothing.
    void setMessage(const QString &message);
    QString message() const { return m_message; }

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    double fitScale() const { return m_fitScale; }
    double scaleFactor() const { return m_fitScale * m_zoom; }
    // Multiplies the zoom by `factor`, clamped, and reports zoomChanged.
    void applyZoom(double factor);

    // Turns every page by `degrees` (normally ±90) on top of its own rotation.
    void rotate(int degrees);
    int addedRotation() const { return m_addedRotation; }

    double verticalScrollRoom() const;
    double documentFraction() const;
    // Scrolls at once to a fraction of the scroll room.
    void restore(double fraction);
    // Animated scroll by `distance` pixels (positive down), kept in the room.
    void scrollSmoothly(double distance);
    // Where the last smooth scroll ends.
    double smoothScrollTarget() const { return m_smoothTarget; }

    // The page under the middle of the view.
    int currentPageIndex() const;
    void goToPage(int index);

    // Every hit highlighted, `current` (an index into hits, or -1) in its own
    // colour.
    void setHighlights(std::vector<PDFTextHit> hits, int current);
    // Hits arrive page by page, in page order.
    void appendHighlights(const std::vector<PDFTextHit> &hits);
    void setCurrentHighlight(int current);
    const std::vector<PDFTextHit> &highlights() const { return m_hits; }
    // Scrolls the hit into the middle of the view when it is not in sight.
    void revealHit(const PDFTextHit &hit);

    // Geometry in viewport coordinates, for the overlays and the tests.
    QRectF pageRect(int index) const;
    QRectF hitRect(int page, const QRectF &pointsRect) const;

    // Bytes of drawn pages kept; the cache never holds more than the budget
    // plus the pages in sight.
    qint64 cachedBytes() const { return m_cachedBytes; }
    void setCacheBudget(qint64 bytes);
    // True when every page in sight is drawn at the current scale.
    bool visiblePagesDrawn() const;

    static QColor findMatchColor();
    static QColor currentFindMatchColor();

signals:
    void documentChanged();
    // Scrolled, resized, zoomed or rotated.
    void visibleAreaChanged();
    // The user zoomed with a gesture or Ctrl+wheel (not setZoom).
    void zoomChanged(double zoom);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    struct CachedPage {
        QImage image;
        PDFRenderRequest request;
        quint64 lastUse = 0;
    };

    void relayout(double anchorY);
    void updateScrollBars();
    std::pair<int, int> visibleRange() const;
    PDFRenderRequest requestFor(int page) const;
    void requestMissingPages();
    void takeRenderedPage(quint64 identity, PDFRenderRequest request, QImage image);
    void trimCache();
    double scrollY() const;
    double scrollX() const;

    std::shared_ptr<const PDFDocument> m_document;
    QString m_message;
    double m_zoom = 1.0;
    int m_addedRotation = 0;
    double m_fitScale = 1.0;
    // The pages measured per document and rotation, so a layout never walks
    // every page again.
    std::shared_ptr<const PDFSurfaceLayout::PageColumn> m_column;
    int m_columnRotation = -1;
    PDFSurfaceLayout::PageFrames m_frames;

    PDFPageRenderer *m_renderer = nullptr;
    std::unordered_map<int, CachedPage> m_cache;
    qint64 m_cachedBytes = 0;
    qint64 m_cacheBudget = 64ll * 1024 * 1024;
    quint64 m_useClock = 0;
    std::vector<PDFRenderRequest> m_lastWanted;

    std::vector<PDFTextHit> m_hits;
    int m_currentHit = -1;

    QVariantAnimation *m_scrollAnimation = nullptr;
    double m_smoothTarget = 0;
};

} // namespace tandro
