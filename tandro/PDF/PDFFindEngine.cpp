#include "tandro/PDF/PDFFindEngine.h"

#include "tandro/PDF/PDFDocument.h"

#include <poppler-qt6.h>

#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace tandro {

namespace {

struct Job {
    std::shared_ptr<const PDFDocument> document;
    QString query;
    bool caseSensitive = false;
    quint64 generation = 0;
};

} // namespace

struct PopplerFindEngine::Shared {
    std::mutex mutex; // guards job, receiver and stop
    std::condition_variable wake;
    std::optional<Job> job;
    QObject *receiver = nullptr;
    bool stop = false;
    // The search that may go on; any other ends at its next page.
    std::atomic<quint64> current{0};
};

PopplerFindEngine::PopplerFindEngine(QObject *parent) : PDFFindEngine(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->receiver = this;
    m_thread = std::thread(&PopplerFindEngine::run, m_shared);
}

PopplerFindEngine::~PopplerFindEngine()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->stop = true;
        m_shared->receiver = nullptr;
        m_shared->job.reset();
    }
    m_shared->current.store(0);
    m_shared->wake.notify_all();
    m_thread.join();
}

void PopplerFindEngine::begin(std::shared_ptr<const PDFDocument> document, const QString &query, bool caseSensitive,
                              quint64 generation)
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->job = Job{std::move(document), query, caseSensitive, generation};
        m_shared->current.store(generation);
    }
    m_shared->wake.notify_all();
}

void PopplerFindEngine::cancel()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->job.reset();
        m_shared->current.store(0);
    }
    m_shared->wake.notify_all();
}

int PopplerFindEngine::readerCount()
{
    // Enough readers to hide a page's read on a small machine; each holds its
    // own poppler document, so not one per core on a large one.
    return int(std::clamp(std::thread::hardware_concurrency(), 2u, 4u));
}

void PopplerFindEngine::run(std::shared_ptr<Shared> shared)
{
    // Each reader keeps its poppler document from search to search.
    struct Reader {
        std::unique_ptr<Poppler::Document> engine;
        quint64 identity = 0;
    };
    std::vector<Reader> readers(static_cast<std::size_t>(readerCount()));
    quint64 textsIdentity = 0;
    // Written once per page under `progressMutex`; never changed while a
    // search runs, so a pointer to a cached text stays good.
    std::vector<std::optional<PDFPageText>> texts;
    qint64 cachedBytes = 0;

    // Reports go through the receiver's event queue: once it is gone they
    // are neither posted nor delivered. A report still queued when its search
    // is replaced or cancelled is dropped on arrival, so nothing of a search
    // is delivered once begin() or cancel() has returned.
    auto post = [&](quint64 generation, auto call) {
        std::lock_guard lock(shared->mutex);
        if (auto *receiver = static_cast<PopplerFindEngine *>(shared->receiver))
            QMetaObject::invokeMethod(
                receiver,
                [receiver, generation, call = std::move(call)] {
                    if (receiver->m_shared->current.load() == generation)
                        call(receiver);
                },
                Qt::QueuedConnection);
    };

    for (;;) {
        Job job;
        {
            std::unique_lock lock(shared->mutex);
            shared->wake.wait(lock, [&] { return shared->stop || shared->job.has_value(); });
            if (shared->stop)
                return;
            job = std::move(*shared->job);
            shared->job.reset();
        }
        const auto stillWanted = [&] { return shared->current.load() == job.generation; };
        if (!job.document || !stillWanted())
            continue;
        const int pageCount = job.document->pageCount();
        if (textsIdentity != job.document->identity()) {
            textsIdentity = job.document->identity();
            texts.assign(std::size_t(pageCount), std::nullopt);
            cachedBytes = 0;
        }

        // Readers take pages in order from a shared counter and leave each
        // page's hits in its slot; this thread reports the slots in page
        // order as they fill, so hits and the count arrive in document order.
        struct Slot {
            bool done = false;
            std::vector<PDFFoundText> hits;
        };
        std::vector<Slot> results(static_cast<std::size_t>(pageCount));
        std::mutex progressMutex; // guards results, texts, cachedBytes, readersLeft
        std::condition_variable progress;
        std::atomic<int> nextPage{0};
        int readersLeft = int(readers.size());

        const auto read = [&](Reader &reader) {
            for (int page = nextPage.fetch_add(1); page < pageCount && stillWanted(); page = nextPage.fetch_add(1)) {
                const PDFPageText *text = nullptr;
                {
                    std::lock_guard lock(progressMutex);
                    if (texts[std::size_t(page)])
                        text = &*texts[std::size_t(page)];
                }
                PDFPageText fresh;
                if (!text) {
                    if (reader.identity != job.document->identity()) {
                        reader.engine = job.document->openEngineDocument();
                        reader.identity = job.document->identity();
                    }
                    const std::unique_ptr<Poppler::Page> popplerPage =
                        reader.engine ? reader.engine->page(page) : nullptr;
                    if (popplerPage)
                        fresh = PDFTextSearch::extractText(*popplerPage);
                    text = &fresh;
                }
                std::vector<PDFFoundText> hits = PDFTextSearch::find(*text, page, job.query, job.caseSensitive);
                {
                    std::lock_guard lock(progressMutex);
                    if (text == &fresh && cachedBytes + fresh.sizeInBytes() <= textCacheBudget) {
                        cachedBytes += fresh.sizeInBytes();
                        texts[std::size_t(page)] = std::move(fresh);
                    }
                    results[std::size_t(page)] = {true, std::move(hits)};
                }
                progress.notify_one();
            }
            {
                std::lock_guard lock(progressMutex);
                --readersLeft;
            }
            progress.notify_one();
        };

        std::vector<std::thread> threads;
        threads.reserve(readers.size());
        for (Reader &reader : readers)
            threads.emplace_back(read, std::ref(reader));

        const quint64 generation = job.generation;
        int reported = 0;
        while (reported < pageCount) {
            std::vector<std::vector<PDFFoundText>> ready;
            {
                std::unique_lock lock(progressMutex);
                // Readers check the generation only between pages; the wait
                // ends when the next page is in or every reader has stopped.
                progress.wait(lock, [&] { return results[std::size_t(reported)].done || readersLeft == 0; });
                while (reported < pageCount && results[std::size_t(reported)].done)
                    ready.push_back(std::move(results[std::size_t(reported++)].hits));
                if (ready.empty())
                    break; // stopped early: the search was replaced
            }
            for (std::vector<PDFFoundText> &hits : ready) {
                if (!hits.empty() && stillWanted())
                    post(generation, [generation, hits = std::move(hits)](PopplerFindEngine *receiver) {
                        emit receiver->found(generation, hits);
                    });
            }
        }
        for (std::thread &thread : threads)
            thread.join();
        if (reported == pageCount && stillWanted())
            post(generation, [generation](PopplerFindEngine *receiver) { emit receiver->finished(generation); });
    }
}

} // namespace tandro
