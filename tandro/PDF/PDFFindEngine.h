#pragma once

#include "tandro/PDF/PDFTextSearch.h"

#include <QObject>

#include <memory>
#include <thread>

namespace tandro {

class PDFDocument;

// Searches a document's text away from the main thread and reports back on
// the main thread, page by page, tagged with the generation the search was
// started with. begin() replaces a running search; cancel() stops it.
class PDFFindEngine : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void begin(std::shared_ptr<const PDFDocument> document, const QString &query, bool caseSensitive,
                       quint64 generation) = 0;
    virtual void cancel() = 0;

signals:
    // Hits of one page, in page order.
    void found(quint64 generation, std::vector<PDFFoundText> hits);
    void finished(quint64 generation);
};

// The engine over poppler: a few reader threads, each with its own poppler
// document, take pages in order from the first; hits are reported in page
// order. Once begin() or cancel() returns, nothing more of the search it
// replaced is delivered. The text of pages already read is kept (within a
// budget) so that the next query, typed a letter later, needs no poppler.
class PopplerFindEngine : public PDFFindEngine {
    Q_OBJECT

public:
    explicit PopplerFindEngine(QObject *parent = nullptr);
    ~PopplerFindEngine() override;

    void begin(std::shared_ptr<const PDFDocument> document, const QString &query, bool caseSensitive,
               quint64 generation) override;
    void cancel() override;

    static constexpr qint64 textCacheBudget = 32ll * 1024 * 1024;
    // Threads reading pages during a search.
    static int readerCount();

private:
    struct Shared;
    static void run(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};

} // namespace tandro
