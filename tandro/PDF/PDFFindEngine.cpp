#include "tandro/PDF/PDFFindEngine.h"

#include "tandro/PDF/PDFDocument.h"

#include <poppler-qt6.h>

#include <QMetaObject>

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

void PopplerFindEngine::run(std::shared_ptr<Shared> shared)
{
    std::unique_ptr<Poppler::Document> engine;
    quint64 engineIdentity = 0;
    std::vector<std::optional<PDFPageText>> texts;
    qint64 cachedBytes = 0;

    // Reports go through the receiver's event queue: once it is gone they
    // are neither posted nor delivered.
    auto post = [&](auto call) {
        std::lock_guard lock(shared->mutex);
        if (auto *receiver = static_cast<PopplerFindEngine *>(shared->receiver))
            QMetaObject::invokeMethod(
                receiver, [receiver, call = std::move(call)] { call(receiver); }, Qt::QueuedConnection);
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
        if (engineIdentity != job.document->identity()) {
            engine = job.document->openEngineDocument();
            engineIdentity = job.document->identity();
            texts.assign(std::size_t(job.document->pageCount()), std::nullopt);
            cachedBytes = 0;
        }
        const quint64 generation = job.generation;
        for (int page = 0; page < job.document->pageCount() && engine && stillWanted(); ++page) {
            PDFPageText read;
            const PDFPageText *text = texts[std::size_t(page)] ? &*texts[std::size_t(page)] : nullptr;
            if (!text) {
                const std::unique_ptr<Poppler::Page> popplerPage = engine->page(page);
                if (!popplerPage)
                    continue;
                read = PDFTextSearch::extractText(*popplerPage);
                if (cachedBytes + read.sizeInBytes() <= textCacheBudget) {
                    cachedBytes += read.sizeInBytes();
                    texts[std::size_t(page)] = std::move(read);
                    text = &*texts[std::size_t(page)];
                } else {
                    text = &read;
                }
            }
            std::vector<PDFFoundText> hits = PDFTextSearch::find(*text, page, job.query, job.caseSensitive);
            if (!hits.empty() && stillWanted())
                post([generation, hits = std::move(hits)](PopplerFindEngine *receiver) {
                    emit receiver->found(generation, hits);
                });
        }
        if (stillWanted())
            post([generation](PopplerFindEngine *receiver) { emit receiver->finished(generation); });
    }
}

} // namespace tandro
