/*
 * Checks a bookmark's way from the command line to where it is kept, one layer at a time and then
 * whole. The command sorts out the path and words the result, the router picks the running
 * application or the local store, and the forwarder repeats a request until an answer with its own
 * identifier comes or the attempts run out. The layers are joined by callbacks and a transport,
 * which the tests replace with scripted ones; the runs of the real tool start it as a process with
 * its own settings folder.
 */
#include "TandroCLI/CLIBookmarkCommand.h"
#include "TandroCLI/CLIRequestForwarder.h"
#include "TandroKit/Bookmarks/BookmarkStore.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "TandroKit/Requests/CLIRequestWire.h"
#include "tests/support/HeldPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace tandro;

namespace {

// Answers each call from a script: the acknowledged id, or nothing.
class ScriptedTransport final : public CLIRequestTransport {
public:
    // ackOn: the 1-based call that is acknowledged (0: never); wrongID: answer
    // with another identifier instead.
    explicit ScriptedTransport(int ackOn, bool wrongID = false) : m_ackOn(ackOn), m_wrongID(wrongID) {}
    // The payload is added before the comparison, so the list's size is the number of this call
    // counted from 1, and an ackOn of 0 never matches. An unacknowledged call returns at once
    // instead of using up its timeout, which leaves the waiting to the forwarder.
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
    // Resolved because the temporary folder may lie behind a symbolic link, while paths made
    // absolute from the current folder come out resolved; the expected messages must match to the
    // letter.
    const QString root = QDir(dir.path()).canonicalPath();
    // Opening for writing creates the empty file; the temporary QFile closes it at the end of the
    // statement.
    QFile(root + QStringLiteral("/a.md")).open(QIODevice::WriteOnly);
    QFile(root + QStringLiteral("/blob.xyz")).open(QIODevice::WriteOnly);
    const QString previous = QDir::currentPath();
    QDir::setCurrent(root);
    const auto reader = std::make_shared<const DefaultFileReader>();
    QStringList added;
    // Stands in for the router: it notes each path that gets past the command's checks and reports
    // success.
    const auto take = [&](const QString &path) {
        added.append(path);
        return CLIBookmarkOutcome::taken();
    };
    EXPECT_EQ(CLIBookmarkCommand::run(QStringLiteral("a.md"), take, reader),
              (CLICommandResult{"Bookmarked: " + root + "/a.md", 0}));
    EXPECT_EQ(CLIBookmarkCommand::run(QStringLiteral("sub/../blob.xyz"), take, reader),
              (CLICommandResult{"Bookmarked: " + root + "/blob.xyz", 0}))
        << "any kind of file, reported as an absolute path";
    // Refusals repeat the path as it was typed, whereas results after the checks give it as an
    // absolute path.
    EXPECT_EQ(CLIBookmarkCommand::run(QStringLiteral("nope.md"), take, reader),
              (CLICommandResult{"No such path: nope.md", 1}));
    EXPECT_EQ(CLIBookmarkCommand::run(QStringLiteral("."), take, reader),
              (CLICommandResult{"Folders cannot be bookmarked: .", 1}));
    // The application refuses what is not a regular file, so the tool does
    // too, whether or not the application runs.
    ASSERT_EQ(::mkfifo("fifo.md", 0600), 0);
    EXPECT_EQ(CLIBookmarkCommand::run(QStringLiteral("fifo.md"), take, reader),
              (CLICommandResult{"Only regular files can be bookmarked (not a FIFO, socket or device): fifo.md", 1}));
    // Only a.md and blob.xyz got through; the two calls below use their own callbacks and so add
    // nothing here.
    EXPECT_EQ(added.size(), 2) << "missing paths, folders and FIFOs reach nothing";
    EXPECT_EQ(CLIBookmarkCommand::run(
                  QStringLiteral("a.md"),
                  [](const QString &) {
                      return CLIBookmarkOutcome{CLIBookmarkOutcome::Kind::notAcknowledged, {}};
                  },
                  reader),
              (CLICommandResult{"Failed to forward the bookmark to the running instance: " + root + "/a.md", 1}));
    EXPECT_EQ(CLIBookmarkCommand::run(
                  QStringLiteral("a.md"),
                  [](const QString &) {
                      return CLIBookmarkOutcome{CLIBookmarkOutcome::Kind::notStored, "cannot write /s.json (Full)"};
                  },
                  reader),
              (CLICommandResult{"Failed to save the bookmark for " + root + "/a.md: cannot write /s.json (Full)", 1}));
    // Without this the temporary folder would be deleted while it is still the process's current
    // one.
    QDir::setCurrent(previous);
}

// A path on a disk that does not answer is reported once the bound has
// passed, where the tool waited for it (over 20 s on a hung mount).
TEST(CLIBookmarkCommand, APathWhoseDiskDoesNotAnswerIsReportedOnceTheBoundHasPassed)
{
    QTemporaryDir dir;
    const QString mount = QDir(dir.path()).canonicalPath() + "/mount";
    ASSERT_TRUE(QDir().mkpath(mount));
    QFile(mount + "/a.md").open(QIODevice::WriteOnly);
    // Look-ups under the mount folder now block until released, like those on a hung disk.
    test::HeldPaths held({mount});
    bool added = false;
    const CLICommandResult result = CLIBookmarkCommand::run(
        mount + "/a.md",
        [&](const QString &) {
            added = true;
            return CLIBookmarkOutcome::taken();
        },
        std::make_shared<const DefaultFileReader>(), std::chrono::milliseconds(200));
    EXPECT_TRUE(held.isHolding()) << "the answer came while the look-up was still held";
    EXPECT_EQ(result, (CLICommandResult{"Not bookmarked, its disk did not answer: " + mount + "/a.md", 1}));
    EXPECT_FALSE(added);
    // Frees the blocked look-up and gives it up to 5 s to end, so that it does not run on into the
    // next test.
    held.release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !held.isHolding(); }, 5000));
}

