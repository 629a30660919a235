/*
 * Draws pages on one worker thread and reports each image on the receiver's thread. Callers set a
 * document and a list of wanted pages; the worker takes the front request, draws it without
 * holding the lock, and posts the result. A generation counter aborts drawings of a replaced
 * document, and destruction stops and joins the thread.
 */
#include "tandro/PDF/PDFPageRenderer.h"

#include "tandro/PDF/PDFDocument.h"

#include <poppler-qt6.h>

#include <QMetaObject>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace tandro {

// Owned jointly by the renderer and its thread. The generation is atomic because the abort check
// reads it during a drawing, when the lock is not held.
struct PDFPageRenderer::Shared {
    std::mutex mutex; // guards everything below but `generation`
    std::condition_variable wake;
    std::shared_ptr<const PDFDocument> document;
    std::deque<PDFRenderRequest> queue;
    QObject *receiver = nullptr;
    bool stop = false;
    // Raised with every new document; a drawing of an older one aborts.
    std::atomic<quint64> generation{0};
};

PDFPageRenderer::PDFPageRenderer(QObject *parent) : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->receiver = this;
    m_thread = std::thread(&PDFPageRenderer::run, m_shared);
}

PDFPageRenderer::~PDFPageRenderer()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->stop = true;
        m_shared->receiver = nullptr;
        m_shared->queue.clear();
        m_shared->document.reset();
    }
    // Aborts a drawing in progress, so that join does not wait for a whole page.
    m_shared->generation.fetch_add(1);
    m_shared->wake.notify_all();
    m_thread.join();
}

void PDFPageRenderer::setDocument(std::shared_ptr<const PDFDocument> document)
{
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->document == document)
            return;
        m_shared->document = std::move(document);
        // Cleared together with the swap, so a request meant for the old document is not drawn
        // from the new one.
        m_shared->queue.clear();
    }
    m_shared->generation.fetch_add(1);
    m_shared->wake.notify_all();
}

// Replaces the whole list, and its front is drawn first. A page already being drawn is finished.
void PDFPageRenderer::setWanted(std::vector<PDFRenderRequest> wanted)
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->queue.assign(wanted.begin(), wanted.end());
    }
    m_shared->wake.notify_all();
}

void PDFPageRenderer::run(std::shared_ptr<Shared> shared)
{
    std::unique_ptr<Poppler::Document> engine;
    quint64 engineIdentity = 0;
    for (;;) {
        std::shared_ptr<const PDFDocument> document;
        PDFRenderRequest request;
        quint64 generation = 0;
        {
            std::unique_lock lock(shared->mutex);
            shared->wake.wait(lock, [&] { return shared->stop || (shared->document && !shared->queue.empty()); });
            if (shared->stop)
                return;
            // This copy keeps the document alive while it is drawn, even if setDocument replaces
            // it. The generation is read under the same lock to match it.
            document = shared->document;
            request = shared->queue.front();
            shared->queue.pop_front();
            generation = shared->generation.load();
        }
        // The engine document is opened once per identity. If that fails, it is not tried again
        // and the document's requests are skipped below.
        if (engineIdentity != document->identity()) {
            engine.reset();
            engine = document->openEngineDocument();
            engineIdentity = document->identity();
            if (engine) {
                engine->setRenderHint(Poppler::Document::Antialiasing);
                engine->setRenderHint(Poppler::Document::TextAntialiasing);
                engine->setRenderHint(Poppler::Document::TextHinting);
            }
        }
        if (!engine || request.page < 0 || request.page >= document->pageCount())
            continue;
        const std::unique_ptr<Poppler::Page> page = engine->page(request.page);
        if (!page)
            continue;

        const QSizeF points = document->pageSizes()[std::size_t(request.page)];
        // A point is 1/72 inch: scale 1.5 at pixel ratio 2 gives 216 dpi, and a page of 600 by 800
        // points becomes 1800 by 2400 pixels.
        double dpi = 72.0 * request.scale * request.pixelRatio;
        const double pixels = points.width() * points.height() * (dpi / 72.0) * (dpi / 72.0);
        if (pixels > double(maxPagePixels))
            dpi *= std::sqrt(double(maxPagePixels) / pixels);
        // Quarter turns match poppler's enum: 90 gives 1, 270 gives 3, 360 gives 0. The degrees
        // must not be negative, as % keeps the sign.
        const auto rotation = Poppler::Page::Rotation((request.rotation / 90) % 4);
        struct Abort {
            Shared *shared;
            quint64 generation;
        } abort{shared.get(), generation};
        // Poppler takes a plain function here, which cannot capture, so the address of abort
        // travels as a number in the closure. It stays valid because the call returns only when
        // drawing has ended.
        QImage image = page->renderToImage(
            dpi, dpi, -1, -1, -1, -1, rotation, nullptr, nullptr,
            [](const QVariant &closure) {
                const auto *state = reinterpret_cast<const Abort *>(closure.value<quintptr>());
                return state->shared->generation.load() != state->generation;
            },
            QVariant::fromValue(reinterpret_cast<quintptr>(&abort)));
        // The document may change after the last abort check, so a finished image is tested once
        // more.
        if (image.isNull() || shared->generation.load() != generation)
            continue;

        // The destructor needs this lock to clear the receiver, so the receiver cannot vanish
        // between the test and the post.
        std::lock_guard lock(shared->mutex);
        if (!shared->receiver)
            return;
        auto *receiver = static_cast<PDFPageRenderer *>(shared->receiver);
        const quint64 identity = document->identity();
        QMetaObject::invokeMethod(
            receiver, [receiver, identity, request, image] { emit receiver->pageRendered(identity, request, image); },
            Qt::QueuedConnection);
    }
}

} // namespace tandro
