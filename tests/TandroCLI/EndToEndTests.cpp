// The tool and the real application on a private session bus: launch when
// no instance runs, forward when one does, a second application start
// handing its file to the first, and a bookmark taken by the running
// instance. One test, because the scenarios share the application's name.
#include "TandroCLI/HandOff/CLIQuickHandOff.h"
#include "TandroKit/Requests/CLIRequestWire.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include <unistd.h>

namespace {

const QString bundle = QStringLiteral(TANDRO_BUNDLE_DIR);

// Name-owner mode: a test starts this very binary again, as another user,
// with TANDRO_E2E_NAME_OWNER set; it takes the application's name on the bus
// given, prints "owned", prints "received" for every call that reaches it
// (answering it as the application would) and exits before the test main.
class RecordingObject final : public QDBusVirtualObject {
public:
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        std::printf("received %s\n", qPrintable(message.member()));
        std::fflush(stdout);
        const QByteArray payload = message.arguments().value(0).toByteArray();
        connection.send(message.createReply(tandro::CLIRequestWire::requestID(payload).value_or(QString())));
        return true;
    }
};

const bool nameOwnerModeHandled = [] {
    if (qEnvironmentVariableIsEmpty("TANDRO_E2E_NAME_OWNER"))
        return false;
    int argc = 1;
    char name[] = "name-owner";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    RecordingObject object;
    if (!bus.registerVirtualObject(tandro::CLIRequestWire::requestObjectPath(), &object) ||
        !bus.registerService(tandro::CLIRequestWire::serviceName()))
        std::exit(3);
    std::printf("owned\n");
    std::fflush(stdout);
    std::exit(app.exec());
}();

class PrivateBus {
public:
    // `otherUsers`: a bus that processes of every user may join (not the
    // default, but what some shared machines run).
    explicit PrivateBus(bool otherUsers = false)
    {
        QStringList arguments{QStringLiteral("--nofork"), QStringLiteral("--print-address=1")};
        if (otherUsers) {
            m_config.open();
            m_config.write(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
            m_config.flush();
            arguments.prepend(QStringLiteral("--config-file=") + m_config.fileName());
        } else {
            arguments.prepend(QStringLiteral("--session"));
        }
        m_daemon.start(QStringLiteral("dbus-daemon"), arguments);
        if (m_daemon.waitForStarted() && m_daemon.waitForReadyRead(10000))
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("tandro-e2e"));
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
    QString address() const { return m_address; }
    // Settings and data of the run's own: the application restores and
    // saves its session there, and notes files in the desktop's recent list.
    QString home() const { return m_home.path(); }
    QDBusConnection connection() const
    {
        return QDBusConnection::connectToBus(m_address, QStringLiteral("tandro-e2e"));
    }
    // The application instance's process, once one owns the name.
    std::optional<qint64> instancePid(int waitMs) const
    {
        QElapsedTimer timer;
        timer.start();
        do {
            QDBusConnection bus = connection();
            if (bus.interface()) {
                const QDBusReply<uint> pid = bus.interface()->servicePid(tandro::CLIRequestWire::serviceName());
                if (pid.isValid())
                    return pid.value();
            }
            QThread::msleep(50);
        } while (timer.elapsed() < waitMs);
        return std::nullopt;
    }

private:
    QTemporaryFile m_config;
    QProcess m_daemon;
    QString m_address;
    QTemporaryDir m_home;
};

QProcessEnvironment environmentFor(const PrivateBus &bus)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), bus.home() + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), bus.home() + QStringLiteral("/data"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("com.quorvi.tandro.cli-requests.info=true"));
    return environment;
}

// The tool's exit status; -1 when it did not finish.
int runTool(const PrivateBus &bus, const QStringList &arguments)
{
    QProcess tool;
    tool.setProcessEnvironment(environmentFor(bus));
    tool.setStandardOutputFile(QProcess::nullDevice());
    tool.setStandardErrorFile(QProcess::nullDevice());
    tool.start(bundle + QStringLiteral("/tandro-cli"), arguments);
    return tool.waitForFinished(60000) ? tool.exitCode() : -1;
}