TEST(CLIBookmarkRouter, ForwardsWhenRunningStoresLocallyOtherwise)
{
    QStringList local;
    QList<QStringList> forwarded;
    // An empty optional means the bookmark was stored; a string is the reason it was not, as the
    // /d case shows.
    const auto addLocally = [&](const QString &path) -> std::optional<QString> {
        local.append(path);
        return std::nullopt;
    };
    const auto forward = [&](bool ack) {
        // ack is copied because it is a parameter of the outer lambda and is gone by the time the
        // returned one runs; forwarded outlives both and is shared by reference.
        return [&, ack](const QStringList &paths) {
            forwarded.append(paths);
            return CLIRequestForwarder::Answer{
                ack ? CLIRequestForwarder::Answer::Kind::taken : CLIRequestForwarder::Answer::Kind::none, {}};
        };
    };
    using Kind = CLIBookmarkOutcome::Kind;
    EXPECT_EQ(CLIBookmarkRouter::add(
                  "/a", addLocally, [] { return true; }, forward(true))
                  .kind,
              Kind::taken);
    EXPECT_EQ(CLIBookmarkRouter::add(
                  "/b", addLocally, [] { return true; }, forward(false))
                  .kind,
              Kind::notAcknowledged);
    EXPECT_TRUE(local.isEmpty()) << "never a local fallback while an instance runs";
    // Without an instance the forwarder is passed over even though it would have said yes, and the
    // local result decides.
    EXPECT_EQ(CLIBookmarkRouter::add(
                  "/c", addLocally, [] { return false; }, forward(true))
                  .kind,
              Kind::taken);
    EXPECT_EQ(local, QStringList{"/c"});
    EXPECT_EQ(
        CLIBookmarkRouter::add(
            "/d", [](const QString &) { return std::optional<QString>("why"); }, [] { return false; }, forward(true)),
        (CLIBookmarkOutcome{Kind::notStored, "why"}));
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
        file,
        [&](const QString &path) {
            tool.add(path);
            return std::optional<QString>();
        },
        [] { return false; }, [](const QStringList &) { return CLIRequestForwarder::Answer{}; });
    // Reads through a second object made from the domain's file, so the bookmark must have reached
    // the disk and not just the tool's own object.
    auto application = UserDefaults::makeWithFile(UserDefaults::filePathForDomain(QStringLiteral("com.quorvi.tandro")));
    EXPECT_TRUE(BookmarkStore(*application).isBookmarked(file));
    // The standard domain is shared beyond this test, so the bookmark is taken out again.
    tool.remove(file);
}

