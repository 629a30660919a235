#include "TandroCLI/CLIBookmarkCommand.h"
#include "TandroCLI/CLIRequestForwarder.h"
#include "TandroKit/Bookmarks/BookmarkStore.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "TandroKit/Requests/CLIRequestWire.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tandro;

namespace {

// Answers each call from a script: the acknowledged id, or nothing.
class ScriptedTransport final : public CLIRequestTransport {
public:
    // ackOn: the 1-based call that is acknowledged (0: never); wrongID: answer
    // with another identifier instead.
    explicit ScriptedTransport(int ackOn, bool wrongID = false) : m_ackOn(ackOn), m_wrongID(wrongID) {}
    std::optional<QString> send(const QByteArray &payload, int timeoutMs) override
    {
        payloads.append(payload);
        timeouts.append(timeoutMs);
        if (m_ackOn != payloads.size())
            return std::nullopt;
        return m_wrongID ? QStringLiteral("00000000-0000-0000-0000-000000000000")
                         : CLIRequestWire::requestID(payload).value_or(QString());
    }
    QList<QByteArray> payloads;
    QList<int> timeouts;

private:
    int m_ackOn;
    bool m_wrongID;
};

} // namespace

TEST(CLIBookmarkCommand, ResultsForEachKindOfPath)
{
    QTemporaryDir dir;
    const QString root = QDir(dir.path()).canonicalPath();
    QFile(root + QStringLiteral("/a.md")).open(QIODevice::WriteOnly);
    QFile(root + QStringLiteral("/blob.xyz")).open(QIODevice::WriteOnly);
    const QString previous = QDir::currentPath();
    QDir::setCurrent(root);
    DefaultFileReader reader;
    QStringList added;
    const auto take = [&](const QString &path) {
        added.append(path);
        return true;
    };
    EXPECT_EQ(CLIBookmarkCommand::run(QStringLiteral("a.md"), take, reader),
              (CLICommandResult{"Bookmarked: " + root + "/a.md", 0}));
    EXPECT_EQ(CLIBookmarkCommand::run(QStringLiteral("sub/../blob.xyz"), take, reader),
              (CLICommandResult{"Bookmarked: " + root + "/blob.xyz", 0}))
        << "any kind of file, reported as an absolute path";
    EXPECT_EQ(CLIBookmarkCommand::run(QStringLiteral("nope.md"), take, reader),
              (CLICommandResult{"No such path: nope.md", 1}));
    EXPECT_EQ(CLIBookmarkCommand::run(QStringLiteral("."), take, reader),
              (CLICommandResult{"Folders cannot be bookmarked: .", 1}));
    EXPECT_EQ(added.size(), 2) << "missing paths and folders reach nothing";
    EXPECT_EQ(CLIBookmarkCommand::run(
                  QStringLiteral("a.md"), [](const QString &) { return false; }, reader),
              (CLICommandResult{"Failed to forward the bookmark to the running instance: " + root + "/a.md", 1}));
    QDir::setCurrent(previous);
}

TEST(CLIBookmarkRouter, ForwardsWhenRunningStoresLocallyOtherwise)
{
    QStringList local;
    QList<QStringList> forwarded;
    const auto addLocally = [&](const QString &path) { local.append(path); };
    const auto forward = [&](bool ack) {
        return [&, ack](const QStringList &paths) {
            forwarded.append(paths);
            return ack;
        };
    };
    EXPECT_TRUE(CLIBookmarkRouter::add(
        "/a", addLocally, [] { return true; }, forward(true)));
    EXPECT_FALSE(CLIBookmarkRouter::add(
        "/b", addLocally, [] { return true; }, forward(false)));
    EXPECT_TRUE(local.isEmpty()) << "never a local fallback while an instance runs";
    EXPECT_TRUE(CLIBookmarkRouter::add(
        "/c", addLocally, [] { return false; }, forward(true)));
    EXPECT_EQ(local, QStringList{"/c"});
    EXPECT_EQ(forwarded, (QList<QStringList>{{"/a"}, {"/b"}}));
}

