// The tool and the real application on a private session bus: launch when
// no instance runs, forward when one does, a second application start
// handing its file to the first, and a bookmark taken by the running
// instance. One test, because the scenarios share the application's name.
#include "TandroKit/Requests/CLIRequestWire.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>

namespace {

const QString bundle = QStringLiteral(TANDRO_BUNDLE_DIR);

class PrivateBus {
public:
    PrivateBus()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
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