TEST(CLIRequestForwarder, AcknowledgedOnFirstThirdOrNever)
{
    // Sleeping advances the clock the forwarder reads, so half-second waits cost no time and can
    // be checked exactly.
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
    // Two calls fail at once, so two sleeps of 0.5 s fill their attempts before the third call.
    sleeps.clear();
    EXPECT_TRUE(CLIRequestForwarder::forward({"/a.md"}, {}, third, timing, activate));
    ASSERT_EQ(third.payloads.size(), 3);
    EXPECT_EQ(third.payloads[0], third.payloads[2]) << "every attempt carries the same request and identifier";
    EXPECT_EQ(sleeps, (std::vector<double>{0.5, 0.5})) << "a call that failed at once waits out its attempt";

    ScriptedTransport never(0);
    sleeps.clear();
    // Reset so that activations from the successes above do not count; a request nobody took must
    // cause none.
    activations = 0;
    EXPECT_FALSE(CLIRequestForwarder::forward({"/a.md"}, {}, never, timing, activate));
    // Unless changed, the timing allows 20 attempts; the 19 sleeps lie between them, with none
    // after the last.
    EXPECT_EQ(never.payloads.size(), 20);
    EXPECT_EQ(sleeps.size(), 19u);
    EXPECT_EQ(activations, 0);

    // The first call gets an answer, but with a foreign identifier, and the later ones get
    // nothing, so all three attempts are used.
    ScriptedTransport wrong(1, true);
    timing.maxAttempts = 3;
    EXPECT_FALSE(CLIRequestForwarder::forward({"/a.md"}, {}, wrong, timing, activate))
        << "another request's identifier is no acknowledgement";
    EXPECT_EQ(wrong.payloads.size(), 3);

    // With no attempts allowed, even a transport ready to acknowledge is not called.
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
    EXPECT_EQ(CLIRequestForwarder::forwardBookmark({"/b.md"}, bookmark, timing).kind,
              CLIRequestForwarder::Answer::Kind::taken);
    EXPECT_EQ(CLIRequestWire::decode(bookmark.payloads.first()), CLIRequest::bookmark({"/b.md"}));
    // 36 characters is the length of a UUID in text with its hyphens and without braces; the
    // comparison with toUpper shows there are no lower-case letters.
    const QString id = *CLIRequestWire::requestID(bookmark.payloads.first());
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toUpper());

    ScriptedTransport again(1);
    CLIRequestForwarder::forwardBookmark({"/b.md"}, again, timing);
    EXPECT_NE(CLIRequestWire::requestID(again.payloads.first()), id) << "a fresh identifier per request";

    // A relative path cannot be put into a request, so forward fails before the transport is used.
    ScriptedTransport unencodable(1);
    EXPECT_FALSE(CLIRequestForwarder::forward({"relative.md"}, {}, unencodable, timing));
    EXPECT_TRUE(unencodable.payloads.isEmpty()) << "no payload, nothing sent";
}

