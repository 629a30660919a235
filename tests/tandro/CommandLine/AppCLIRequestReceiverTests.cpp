#include "TandroKit/Requests/CLIRequestWire.h"
#include "tandro/CommandLine/AppCLIRequestReceiver.h"
#include "tests/support/HeldPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace tandro;
using Kind = AppCLIRequestReceiver::Answer::Kind;

namespace {

struct Recorder final : AppCLIRequestHost {
    QList<QStringList> opened;
    QList<CLIOpenOptions> options;
    QList<QStringList> bookmarked;
    QStringList events;
    std::optional<QString> bookmarkFailure; // what storing a bookmark answers

    void openRequestedPaths(const QStringList &paths, const CLIOpenOptions &o) override
    {
        opened.append(paths);
        options.append(o);
        events.append(QStringLiteral("open"));
    }
    void openFilesFromDesktop(const QStringList &paths) override
    {
        opened.append(paths);
        events.append(QStringLiteral("desktop open"));
    }
    std::optional<QString> addBookmarksFromCommandLine(const QStringList &paths) override
    {
        bookmarked.append(paths);
        events.append(QStringLiteral("bookmark"));
        return bookmarkFailure;
    }
    void activate() override { events.append(QStringLiteral("activate")); }
};

QByteArray payload(const CLIRequest &request, const QString &id)
{
    return *CLIRequestWire::encode(request, id);
}

// The answers handle() gave so far.
struct Replies {
    QList<AppCLIRequestReceiver::Answer> answers;
    AppCLIRequestReceiver::Reply reply()
    {
        return [this](const AppCLIRequestReceiver::Answer &answer) { answers.append(answer); };
    }
};

// For requests answered at once.
AppCLIRequestReceiver::Answer answerNow(AppCLIRequestReceiver &receiver, const QByteArray &payload, uint uid)
{
    Replies replies;
    receiver.handle(payload, uid, replies.reply());
    EXPECT_EQ(replies.answers.size(), 1);
    return replies.answers.value(0);
}

const QString id1 = QStringLiteral("11111111-1111-1111-1111-111111111111");
const QString id2 = QStringLiteral("22222222-2222-2222-2222-222222222222");

} // namespace

TEST(AppCLIRequestReceiver, AcknowledgesBeforeActingAndActsOncePerIdentifier)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/a.md");
    QFile(file).open(QIODevice::WriteOnly);
    Recorder recorder;
    AppCLIRequestReceiver receiver(recorder);
    CLIOpenOptions options;
    options.line = 4;

    const auto answer = answerNow(receiver, payload(CLIRequest::open({file}, options), id1), ::getuid());
    EXPECT_EQ(answer.kind, Kind::acknowledged);
    EXPECT_EQ(answer.requestID, id1);
    EXPECT_TRUE(recorder.events.isEmpty()) << "the answer goes out before anything is opened";
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.events, (QStringList{"open", "activate"}));
    EXPECT_EQ(recorder.opened, QList<QStringList>{{file}});
    EXPECT_EQ(recorder.options.first(), options);

    // The same request again: acknowledged again, not acted on again.
    EXPECT_EQ(answerNow(receiver, payload(CLIRequest::open({file}, options), id1), ::getuid()).kind,
              Kind::acknowledged);
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.opened.size(), 1);
    // Another identifier with the same paths: acted on.
    answerNow(receiver, payload(CLIRequest::open({file}, options), id2), ::getuid());
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.opened.size(), 2);
    // No identifier: acted on every time, never acknowledged.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(answerNow(receiver, payload(CLIRequest::open({file}, {}), QString()), ::getuid()).kind,
                  Kind::acceptedWithoutIdentifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.opened.size(), 4);
}

TEST(AppCLIRequestReceiver, RefusesUndecodableAndOtherUsers)
{
    Recorder recorder;
    AppCLIRequestReceiver receiver(recorder);
    EXPECT_EQ(answerNow(receiver, QByteArray("{\"v\":1,\"kind\":\"close\"}"), ::getuid()).kind, Kind::refused);
    EXPECT_EQ(answerNow(receiver, payload(CLIRequest::open({"/tmp"}, {}), id1), ::getuid() + 1).kind, Kind::refused);
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.events.isEmpty());
    // A refused identifier was not remembered: the same id from this user works.
    EXPECT_EQ(answerNow(receiver, payload(CLIRequest::open({"/tmp"}, {}), id1), ::getuid()).kind, Kind::acknowledged);
}

