#pragma once

#include <QImage>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <memory>

class QWebEngineView;

namespace tandro::test {

// The viewer page in the real engine, for tests: an off-the-record profile
// that records and blocks every http(s)/ws(s) request, the page served from
// the built resource folder under a scheme of its own (one origin), and a
// stand-in for the host's message handlers that records what the page posts.
class ViewerPageHarness {
public:
    // `startupScripts` run at document creation, in the main world, after the
    // message stand-in for `handlerNames` is in place and the page's texts
    // are handed to it, as every host hands them.
    explicit ViewerPageHarness(const QStringList &startupScripts = {}, const QStringList &handlerNames = allHandlers());
    ~ViewerPageHarness();

    static QStringList allHandlers();

    // Loads viewer.html and waits until the page's API is ready.
    bool load();
    // Evaluates an expression and returns its value (waits for it).
    QVariant evaluate(const QString &expression);
    // Runs a builder's script; false when it threw.
    bool run(const QString &script);
    // Runs the body of an async function (a builder's awaited script) and
    // waits until its promise settles; false when it rejected or timed out.
    // The page is asked every `pollMs`: a benchmark that times the page's
    // own pace asks often, so the wait adds little to what it times.
    bool runAwaited(const QString &body, int timeoutMs = 20000, int pollMs = 20);
    // Waits until `expression` is truthy.
    bool waitFor(const QString &expression, int timeoutMs = 10000, int pollMs = 20);

    // What the page posted: [{"name": ..., "body": ...}, ...], in order.
    QJsonArray postedMessages();
    void clearPostedMessages();
    // Names of the page's own files it asked for, in order.
    QStringList servedFiles() const;
    // http, https, ws and wss requests the engine was asked to make (all blocked).
    QList<QUrl> remoteRequests() const;
    // Console messages of level error.
    QStringList consoleErrors() const;

    QWebEngineView *view() const;
    QImage grab();
    // Dispatches a real mouse click at the centre of the first element that
    // matches `selector` (with the given keyboard modifiers).
    bool click(const QString &selector, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               Qt::MouseButton button = Qt::LeftButton);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tandro::test