namespace {

// exitCode counts only when finished is true; after a timeout it comes from a killed process.
struct ToolRun {
    bool finished = false;
    int exitCode = -1;
    QString standardError;
};

// The real tool with `XDG_CONFIG_HOME` set and no application to forward
// to; `asUser`: run it as that user (when this process may).
ToolRun runTool(const QStringList &arguments, const QString &configHome, std::optional<uint> asUser = std::nullopt)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    // With a bus address that leads nowhere the tool cannot reach an application already running
    // in this session, and so stores the bookmark itself.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    tool.setProcessEnvironment(environment);
    const QString program = QStringLiteral(TANDRO_BUNDLE_DIR) + QStringLiteral("/tandro-cli");
    if (asUser) {
        const QString id = QString::number(*asUser);
        // The "--" ends setpriv's own options, so that --bookmark and what follows reach the tool.
        tool.start(QStringLiteral("setpriv"),
                   QStringList{"--reuid=" + id, "--regid=" + id, "--clear-groups", "--", program} + arguments);
    } else {
        tool.start(program, arguments);
    }
    ToolRun run;
    // The limit turns a tool stuck on a FIFO or a device into a failed check instead of a hung
    // test run. The tool is then killed and waited for, so that it is not left running.
    run.finished = tool.waitForFinished(60000);
    if (!run.finished) {
        tool.kill();
        tool.waitForFinished();
    }
    run.exitCode = tool.exitCode();
    run.standardError = QString::fromUtf8(tool.readAllStandardError());
    return run;
}

} // namespace

