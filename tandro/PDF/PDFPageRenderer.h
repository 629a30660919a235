#pragma once

#include <QImage>
#include <QObject>

#include <memory>
#include <thread>
#include <vector>

namespace tandro {

class PDFDocument;

// One page to draw: at `scale` logical pixels per point, turned clockwise by
// `rotation` degrees on top of the page's own, for a screen of `pixelRatio`.
struct PDFRenderRequest {
    int page = 0;
    int rotation = 0;
    double scale = 1;
    double pixelRatio = 1;
    bool operator==(const PDFRenderRequest &) const = default;
};

// Draws pages on its own thread, with a poppler document of its own. The
// view tells it which pages it wants, most wanted first; each call replaces
// what still waits, and a new document aborts the page being drawn. Results
// come back on the main thread as pageRendered, for the document they were
// drawn from.
class PDFPageRenderer : public QObject {
    Q_OBJECT

public:
    explicit PDFPageRenderer(QObject *parent = nullptr);
    ~PDFPageRenderer() override;

    void setDocument(std::shared_ptr<const PDFDocument> document);
    void setWanted(std::vector<PDFRenderRequest> wanted);

    // Largest image drawn for one page, in pixels; a larger page is drawn at a
    // lower resolution and stretched.
    static constexpr qint64 maxPagePixels = 24'000'000;

signals:
    void pageRendered(quint64 documentIdentity, PDFRenderRequest request, QImage image);

private:
    struct Shared;
    static void run(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};

} // namespace tandro

Q_DECLARE_METATYPE(tandro::PDFRenderRequest)