TEST(CLIBookmarkRouter, WithoutAnInstanceTheBookmarkLandsInTheApplicationsDefaults)
{
    // The tool's own store over the standard domain: the file the
    // application reads.
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/x.md");
    QFile(file).open(QIODevice::WriteOnly);
    BookmarkStore tool(UserDefaults::standard());
    CLIBookmarkRouter::add(
        file, [&](const QString &path) { tool.add(path); }, [] { return false; },
        [](const QStringList &) { return false; });
    auto application = UserDefaults::makeWithFile(UserDefaults::filePathForDomain(QStringLiteral("com.quorvi.tandro")));
    EXPECT_TRUE(BookmarkStore(*application).isBookmarked(file));
    tool.remove(file);
}

TEST(CLIRequestForwarder, AcknowledgedOnFirstThirdOrNever)
{
    std::vector<double> sleeps;
    double now = 0;
    CLIRequestForwarder::Timing timing;
    timing.clock = [&] { return now; };
    timing.sleep = [&](double seconds) {
        sleeps.push_back(seconds);
        now += seconds;
    };
    int activations = 0;
    const auto activate = [&] { ++activations; };

    ScriptedTransport first(1);
    EXPECT_TRUE(CLIRequestForwarder::forward({"/a.md"}, {}, first, timing, activate));
    EXPECT_EQ(first.payloads.size(), 1);
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(first.timeouts.first(), 500);

    ScriptedTransport third(3);
    sleeps.clear();
    EXPECT_TRUE(CLIRequestForwarder::forward({"/a.md"}, {}, third, timing, activate));
    ASSERT_EQ(third.payloads.size(), 3);
    EXPECT_EQ(third.payloads[0], third.payloads[2]) << "every attempt carries the same request and identifier";
    EXPECT_EQ(sleeps, (std::vector<double>{0.5, 0.5})) << "a call that failed at once waits out its attempt";

    ScriptedTransport never(0);
    sleeps.clear();
    activations = 0;
    EXPECT_FALSE(CLIRequestForwarder::forward({"/a.md"}, {}, never, timing, activate));
    EXPECT_EQ(never.payloads.size(), 20);
    EXPECT_EQ(sleeps.size(), 19u);
    EXPECT_EQ(activations, 0);

    ScriptedTransport wrong(1, true);
    timing.maxAttempts = 3;
    EXPECT_FALSE(CLIRequestForwarder::forward({"/a.md"}, {}, wrong, timing, activate))
        << "another request's identifier is no acknowledgement";
    EXPECT_EQ(wrong.payloads.size(), 3);

    ScriptedTransport none(1);
    timing.maxAttempts = 0;
    EXPECT_FALSE(CLIRequestForwarder::forward({"/a.md"}, {}, none, timing, activate));
    EXPECT_TRUE(none.payloads.isEmpty());
}

TEST(CLIRequestForwarder, PayloadsAndIdentifiers)
{
    CLIRequestForwarder::Timing timing;
    timing.sleep = [](double) {};
    ScriptedTransport bookmark(1);
    EXPECT_TRUE(CLIRequestForwarder::forwardBookmark({"/b.md"}, bookmark, timing));
    EXPECT_EQ(CLIRequestWire::decode(bookmark.payloads.first()), CLIRequest::bookmark({"/b.md"}));
    const QString id = *CLIRequestWire::requestID(bookmark.payloads.first());
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toUpper());

    ScriptedTransport again(1);
    CLIRequestForwarder::forwardBookmark({"/b.md"}, again, timing);
    EXPECT_NE(CLIRequestWire::requestID(again.payloads.first()), id) << "a fresh identifier per request";

    ScriptedTransport unencodable(1);
    EXPECT_FALSE(CLIRequestForwarder::forward({"relative.md"}, {}, unencodable, timing));
    EXPECT_TRUE(unencodable.payloads.isEmpty()) << "no payload, nothing sent";
}