TEST(CLIBookmarkCommand, TheToolSaysWhenItsSettingsFileKeptNothing)
{
    // Without an application the tool writes the bookmark itself; when the
    // settings file cannot take it, "Bookmarked:" would be a lie.
    struct Case {
        const char *name;
        // Puts the obstacle in place, given the empty settings folder and the path of the file
        // that does not exist yet; false stops the test, since the case was not set up.
        std::function<bool(const QString &folder, const QString &file)> make;
        const char *reason;
        bool asOtherUser = false;
    };
    const Case cases[] = {
        {"a folder at the file's path", [](const QString &, const QString &file) { return QDir().mkpath(file); },
         "not a regular file"},
        {"a FIFO at the file's path",
         [](const QString &, const QString &file) { return ::mkfifo(QFile::encodeName(file), 0600) == 0; },
         "not a regular file"},
        {"a link to /dev/zero at the file's path",
         [](const QString &, const QString &file) { return QFile::link("/dev/zero", file); }, "not a regular file"},
        {"the settings folder a dangling link",
         [](const QString &folder, const QString &) {
             // rmdir works because the folder is still empty. The link's target lacks even its
             // parent folder, so the settings file cannot be created through it.
             return QDir().rmdir(folder) && QFile::link(folder + "-gone/x", folder);
         },
         "No such file or directory"},
        {"a file where the settings folder should be",
         [](const QString &folder, const QString &) {
             // The file takes over the folder's name, so a path through it fails; it is closed as
             // the lambda returns.
             QDir().rmdir(folder);
             QFile file(folder);
             return file.open(QIODevice::WriteOnly);
         },
         "Not a directory"},
        {"a folder the user may not write",
         [](const QString &folder, const QString &) { return ::chmod(QFile::encodeName(folder), 0555) == 0; },
         "Permission denied", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ::chmod(QFile::encodeName(dir.path()), 0755); // the other user passes through
        const QString configHome = dir.path() + "/config";
        const QString folder = configHome + "/tandro";
        const QString file = folder + "/com.quorvi.tandro.json";
        ASSERT_TRUE(QDir().mkpath(folder));
        ::chmod(QFile::encodeName(configHome), 0755);
        const QString document = dir.path() + "/notes.md";
        QFile(document).open(QIODevice::WriteOnly);
        ASSERT_TRUE(c.make(folder, file));

        std::optional<uint> asUser;
        // Run without root, the test's own user is already stopped by mode 0555, and no other user
        // is needed.
        if (c.asOtherUser && ::geteuid() == 0)
            asUser = 65534; // as root every folder is writable
        const ToolRun run = runTool({"--bookmark", document}, configHome, asUser);
        ASSERT_TRUE(run.finished) << "the tool hung";
        EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
        EXPECT_TRUE(run.standardError.contains("Failed to save the bookmark for " + document))
            << run.standardError.toStdString();
        EXPECT_TRUE(run.standardError.contains(file)) << "names the file it could not write";
        EXPECT_TRUE(run.standardError.contains(c.reason)) << run.standardError.toStdString();
        ::chmod(QFile::encodeName(folder), 0755);
    }

    // What is not a regular file is left as it is.
    QTemporaryDir dir;
    const QString file = dir.path() + "/tandro/com.quorvi.tandro.json";
    QDir().mkpath(dir.path() + "/tandro");
    ASSERT_EQ(::mkfifo(QFile::encodeName(file), 0600), 0);
    QFile(dir.path() + "/n.md").open(QIODevice::WriteOnly);
    EXPECT_TRUE(runTool({"--bookmark", dir.path() + "/n.md"}, dir.path()).finished);
    struct stat info {};
    // lstat looks at the path without following a link or opening it; the run must not have
    // replaced the FIFO with a regular file.
    ASSERT_EQ(::lstat(QFile::encodeName(file), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(CLIRequestForwarder, ABookmarkTheApplicationCouldNotStoreIsNoBookmark)
{
    // The application's answer says whether the bookmark reached its
    // settings file; the tool must not print "Bookmarked:" when it did not.
    // An older application answers the bare identifier once it has taken
    // the request, which still counts as stored.
    class Replying final : public CLIRequestTransport {
    public:
        explicit Replying(std::function<QString(const QString &id)> reply) : m_reply(std::move(reply)) {}
        // Every call gets an answer, made from the identifier in its payload, so a result of none
        // means the forwarder turned the answer down.
        std::optional<QString> send(const QByteArray &payload, int) override
        {
            ++calls;
            return m_reply(CLIRequestWire::requestID(payload).value_or(QString()));
        }
        int calls = 0;

    private:
        std::function<QString(const QString &)> m_reply;
    };
    using Kind = CLIRequestForwarder::Answer::Kind;
    struct Case {
        const char *name;
        std::function<QString(const QString &id)> reply;
        Kind kind;
        QString reason;
    };
    const QString why = QStringLiteral("cannot write /c/com.quorvi.tandro.json (No space left on device)");
    // The third reply is well formed but carries another identifier, so the forwarder must go on
    // as if nothing had come.
    const Case cases[] = {
        {"stored (also an older application)", [](const QString &id) { return id; }, Kind::taken, {}},
        {"not stored", [&](const QString &id) { return CLIRequestWire::notStoredReply(id, why); }, Kind::notStored,
         why},
        {"another request's refusal",
         [&](const QString &) { return CLIRequestWire::notStoredReply(QStringLiteral("OTHER"), why); },
         Kind::none,
         {}},
    };
    CLIRequestForwarder::Timing timing;
    timing.maxAttempts = 2;
    timing.sleep = [](double) {};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Replying transport(c.reply);
        const CLIRequestForwarder::Answer answer = CLIRequestForwarder::forwardBookmark({"/b.md"}, transport, timing);
        EXPECT_EQ(answer.kind, c.kind);
        EXPECT_EQ(answer.reason, c.reason);
        // Checked before the second half, which sends through the same transport and raises the
        // count further.
        EXPECT_EQ(transport.calls, c.kind == Kind::none ? 2 : 1) << "a definite answer is not asked again";

        // What the user reads.
        const CLICommandResult result = CLIBookmarkCommand::run(
            QCoreApplication::applicationFilePath(),
            [&](const QString &path) {
                return CLIBookmarkRouter::add(
                    path, [](const QString &) { return std::optional<QString>(); }, [] { return true; },
                    [&](const QStringList &paths) {
                        return CLIRequestForwarder::forwardBookmark(paths, transport, timing);
                    });
            },
            std::make_shared<const DefaultFileReader>());
        EXPECT_EQ(result.exitCode, c.kind == Kind::taken ? 0 : 1);
        EXPECT_EQ(result.message.startsWith(QStringLiteral("Bookmarked: ")), c.kind == Kind::taken)
            << result.message.toStdString();
        EXPECT_EQ(result.message.contains(why), c.kind == Kind::notStored) << result.message.toStdString();
    }
}
