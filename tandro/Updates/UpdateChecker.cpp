/*
 * Fetches the update feed and reports whether its newest release is newer than the running build.
 * check() queues its callback and starts a request unless one is in flight; readAvailable()
 * gathers the body as it arrives, and the reply's finished signal or the deadline brings the check
 * to finish(), which answers the whole queue with one result. A set m_reply means a request is
 * running, so both endings release it before they call finish().
 */
#include "tandro/Updates/UpdateChecker.h"

#include "TandroKit/Foundation/AppBundle.h"
#include "TandroKit/Foundation/AppLinks.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace tandro {

UpdateChecker::Options UpdateChecker::applicationOptions()
{
    Options options;
    options.siteOrigin = AppLinks::siteOrigin();
    options.currentVersion = AppVersion::version();
    options.currentBuild = AppVersion::build();
    return options;
}

UpdateChecker::UpdateChecker(Options options, QObject *parent) : QObject(parent), m_options(std::move(options)) {}

UpdateChecker::~UpdateChecker()
{
    // Disconnected first, because abort() emits finished and would run the handler on an object
    // being destroyed. Callbacks still waiting are dropped unanswered.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

std::optional<QUrl> UpdateChecker::feedURL(const Options &options, UpdateChannel channel)
{
    const QUrl origin(options.siteOrigin, QUrl::StrictMode);
    // Only a bare origin passes. A lone slash as path is accepted since setPath() below replaces
    // it, and a port is kept.
    if (!origin.isValid() || origin.host().isEmpty() || !origin.userInfo().isEmpty() ||
        !(origin.path().isEmpty() || origin.path() == QStringLiteral("/")) || origin.hasQuery() || origin.hasFragment())
        return std::nullopt;
    const bool https = origin.scheme() == QStringLiteral("https");
    const bool loopback = options.allowLoopbackHttp && origin.scheme() == QStringLiteral("http") &&
                          origin.host() == QStringLiteral("127.0.0.1");
    if (!https && !loopback)
        return std::nullopt;
    QUrl feed = origin;
    feed.setPath(UpdateChannels::feedPath(channel));
    return feed;
}

void UpdateChecker::check(UpdateChannel channel, std::function<void(const UpdateCheckResult &)> done)
{
    m_waiting.append(std::move(done));
    // The caller joins the running request and gets its result, even if it named another channel.
    if (m_reply)
        return;
    const std::optional<QUrl> feed = feedURL(m_options, channel);
    if (!feed) {
        // Answered on the next turn, as a network failure would be.
        QTimer::singleShot(0, this, [this] {
            finish({UpdateCheckResult::Kind::failed, {}, QStringLiteral("no https address of the site to ask")});
        });
        return;
    }
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(*feed);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    // Goes past any cache, so an old copy of the feed cannot hide a new release.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("tandro/") + m_options.currentVersion);
    m_body.clear();
    m_tooLarge = false;
    m_reply.reset(m_network->get(request));
    QNetworkReply *started = m_reply.get();
    connect(started, &QNetworkReply::readyRead, this, [this, started] { readAvailable(*started); });
    connect(started, &QNetworkReply::finished, this, [this] {
        // Deleted once its own signal has returned.
        QNetworkReply *reply = m_reply.release();
        reply->deleteLater();
        // Tested before error(): the abort in readAvailable() also sets an error, whose text would
        // hide the real reason.
        if (m_tooLarge) {
            finish({UpdateCheckResult::Kind::failed,
                    {},
                    QStringLiteral("the feed is larger than %1 bytes").arg(m_options.maximumFeedBytes)});
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            finish({UpdateCheckResult::Kind::failed, {}, reply->errorString()});
            return;
        }
        // Picks up what is still buffered before the body is parsed.
        readAvailable(*reply);
        const std::optional<UpdateFeedItem> newest = UpdateFeed::newestItem(m_body);
        if (!newest) {
            finish({UpdateCheckResult::Kind::failed, {}, QStringLiteral("the feed lists no readable release")});
            return;
        }
        if (UpdateFeed::isNewer(*newest, m_options.currentVersion, m_options.currentBuild))
            finish({UpdateCheckResult::Kind::newer, *newest, {}});
        else
            finish({UpdateCheckResult::Kind::upToDate, *newest, {}});
    });
    m_deadline = std::make_unique<QTimer>();
    m_deadline->setSingleShot(true);
    connect(m_deadline.get(), &QTimer::timeout, this, [this] {
        if (!m_reply)
            return;
        // Aborting emits its signals at once; it is deleted after them.
        QNetworkReply *reply = m_reply.release();
        // Without this, abort() would run the finished handler, which would take a null pointer
        // from the already emptied m_reply and use it.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
        finish({UpdateCheckResult::Kind::failed,
                {},
                QStringLiteral("the site did not answer within %1 s").arg(m_options.deadlineMs / 1000.0)});
    });
    // Limits the whole request, not the pause between two pieces of data.
    m_deadline->start(m_options.deadlineMs);
}

void UpdateChecker::readAvailable(QNetworkReply &reply)
{
    if (m_tooLarge)
        return;
    // One byte past the bound tells a feed that is too large.
    const qint64 room = m_options.maximumFeedBytes - m_body.size();
    // With a bound of 10 and 4 bytes held, room is 6 and up to 7 are read; an 11th byte shows that
    // the feed is too large, while exactly 10 still pass.
    m_body += reply.read(std::max<qint64>(room, 0) + 1);
    if (m_body.size() > m_options.maximumFeedBytes) {
        // Set before abort(), which emits finished at once; the handler needs the flag to report
        // the size.
        m_tooLarge = true;
        m_body.clear();
        reply.abort();
    }
}

void UpdateChecker::finish(const UpdateCheckResult &result)
{
    if (m_deadline)
        m_deadline->stop();
    // The queue is emptied before the callbacks run, so one that calls check() again joins a new
    // queue and not the list being walked.
    const auto waiting = std::exchange(m_waiting, {});
    for (const auto &done : waiting)
        done(result);
}

} // namespace tandro
