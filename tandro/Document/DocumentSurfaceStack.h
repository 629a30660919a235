#pragma once

#include "TandroKit/Loading/FileType.h"
#include "TandroKit/Page/CsvNegativeStyle.h"
#include "tandro/Document/SurfaceLayers.h"
#include "tandro/Document/ViewerWebView.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QGridLayout;

namespace tandro {

class DiffDisplayPreference;
class DocumentSurfaces;
class FindOptionsPreference;
class HeadingJumpLevelDefaults;
class LoadingIndicatorView;
class PDFLayer;
class UnsupportedFileView;
class ViewerRendererHost;
class ViewerStore;

// The layered surfaces of one window's document: the web page and the PDF
// surface with its find, rotation and page overlays (each made when first
// needed, then kept), and on top the unsupported-file view or the loading
// indicator. Re-evaluated on the next turn of the main
// loop after anything it shows changed. Main thread only.
class DocumentSurfaceStack final : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        ViewerStore *store = nullptr;
        FileType openingFileType;
        DocumentSurfaces *surfaces = nullptr;
        DiffDisplayPreference *diffDisplayPreference = nullptr;
        // Answers the page's requests; what the page only reports comes up
        // as the signals of `webView().renderer()`.
        ViewerRendererHost *rendererHost = nullptr;
        FindOptionsPreference *findOptions = nullptr;
        HeadingJumpLevelDefaults *headingJump = nullptr;
        DocumentDisplaySettings displaySettings;
        // Nothing is built or shown until resume(): the document area of a
        // tab that waits to be shown.
        bool waits = false;
    };

    explicit DocumentSurfaceStack(Inputs inputs, QWidget *parent = nullptr);
    ~DocumentSurfaceStack() override;

    // False while the window lists a folder: the page ignores updates then.
    void setDocumentVisible(bool visible);
    bool isDocumentVisible() const { return m_documentVisible; }

    // Applies the models' state now instead of on the next turn (nothing
    // while the stack waits).
    void evaluate();
    // Ends the wait: the layers are built for the models' state.
    void resume();

    SurfaceLayers layers() const { return m_layers; }
    ViewerStore &store() const { return *m_in.store; }
    ViewerWebView &webView() { return *m_webView; }
    UnsupportedFileView &unsupportedView() const { return *m_unsupported; }
    // None until the window first has a PDF to show.
    PDFLayer *pdfLayer() const { return m_pdfLayer; }

    // What the page is given for the models' state.
    ContentUpdate contentUpdate() const;

signals:
    // The user zoomed the PDF with a gesture or Ctrl+wheel.
    void pdfZoomChanged(double zoom);
    // The PDF's rotation control asked for -90 or +90 degrees.
    void pdfRotationRequested(int degrees);

private:
    void scheduleEvaluation();
    void makePDFLayer();

    Inputs m_in;
    // Goes (and its page with it) before the layers made as children.
    std::unique_ptr<ViewerWebView> m_webView;
    QGridLayout *m_grid;
    UnsupportedFileView *m_unsupported;
    LoadingIndicatorView *m_loading;
    PDFLayer *m_pdfLayer = nullptr;
    SurfaceLayers m_layers;
    bool m_documentVisible = true;
    bool m_evaluationScheduled = false;
    bool m_waits = false;
};

} // namespace tandro
