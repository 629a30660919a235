#pragma once

#include "tandro/Updates/UpdateChannel.h"
#include "tandro/Updates/UpdateFeed.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace tandro {

// What one check found.
struct UpdateCheckResult {
    enum class Kind { newer, upToDate, failed };
    Kind kind = Kind::failed;
    UpdateFeedItem item; // newer: the release offered
    QString error;       // failed: why, for the log and the window
};

// Reads the channel's feed from the site and compares the newest release
// with the running one. It tells, never downloads anything else: one GET of
// the feed, over https to the configured origin only (redirects stay on that
// origin), at most `maximumFeedBytes` read, and an answer within
// `deadlineMs` whatever the server does. Main thread; one check at a time
// (a check asked for while one runs joins it).
class UpdateChecker final : public QObject {
    Q_OBJECT

public:
    struct Options {
        QString siteOrigin;
        QString currentVersion;
        QString currentBuild;
        qint64 maximumFeedBytes = 4 * 1024 * 1024;
        int deadlineMs = 30000;
        // Test seam: plain http to 127.0.0.1, for a server in the test.
        bool allowLoopbackHttp = false;
    };
    // The running build against the configured site.
    static Options applicationOptions();

    explicit UpdateChecker(Options options, QObject *parent = nullptr);
    ~UpdateChecker() override;

    // The feed's address, or nothing when the origin is missing, is not
    // https, or has more than scheme, host and port.
    static std::optional<QUrl> feedURL(const Options &options, UpdateChannel channel);

    void check(UpdateChannel channel, std::function<void(const UpdateCheckResult &)> done);

private:
    void finish(const UpdateCheckResult &result);
    void readAvailable(QNetworkReply &reply);

    Options m_options;
    std::unique_ptr<QNetworkAccessManager> m_network; // made at the first check: no network before
    // The request in flight; it goes before the manager that made it.
    std::unique_ptr<QNetworkReply> m_reply;
    std::unique_ptr<QTimer> m_deadline;
    QByteArray m_body;
    bool m_tooLarge = false;
    QList<std::function<void(const UpdateCheckResult &)>> m_waiting;
};

} // namespace tandro
