// The update checker against a feed server of the test's own on 127.0.0.1:
// newer, equal and older releases, a malformed feed, a 50 MB feed, a server
// that never answers; the channel's feed path; the automatic checks that
// stay off until the user turns them on.
#include "TandroKit/Foundation/SettingKeys.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/Updates/AppUpdaterController.h"
#include "tandro/Updates/UpdateChecker.h"
#include "tandro/Updates/UpdateFeed.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tandro;
using Kind = UpdateCheckResult::Kind;

namespace {

// Two items, with 0.0.9 placed first, so a reader that simply took the first item would miss the
// version under test. The two-argument arg() fills both %1 places in one pass, giving the version
// and the notes link the same number. With no build, %2 becomes empty and the item carries no
// u:version element at all.
QByteArray feedOf(const QString &version, const QString &build = {})
{
    return QStringLiteral("<?xml version=\"1.0\"?>\n"
                          "<rss version=\"2.0\" xmlns:u=\"https://example.com/update\"><channel><title>tandro</title>"
                          "<item><title>Old</title><u:shortVersionString>0.0.9</u:shortVersionString></item>"
                          "<item><title>New</title><u:shortVersionString>%1</u:shortVersionString>%2"
                          "<u:releaseNotesLink>https://example.com/notes/%1</u:releaseNotesLink></item>"
                          "</channel></rss>\n")
        .arg(version, build.isEmpty() ? QString() : QStringLiteral("<u:version>%1</u:version>").arg(build))
        .toUtf8();
}

// Serves one answer for every request and records the paths asked for.
class FeedServer : public QObject {
public:
    // body sends the bytes set in the field of that name, huge streams 50 MB, and silent reads the
    // request but leaves the connection open without a reply.
    enum class Mode { body, huge, silent };

    FeedServer()
    {
        // No port is given, so the system picks a free one and origin() reads it back; parallel
        // test runs do not collide.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // Takes the socket over from m_server. Sockets are kept until the FeedServer goes,
                // so an address used as a key in m_requests and m_answered is not reused by a
                // later connection, which would then be taken for one already answered.
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(*socket); });
            }
        });
    }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

    // mode and body are read when a request is answered, so a test can change them between checks
    // and keep the same server and origin.
    Mode mode = Mode::body;
    QByteArray body;
    // One entry per complete request in order of arrival, silent mode included; it is not reset
    // between checks.
    QStringList paths;

private:
    // Runs on every readyRead, since a request may arrive in pieces. It collects bytes until the
    // blank line that ends the HTTP headers, then answers that socket once.
    void answer(QTcpSocket &socket)
    {
        m_requests[&socket] += socket.readAll();
        const QByteArray &request = m_requests[&socket];
        if (!request.contains("\r\n\r\n") || m_answered.contains(&socket))
            return;
        m_answered.insert(&socket);
        // A request line such as "GET /appcast.xml HTTP/1.1" splits at spaces into three parts,
        // and part 1 is the path. It is recorded before the mode is looked at, so tests can also
        // see what a silent server was asked.
        paths.append(QString::fromLatin1(request.split(' ').value(1)));
        if (mode == Mode::silent)
            return;
        if (mode == Mode::body) {
            socket.write("HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nConnection: close\r\nContent-Length: " +
                         QByteArray::number(body.size()) + "\r\n\r\n" + body);
            // Closes only after the queued bytes have been sent, so the response is not cut short.
            socket.disconnectFromHost();
            return;
        }
        // 50 MB of a feed that never closes its channel, written as the
        // client reads it.
        const qint64 total = 50LL * 1024 * 1024;
        socket.write("HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nConnection: close\r\nContent-Length: " +
                     QByteArray::number(total) + "\r\n\r\n");
        // Shared because connect() copies the lambda and the copy runs after this function has
        // returned; the direct call and the copies must count on the same total.
        auto written = std::make_shared<qint64>(0);
        // Keeps about 1 MB queued instead of all 50: the first call queues 16 chunks of 64 KB, and
        // each bytesWritten tops the queue up. 50 MB is exactly 800 chunks, so the bytes sent
        // match the announced Content-Length.
        const auto more = [&socket, written, total] {
            while (*written < total && socket.bytesToWrite() < 1024 * 1024) {
                const QByteArray chunk(64 * 1024, ' ');
                socket.write(chunk);
                *written += chunk.size();
            }
        };
        connect(&socket, &QTcpSocket::bytesWritten, this, more);
        more();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_requests;
    QSet<QTcpSocket *> m_answered;
};