// The receiver asks the disk nothing on the main thread: an open goes on as
// it came (the opener looks each path up and refuses what is no file or
// folder); a bookmark keeps the regular files alone, looked up off the main
// thread, and a path whose file system does not answer is left out once
// the bound has passed while the main loop goes on.
TEST(AppCLIRequestReceiver, LooksUpNoPathOnTheMainThreadAndBookmarksOnlyRegularFiles)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/a.md");
    QFile(file).open(QIODevice::WriteOnly);
    const QString fifo = dir.path() + QStringLiteral("/pipe");
    ::mkfifo(QFile::encodeName(fifo).constData(), 0600);
    const QString held = dir.path() + QStringLiteral("/mount");
    QDir(dir.path()).mkdir(QStringLiteral("mount"));
    const QString hung = held + QStringLiteral("/b.md");
    QFile(hung).open(QIODevice::WriteOnly);
    test::HeldPaths heldPaths({held});

    Recorder recorder;
    AppCLIRequestReceiver receiver(recorder);
    Replies replies;
    receiver.handle(payload(CLIRequest::open({file, fifo, hung}, {}), id2), ::getuid(), replies.reply());
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.opened, (QList<QStringList>{{file, fifo, hung}}));
    EXPECT_EQ(recorder.events, (QStringList{"open", "activate"}));

    recorder.events.clear();
    receiver.handle(payload(CLIRequest::bookmark({file, dir.path(), fifo, hung}), id1), ::getuid(), replies.reply());
    // The main loop turns while the held path is asked about.
    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    ticker.start(10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.bookmarked.isEmpty(); }, 10000));
    EXPECT_GT(turns, 10) << "the main loop stood still while the path was held";
    EXPECT_EQ(recorder.events, QStringList{"bookmark"}) << "no window, no activation";
    EXPECT_EQ(recorder.bookmarked, QList<QStringList>{{file}});
    EXPECT_EQ(heldPaths.mainThreadLookups(), QStringList{});
    ASSERT_EQ(replies.answers.size(), 2);
    EXPECT_EQ(replies.answers.last().kind, Kind::acknowledged);
}

TEST(AppCLIRequestReceiver, ABookmarkIsAnsweredOnceStoredOrWithWhyNot)
{
    // The tool printed "Bookmarked:" and exited 0 for a bookmark the
    // application could not write to its settings file.
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/a.md");
    QFile(file).open(QIODevice::WriteOnly);
    struct Case {
        const char *name;
        std::optional<QString> failure;
        Kind kind;
    };
    const Case cases[] = {
        {"stored", std::nullopt, Kind::acknowledged},
        {"not stored", QStringLiteral("cannot write /c/settings.json (No space left on device)"), Kind::notStored},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        recorder.bookmarkFailure = c.failure;
        AppCLIRequestReceiver receiver(recorder);
        Replies replies;
        receiver.handle(payload(CLIRequest::bookmark({file}), id1), ::getuid(), replies.reply());
        EXPECT_TRUE(replies.answers.isEmpty()) << "no answer before the bookmark is stored";
        // The tool gave up waiting and asks again meanwhile.
        receiver.handle(payload(CLIRequest::bookmark({file}), id1), ::getuid(), replies.reply());
        ASSERT_TRUE(QTest::qWaitFor([&] { return replies.answers.size() == 2; }, 5000));
        for (const AppCLIRequestReceiver::Answer &answer : replies.answers) {
            EXPECT_EQ(answer.kind, c.kind);
            EXPECT_EQ(answer.requestID, id1);
            EXPECT_EQ(answer.reason, c.failure.value_or(QString()));
        }
        EXPECT_EQ(recorder.bookmarked.size(), 1) << "stored once";
    }
}