bool waitForText(QProcess &process, QString &seen, const QString &text, int waitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!seen.contains(text) && timer.elapsed() < waitMs) {
        process.waitForReadyRead(200);
        seen += QString::fromUtf8(process.readAllStandardError());
    }
    return seen.contains(text);
}

} // namespace

TEST(CommandLineEndToEnd, LaunchForwardHandOverAndBookmark)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon could not start";
    QTemporaryDir dir;
    const QString root = QDir(dir.path()).canonicalPath();
    for (const char *name : {"one.md", "two.md", "three.md", "four.md", "mark.md"}) {
        QFile file(root + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# Hello\n");
    }

    // No instance: the tool starts the application and hands it the file.
    const int launched = runTool(bus, {root + QStringLiteral("/one.md")});
    EXPECT_EQ(launched, 0);
    const std::optional<qint64> started = bus.instancePid(5000);
    ASSERT_TRUE(started) << "the tool started the application";
    ::kill(static_cast<pid_t>(*started), SIGTERM);
    QElapsedTimer gone;
    gone.start();
    while (bus.instancePid(0) && gone.elapsed() < 10000)
        QThread::msleep(50);

    // An instance of our own, whose log we read.
    QProcess app;
    app.setProcessEnvironment(environmentFor(bus));
    app.start(bundle + QStringLiteral("/tandro"), {});
    ASSERT_TRUE(app.waitForStarted());
    ASSERT_TRUE(bus.instancePid(20000)) << "the application owns its name";
    QString log;

    const int forwarded = runTool(bus, {QStringLiteral("--new-window"), root + QStringLiteral("/two.md")});
    EXPECT_EQ(forwarded, 0);
    EXPECT_TRUE(waitForText(app, log, root + QStringLiteral("/two.md"), 20000)) << log.toStdString();

    // A second start of the application hands its file over and exits.
    QProcess second;
    second.setProcessEnvironment(environmentFor(bus));
    second.start(bundle + QStringLiteral("/tandro"), {root + QStringLiteral("/three.md")});
    EXPECT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(waitForText(app, log, root + QStringLiteral("/three.md"), 20000)) << log.toStdString();

    const int bookmarked = runTool(bus, {QStringLiteral("--bookmark"), root + QStringLiteral("/mark.md")});
    EXPECT_EQ(bookmarked, 0);
    EXPECT_TRUE(waitForText(app, log, QStringLiteral("bookmarking"), 20000)) << log.toStdString();

    // The desktop's "open with": org.freedesktop.Application.Open with a file
    // URI reaches the running instance too.
    QDBusMessage open =
        QDBusMessage::createMethodCall(tandro::CLIRequestWire::serviceName(), tandro::CLIRequestWire::objectPath(),
                                       QStringLiteral("org.freedesktop.Application"), QStringLiteral("Open"));
    open << QStringList{QUrl::fromLocalFile(root + QStringLiteral("/four.md")).toString()} << QVariantMap();
    const QDBusMessage opened = bus.connection().call(open, QDBus::Block, 10000);
    EXPECT_EQ(opened.type(), QDBusMessage::ReplyMessage) << opened.errorMessage().toStdString();
    EXPECT_TRUE(waitForText(app, log, root + QStringLiteral("/four.md"), 20000)) << log.toStdString();
    // A request that does not decode is answered with an error, never acknowledged.
    QDBusMessage junk = QDBusMessage::createMethodCall(
        tandro::CLIRequestWire::serviceName(), tandro::CLIRequestWire::requestObjectPath(),
        tandro::CLIRequestWire::interfaceName(), tandro::CLIRequestWire::requestMethod());
    junk << QByteArray("{}");
    EXPECT_EQ(bus.connection().call(junk, QDBus::Block, 10000).type(), QDBusMessage::ErrorMessage);

    app.terminate();
    app.waitForFinished(10000);
}