// The baseline the feeds are judged against: version 0.2.0, build 5. The server speaks plain http,
// so allowLoopbackHttp is needed for it to be asked at all, and the 3 s deadline lies well inside
// the 60 s that runCheck waits.
UpdateChecker::Options optionsFor(const FeedServer &server)
{
    UpdateChecker::Options options;
    options.siteOrigin = server.origin();
    options.currentVersion = QStringLiteral("0.2.0");
    options.currentBuild = QStringLiteral("5");
    options.allowLoopbackHttp = true;
    options.deadlineMs = 3000;
    return options;
}

// Turns the callback into a return value. qWaitFor runs the event loop, which also drives the
// FeedServer in this same thread; a blocking wait would stall both sides. If no result comes in 60
// s the expectation fails and the optional is empty, so callers check it before use.
std::optional<UpdateCheckResult> runCheck(UpdateChecker &checker, UpdateChannel channel = UpdateChannel::stable)
{
    std::optional<UpdateCheckResult> result;
    checker.check(channel, [&](const UpdateCheckResult &r) { result = r; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 60000));
    return result;
}

} // namespace

TEST(UpdateFeedTest, VersionsCompareAsNumbersPartByPart)
{
    // Missing parts count as zero, so 1.2 equals 1.2.0, and 1.2 is below 1.10 because 2 is less
    // than 10, although text order says otherwise. A letter, a sign or an empty part makes the
    // pair incomparable.
    const struct {
        const char *a, *b;
        // -1, 0 or 1 for a below, equal to or above b; empty when either cannot be read as a
        // version.
        std::optional<int> order;
    } cases[] = {
        {"1.2", "1.2.0", 0}, {"1.2", "1.10", -1}, {"0.10.0", "0.9.9", 1}, {"2", "1.99", 1}, {"1.0", "1.0.1", -1},
        {"1.x", "1.0", {}},  {"", "1", {}},       {"1..2", "1.2", {}},    {"-1", "1", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UpdateFeed::compareVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.order)
            << c.a << " vs " << c.b;
}

TEST(UpdateFeedTest, TheNewestReadableItemIsChosen)
{
    // Attributes of an enclosure count as elements do; an item without a
    // readable version is passed over; a javascript: link is no release notes.
    const QByteArray feed = "<rss version=\"2.0\" xmlns:u=\"https://example.com/u\"><channel>"
                            "<item><title>a</title><enclosure url=\"https://x/a\" u:version=\"0.3.1\"/>"
                            "<link>javascript:alert(1)</link></item>"
                            "<item><title>b</title><u:shortVersionString>soon</u:shortVersionString></item>"
                            "<item><title>c</title><u:shortVersionString>0.3.0</u:shortVersionString>"
                            "<u:version>40</u:version><link>https://x/c</link></item>"
                            "</channel></rss>";
    // 0.3.1 beats 0.3.0 even though the other item has a build. The expected build is empty
    // because the enclosure's u:version, with no short version beside it, served as the version
    // itself.
    EXPECT_EQ(UpdateFeed::newestItem(feed), (UpdateFeedItem{QStringLiteral("0.3.1"), {}, {}}));
    EXPECT_EQ(UpdateFeed::newestItem("<rss><channel><item><title>unclosed</channel></rss>"), std::nullopt);
    // Well-formed but without items gives the same empty answer as the broken XML above.
    EXPECT_EQ(UpdateFeed::newestItem("<rss><channel></channel></rss>"), std::nullopt);
    // Same version: the build decides.
    EXPECT_TRUE(UpdateFeed::isNewer({QStringLiteral("0.2.0"), QStringLiteral("6"), {}}, QStringLiteral("0.2.0"),
                                    QStringLiteral("5")));
    // With equal versions, an item that names no build does not count as newer than build 5.
    EXPECT_FALSE(UpdateFeed::isNewer({QStringLiteral("0.2.0"), {}, {}}, QStringLiteral("0.2.0"), QStringLiteral("5")));
}

TEST(UpdateCheckerTest, TellsNewerEqualAndOlderReleasesFromTheChannelsFeed)
{
    FeedServer server;
    // Judged against 0.2.0 build 5: build 6 of the same version is newer, while "0.2" equals
    // 0.2.0, has no build and so is up to date. Unreadable feeds must give failed, not upToDate.
    const struct {
        QByteArray feed;
        Kind kind;
    } cases[] = {
        {feedOf(QStringLiteral("0.3.0")), Kind::newer},
        {feedOf(QStringLiteral("0.2.0"), QStringLiteral("6")), Kind::newer},
        {feedOf(QStringLiteral("0.2.0"), QStringLiteral("5")), Kind::upToDate},
        {feedOf(QStringLiteral("0.2")), Kind::upToDate},
        {feedOf(QStringLiteral("0.1.9")), Kind::upToDate},
        {"<rss><channel><item>", Kind::failed},
        {"not xml at all", Kind::failed},
    };
    for (const auto &c : cases) {
        server.body = c.feed;
        UpdateChecker checker(optionsFor(server));
        const std::optional<UpdateCheckResult> result = runCheck(checker);
        ASSERT_TRUE(result) << c.feed.constData();
        EXPECT_EQ(result->kind, c.kind) << c.feed.constData() << ' ' << result->error.toStdString();
    }
    server.body = feedOf(QStringLiteral("0.3.0"));
    UpdateChecker checker(optionsFor(server));
    EXPECT_EQ(runCheck(checker)->item.releaseNotes, QUrl(QStringLiteral("https://example.com/notes/0.3.0")));
    runCheck(checker, UpdateChannel::develop);
    // paths still holds the requests of the loop above, so only the last two entries are compared.
    EXPECT_EQ(server.paths.mid(server.paths.size() - 2),
              (QStringList{QStringLiteral("/appcast.xml"), QStringLiteral("/appcast-develop.xml")}));
}

TEST(UpdateCheckerTest, AHugeFeedIsCutOffAndASilentServerTimesOut)
{
    FeedServer server;
    server.mode = FeedServer::Mode::huge;
    UpdateChecker::Options options = optionsFor(server);
    options.deadlineMs = 120000; // the bound on size must end this, not the deadline
    UpdateChecker huge(options);
    const std::optional<UpdateCheckResult> cut = runCheck(huge);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->kind, Kind::failed);
    // A parse error or a timeout would also be of kind failed; the wording shows that the size
    // bound ended the check.
    EXPECT_TRUE(cut->error.contains(QStringLiteral("larger"))) << cut->error.toStdString();

    server.mode = FeedServer::Mode::silent;
    UpdateChecker silent(optionsFor(server));
    const std::optional<UpdateCheckResult> waited = runCheck(silent);
    ASSERT_TRUE(waited);
    EXPECT_EQ(waited->kind, Kind::failed);
    EXPECT_TRUE(waited->error.contains(QStringLiteral("did not answer"))) << waited->error.toStdString();
}

