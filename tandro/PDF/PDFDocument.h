#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

namespace Poppler {
class Document;
}

namespace tandro {

// Why bytes give no document to show.
enum class PDFLoadFailure { none, unreadable, locked, noPages };

// The localization key of the message shown for a failure; empty for none.
QString pdfLoadFailureMessageKey(PDFLoadFailure failure);

// One opened PDF as the surface shows it: its bytes and every page's size in
// points (the page's own rotation applied), read once off the main thread so
// that nothing on the main thread ever asks poppler. Immutable once made;
// shared by the view, the drawing and the find threads.
class PDFDocument {
public:
    struct Load {
        std::shared_ptr<const PDFDocument> document;
        PDFLoadFailure failure = PDFLoadFailure::unreadable;
    };

    // Opens and measures; blocking, for a worker thread. A locked document is
    // never asked for its pages.
    static Load load(const QByteArray &data);

    const QByteArray &data() const { return m_data; }
    int pageCount() const { return int(m_pageSizes.size()); }
    const std::vector<QSizeF> &pageSizes() const { return m_pageSizes; }
    // Distinguishes documents (a reload of the same bytes is a new one).
    quint64 identity() const { return m_identity; }

    // A poppler document of these bytes for the calling thread to own: the
    // one opened by load() the first time, a fresh one afterwards. Poppler
    // documents are not shared between threads.
    std::unique_ptr<Poppler::Document> openEngineDocument() const;

    ~PDFDocument();

private:
    PDFDocument() = default;

    QByteArray m_data;
    std::vector<QSizeF> m_pageSizes;
    quint64 m_identity = 0;
    mutable std::mutex m_mutex; // guards m_opened
    mutable std::unique_ptr<Poppler::Document> m_opened;
};

} // namespace tandro
