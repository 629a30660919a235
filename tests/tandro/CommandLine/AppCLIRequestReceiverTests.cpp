#include "TandroKit/Requests/CLIRequestWire.h"
#include "tandro/CommandLine/AppCLIRequestReceiver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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
    QList<QStringList> refused;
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
    void refuseToOpen(const QStringList &paths) override
    {
        refused.append(paths);
        events.append(QStringLiteral("refuse"));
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
    EXPECT_EQ(answerNow(receiver, payload(CLIRequest::open({file}, options), id1), ::getuid()).kind, Kind::acknowledged);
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

TEST(AppCLIRequestReceiver, RechecksPathsAndBookmarksWithoutActivating)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/a.md");
    QFile(file).open(QIODevice::WriteOnly);
    const QString fifo = dir.path() + QStringLiteral("/pipe");
    ::mkfifo(QFile::encodeName(fifo).constData(), 0600);
    // A missing file goes on to the opener, which shows the missing-file
    // alert; what is not a file or folder, and relative paths, do not.
    const QString missing = dir.path() + "/missing.md";
    const QString underAFile = file + "/inside.md";
    EXPECT_EQ(AppCLIRequestReceiver::openablePaths({file, dir.path(), fifo, missing, "/dev/null", underAFile, "a.md"}),
              (QStringList{file, dir.path(), missing, underAFile}));

    Recorder recorder;
    AppCLIRequestReceiver receiver(recorder);
    Replies replies;
    receiver.handle(payload(CLIRequest::bookmark({file, dir.path(), fifo}), id1), ::getuid(), replies.reply());
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.events, QStringList{"bookmark"}) << "no window, no activation";
    EXPECT_EQ(recorder.bookmarked, QList<QStringList>{{file}});

    // An open of a FIFO or a device is not dropped in silence: the user is
    // told, over the windows brought forward, as the tool reported success.
    for (const bool fromDesktop : {false, true}) {
        recorder.events.clear();
        recorder.refused.clear();
        recorder.opened.clear();
        if (fromDesktop)
            receiver.openFromDesktop({file, fifo, "/dev/null"});
        else
            receiver.handle(payload(CLIRequest::open({file, fifo, "/dev/null"}, {}), fromDesktop ? id1 : id2),
                            ::getuid(), replies.reply());
        QCoreApplication::processEvents();
        EXPECT_EQ(recorder.opened, QList<QStringList>{{file}}) << fromDesktop;
        EXPECT_EQ(recorder.refused, (QList<QStringList>{{fifo, "/dev/null"}})) << fromDesktop;
        EXPECT_EQ(recorder.events.constLast(), "refuse") << fromDesktop;
    }
    // Nothing refused, nothing said.
    recorder.events.clear();
    receiver.openFromDesktop({file});
    EXPECT_FALSE(recorder.events.contains("refuse"));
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
        QCoreApplication::processEvents();
        ASSERT_EQ(replies.answers.size(), 2);
        for (const AppCLIRequestReceiver::Answer &answer : replies.answers) {
            EXPECT_EQ(answer.kind, c.kind);
            EXPECT_EQ(answer.requestID, id1);
            EXPECT_EQ(answer.reason, c.failure.value_or(QString()));
        }
        EXPECT_EQ(recorder.bookmarked.size(), 1) << "stored once";
    }
}