TEST(UpdateCheckerTest, OnlyAnHttpsOriginIsAsked)
{
    const struct {
        const char *origin;
        bool loopbackSeam;
        const char *feed;
    } cases[] = {
        {"https://tandro.example.com", false, "https://tandro.example.com/appcast.xml"},
        {"https://tandro.example.com:8443", false, "https://tandro.example.com:8443/appcast.xml"},
        {"http://tandro.example.com", false, nullptr},
        {"http://127.0.0.1:8080", false, nullptr},
        {"http://127.0.0.1:8080", true, "http://127.0.0.1:8080/appcast.xml"},
        {"http://localhost:8080", true, nullptr},
        {"http://192.168.1.2", true, nullptr},
        {"https://tandro.example.com/sub", false, nullptr},
        {"https://user@tandro.example.com", false, nullptr},
        {"file:///etc", false, nullptr},
        {"", false, nullptr},
    };
    for (const auto &c : cases) {
        UpdateChecker::Options options;
        options.siteOrigin = QString::fromUtf8(c.origin);
        options.allowLoopbackHttp = c.loopbackSeam;
        const std::optional<QUrl> feed = UpdateChecker::feedURL(options, UpdateChannel::stable);
        EXPECT_EQ(feed ? feed->toString() : QString(), c.feed ? QString::fromUtf8(c.feed) : QString()) << c.origin;
    }
}

namespace {

struct RecordingUpdateUI final : UpdatePresenting {
    QStringList events;
    // Holds the reply callback so a test can answer when it chooses; empty until
    // askAboutAutomaticChecks has been called.
    std::function<void(bool)> answer;
    std::optional<UpdateCheckResult> shown;
    void showChecking() override { events.append(QStringLiteral("checking")); }
    void showResult(const UpdateCheckResult &result) override
    {
        events.append(QStringLiteral("result"));
        shown = result;
    }
    void notifyNewerVersion(const UpdateFeedItem &item) override
    {
        events.append(QStringLiteral("notify ") + item.version);
    }
    void askAboutAutomaticChecks(std::function<void(bool)> a) override
    {
        events.append(QStringLiteral("ask"));
        answer = std::move(a);
    }
};

} // namespace