TEST(CommandLineEndToEnd, AHugeRequestIsRefusedAndTheBusStaysUp)
{
    // One request of 64 MiB (the most a byte array on the bus holds) left
    // the application deaf on the bus: every later request timed out.
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon could not start";
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).canonicalPath() + QStringLiteral("/after.md");
    QFile(file).open(QIODevice::WriteOnly);
    QProcess app;
    app.setProcessEnvironment(environmentFor(bus));
    app.start(bundle + QStringLiteral("/tandro"), {});
    ASSERT_TRUE(app.waitForStarted());
    ASSERT_TRUE(bus.instancePid(20000)) << "the application owns its name";

    QDBusMessage huge = QDBusMessage::createMethodCall(
        tandro::CLIRequestWire::serviceName(), tandro::CLIRequestWire::requestObjectPath(),
        tandro::CLIRequestWire::interfaceName(), tandro::CLIRequestWire::requestMethod());
    huge << QByteArray(64 << 20, 'x');
    EXPECT_EQ(bus.connection().call(huge, QDBus::Block, 60000).type(), QDBusMessage::ErrorMessage);

    // The tool still gets through.
    EXPECT_EQ(runTool(bus, {file}), 0);
    QString log;
    EXPECT_TRUE(waitForText(app, log, file, 20000)) << log.toStdString();
    app.terminate();
    app.waitForFinished(10000);
}

TEST(CommandLineEndToEnd, ASecondStartHandsNothingToAnotherUsersInstance)
{
    // On a bus shared between users someone else may own our name: a second
    // start must not hand its files to them, as the tool does not.
    if (::geteuid() != 0)
        GTEST_SKIP() << "starting a process as another user needs root";
    PrivateBus bus(/*otherUsers=*/true);
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon could not start";
    QProcess owner;
    QProcessEnvironment ownerEnvironment = environmentFor(bus);
    ownerEnvironment.insert(QStringLiteral("TANDRO_E2E_NAME_OWNER"), QStringLiteral("1"));
    owner.setProcessEnvironment(ownerEnvironment);
    owner.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                 QStringLiteral("--"), QCoreApplication::applicationFilePath()});
    ASSERT_TRUE(owner.waitForReadyRead(20000)) << owner.readAllStandardError().toStdString();
    ASSERT_TRUE(owner.readAllStandardOutput().contains("owned"));
    const QDBusReply<uint> ownerUid = bus.connection().interface()->serviceUid(tandro::CLIRequestWire::serviceName());
    ASSERT_TRUE(ownerUid.isValid());
    ASSERT_EQ(ownerUid.value(), 65534u);

    QTemporaryDir dir;
    const QString file = QDir(dir.path()).canonicalPath() + QStringLiteral("/mine.md");
    QFile(file).open(QIODevice::WriteOnly);

    // The tool's quick hand-off leaves such a call to the full tool, which
    // starts an instance of this user's own.
    {
        const QByteArray previous = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
        QByteArray program("tandro");
        QByteArray path = file.toUtf8();
        char *arguments[] = {program.data(), path.data(), nullptr};
        EXPECT_FALSE(tandro::CLIQuickHandOff::run(2, arguments));
        qputenv("DBUS_SESSION_BUS_ADDRESS", previous);
    }

    QProcess app;
    app.setProcessEnvironment(environmentFor(bus));
    app.start(bundle + QStringLiteral("/tandro"), {file});
    ASSERT_TRUE(app.waitForStarted());
    QString log;
    EXPECT_TRUE(waitForText(app, log, QStringLiteral("not handing files"), 30000)) << log.toStdString();
    EXPECT_EQ(app.state(), QProcess::Running) << "it opens the file itself";
    owner.waitForReadyRead(500);
    EXPECT_FALSE(owner.readAllStandardOutput().contains("received")) << "nothing reached the other user";

    app.terminate();
    app.waitForFinished(10000);
    owner.terminate();
    owner.waitForFinished(10000);
}
