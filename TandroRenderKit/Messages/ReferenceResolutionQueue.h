#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <deque>

namespace tandro {

class ReferenceQueueHost;

// Answers the page's requests to resolve link targets strictly one after
// another: the renderer's host is not asked about a request before the previous
// answer was sent or dropped. An answer computed for a page that has since
// been replaced (the generation moved on) is not sent.
class ReferenceResolutionQueue : public QObject {
    Q_OBJECT
public:
    // `lifetime` is the host's object: the queue is its child and stops once it goes.
    ReferenceResolutionQueue(ReferenceQueueHost &host, QObject *lifetime);

    void handle(const QVariant &body);
    qint64 generation() const { return m_generation; }
    void raiseGeneration() { ++m_generation; }

private:
    struct Request {
        QStringList paths;
        qint64 generation = 0;
    };
    void pump();
    void finish(const QMap<QString, QString> &resolved, qint64 generation);

    ReferenceQueueHost &m_host;
    QPointer<QObject> m_lifetime;
    std::deque<Request> m_waiting;
    bool m_busy = false;
    qint64 m_generation = 0;
};

} // namespace tandro