TEST(AppUpdaterControllerTest, NoNetworkUntilTheUserTurnsAutomaticChecksOnAtTheSecondStart)
{
    QTemporaryDir dir;
    const std::unique_ptr<UserDefaults> defaults = UserDefaults::makeWithFile(dir.filePath(QStringLiteral("d.json")));
    FeedServer server;
    server.body = feedOf(QStringLiteral("0.3.0"));
    RecordingUpdateUI ui;
    {
        // The first controller is gone before the second is made, as across two runs of the app;
        // only the settings in defaults carry over.
        AppUpdaterController first(*defaults, ui, optionsFor(server));
        first.start();
    }
    AppUpdaterController second(*defaults, ui, optionsFor(server));
    second.start();
    QCoreApplication::processEvents();
    // Both controllers share this ui, so the single question covers the two starts together.
    EXPECT_EQ(ui.events, QStringList{QStringLiteral("ask")});
    EXPECT_TRUE(server.paths.isEmpty());

    // Must be in place before the answer is given, since saying yes is what sets off the check.
    QSignalSpy finished(&second, &AppUpdaterController::backgroundCheckFinished);
    ui.answer(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 60000));
    EXPECT_EQ(ui.events, (QStringList{QStringLiteral("ask"), QStringLiteral("notify 0.3.0")}));
    EXPECT_TRUE(second.automaticChecks());

    // Said no: never asked again, nothing asked of the network.
    QTemporaryDir other;
    const std::unique_ptr<UserDefaults> declined = UserDefaults::makeWithFile(other.filePath(QStringLiteral("d.json")));
    // Stands in for an earlier start, so the question comes at the first start() here.
    declined->setBool(SettingKeys::updateLaunchedBefore.key(), true);
    RecordingUpdateUI quiet;
    AppUpdaterController third(*declined, quiet, optionsFor(server));
    third.start();
    quiet.answer(false);
    third.start();
    EXPECT_EQ(quiet.events, QStringList{QStringLiteral("ask")});
    // The one request is from the second controller's check above; the declined one added none.
    EXPECT_EQ(server.paths.size(), 1);
}

TEST(AppUpdaterControllerTest, ABackgroundFailureIsOneLogLineAndTheMenuCheckShowsItsResult)
{
    QTemporaryDir dir;
    const std::unique_ptr<UserDefaults> defaults = UserDefaults::makeWithFile(dir.filePath(QStringLiteral("d.json")));
    defaults->setBool(SettingKeys::updateAutomaticChecks.key(), true);
    defaults->setString(QStringLiteral("UpdateChannel"), QStringLiteral("develop"));
    FeedServer server;
    server.mode = FeedServer::Mode::silent;
    RecordingUpdateUI ui;
    AppUpdaterController updater(*defaults, ui, optionsFor(server));
    {
        // Opened before start() so that the failure's log line is captured.
        test::LogCapture log("com.quorvi.tandro.app");
        QSignalSpy finished(&updater, &AppUpdaterController::backgroundCheckFinished);
        updater.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 60000));
        EXPECT_TRUE(ui.events.isEmpty());
        ASSERT_EQ(log.messages().size(), 1);
        EXPECT_TRUE(log.messages().constFirst().startsWith(QStringLiteral("update check failed:")));
    }
    // The exact list also shows that the failed check was not repeated.
    EXPECT_EQ(server.paths, QStringList{QStringLiteral("/appcast-develop.xml")});

    // The channel is read at each check.
    defaults->remove(QStringLiteral("UpdateChannel"));
    server.mode = FeedServer::Mode::body;
    server.body = feedOf(QStringLiteral("0.2.0"), QStringLiteral("5"));
    // A check the user asks for reports its outcome even when there is nothing newer, unlike the
    // background check above.
    updater.checkForUpdates();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui.shown.has_value(); }, 60000));
    EXPECT_EQ(ui.events, (QStringList{QStringLiteral("checking"), QStringLiteral("result")}));
    EXPECT_EQ(ui.shown->kind, Kind::upToDate);
    EXPECT_EQ(server.paths.constLast(), QStringLiteral("/appcast.xml"));

    // A build without a site has nothing to offer and asks nothing.
    UpdateChecker::Options none;
    AppUpdaterController without(*defaults, ui, none);
    EXPECT_FALSE(without.isAvailable());
}
