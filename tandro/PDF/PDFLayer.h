#pragma once

#include "tandro/PDF/PDFDocument.h"

#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace tandro {

class FindOptionsPreference;
class PDFFindBar;
class PDFFindModel;
class PDFPageIndicator;
class PDFPageIndicatorModel;
class PDFRotationOverlay;
class PDFSurfaceView;
class PDFViewProxy;

// What the window hands the PDF layer on every update.
struct PDFLayerInput {
    // The file's bytes while the shown file is a PDF; none otherwise.
    std::optional<QByteArray> data;
    int contentRevision = 0;
    // False while the window lists a folder instead of its document.
    bool isVisible = true;
    double initialZoom = 1.0;
    double scrollPositionToRestore = 0;
    int rotation = 0;
};

// The PDF layer of a window's document area: the PDF view (put into the
// proxy), the find bar or the rotation control at the top right, the page
// indicator at the bottom left. It loads each new content revision once,
// off the main thread, and then restores the remembered rotation, zoom and
// scroll position and clears the find results. What the user does to the
// PDF (a zoom gesture, a rotation asked for) comes up as its signals.
class PDFLayer : public QWidget {
    Q_OBJECT

public:
    // `findOptions` holds the match-case switch; none keeps it off.
    PDFLayer(PDFViewProxy *proxy, PDFFindModel *findModel, PDFPageIndicatorModel *pageIndicator,
             FindOptionsPreference *findOptions = nullptr, QWidget *parent = nullptr);
    ~PDFLayer() override;

    void update(const PDFLayerInput &input);

    PDFSurfaceView *view() const { return m_view; }
    PDFFindBar *findBar() const { return m_findBar; }
    PDFRotationOverlay *rotationOverlay() const { return m_rotationOverlay; }
    PDFPageIndicator *pageIndicator() const { return m_pageIndicator; }
    int appliedRevision() const { return m_appliedRevision; }
    // The failure of the last load, shown in place of the pages.
    PDFLoadFailure loadFailure() const { return m_failure; }

signals:
    // A revision was loaded (or found empty) and shown.
    void documentApplied(int contentRevision);
    // The user zoomed with a gesture or Ctrl+wheel.
    void zoomChanged(double zoom);
    // The rotation overlay asked for -90 or +90 degrees.
    void rotationRequested(int degrees);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void apply(const PDFDocument::Load &load, const PDFLayerInput &input);
    void resetFind();
    void placeOverlays();

    QPointer<PDFViewProxy> m_proxy;
    QPointer<PDFFindModel> m_findModel;
    QPointer<FindOptionsPreference> m_findOptions;
    PDFSurfaceView *m_view;
    PDFFindBar *m_findBar;
    PDFRotationOverlay *m_rotationOverlay;
    PDFPageIndicator *m_pageIndicator;
    int m_appliedRevision = -1;
    quint64 m_loadGeneration = 0;
    PDFLoadFailure m_failure = PDFLoadFailure::none;
};

} // namespace tandro
