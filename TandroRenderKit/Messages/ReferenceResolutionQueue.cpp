/*
 * Queues resolution requests and feeds them one at a time to the renderer's host. Each request
 * carries the generation it was queued under; pump starts the next one, and finish sends or drops
 * its answer, clears the busy flag and pumps again.
 */
#include "TandroRenderKit/Messages/ReferenceResolutionQueue.h"

#include "TandroKit/Page/ViewerBridge.h"
#include "TandroRenderKit/Renderer/ViewerRendererHost.h"
#include "TandroRenderKit/Renderer/ViewerRendererHosts.h"

namespace tandro {

ReferenceResolutionQueue::ReferenceResolutionQueue(ReferenceQueueHost &host, QObject *lifetime)
    : QObject(lifetime), m_host(host), m_lifetime(lifetime)
{}

void ReferenceResolutionQueue::handle(const QVariant &body)
{
    QStringList paths;
    if (body.typeId() == QMetaType::QVariantMap) {
        const QVariant list = body.toMap().value(QStringLiteral("paths"));
        bool allTexts = list.typeId() == QMetaType::QVariantList || list.typeId() == QMetaType::QStringList;
        if (list.typeId() == QMetaType::QVariantList) {
            for (const QVariant &item : list.toList())
                allTexts = allTexts && item.typeId() == QMetaType::QString;
        }
        // A malformed body is still queued, with no paths, and so gets an empty answer in its
        // turn.
        if (allTexts)
            paths = list.toStringList();
    }
    m_waiting.push_back({paths, m_generation});
    pump();
}

void ReferenceResolutionQueue::pump()
{
    if (m_busy || m_waiting.empty())
        return;
    if (!m_lifetime) {
        m_waiting.clear();
        return;
    }
    m_busy = true;
    // Copied, since pop_front destroys the element.
    const Request request = m_waiting.front();
    m_waiting.pop_front();
    ViewerRendererHost *host = m_host.host();
    if (request.paths.isEmpty() || !host) {
        finish({}, request.generation);
        return;
    }
    QPointer<ReferenceResolutionQueue> self(this);
    const qint64 generation = request.generation;
    // The answer may arrive after the queue is gone, hence the guarded pointer.
    host->resolveReferences(request.paths, [self, generation](const QMap<QString, QString> &resolved) {
        if (self)
            self->finish(resolved, generation);
    });
}

void ReferenceResolutionQueue::finish(const QMap<QString, QString> &resolved, qint64 generation)
{
    // A request queued at generation 4 is dropped here if the generation has reached 5; the queue
    // still moves on.
    if (m_lifetime && generation == m_generation && m_host.surface())
        m_host.surface()->evaluateScript(ViewerBridge::applyResolvedReferencesScript(resolved));
    m_busy = false;
    pump();
}

} // namespace tandro
