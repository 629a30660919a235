// The real application on a display of its own (Xvfb, no window manager),
// with settings, data and a session bus of the test's own: a session of two
// tab windows comes back after a quit and a rename, closing the last window
// saves and quits, a start from the command-line tool with nothing to open
// shows a blank tab, a missing file shows the alert, the end of the desktop
// session saves the session, and the desktop's recent list keeps what other
// programs wrote. Run by the ctest entry app_real_display; skipped elsewhere.
#include "TandroKit/Foundation/AppBundle.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "TandroKit/Requests/CLIRequestWire.h"
#include "tandro/Session/SessionLayout.h"
#include "tandro/Session/SessionStore.h"
#include "tests/tandro/App/XSessionManager.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <optional>

using namespace tandro;

namespace {

// Runs the built programs as separate processes and judges them from outside, by their windows on
// the X server, their exit codes and the files they leave. Display asks the server for the named
// top-level windows and can close one as a window manager would. The AppRealDisplay fixture starts
// a private bus first, because its address goes into the environment that every program is started
// with, and keeps settings and data in a temporary folder. Tests prepare files or settings, start
// the application or the command-line tool, wait for an exact set of window names, end the
// application, and read the settings file again.
const QString bundle = QStringLiteral(TANDRO_BUNDLE_DIR);

// The top-level windows of the display, as the test sees them from outside.
class Display {
public:
    struct Window {
        xcb_window_t id = 0;
        QString name;
        QRect geometry;
    };

    // The server comes from the DISPLAY variable. xcb_connect returns a connection object even
    // when it fails, so isOpen() asks for the error state instead of testing for null.
    Display() : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~Display() { xcb_disconnect(m_connection); }
    bool isOpen() const { return !xcb_connection_has_error(m_connection); }

    // The windows shown, named (Qt's helper windows have no name).
    QList<Window> windows()
    {
        QList<Window> result;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        // With no window manager to put frames around them, the application's windows are direct
        // children of the root, and their geometry is their place on the screen.
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, root), nullptr);
        if (!tree)
            return result;
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            // A window can vanish between the tree query and this one. The reply is then null,
            // which counts as not shown, and free() accepts null.
            xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr);
            const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            free(attributes);
            if (!viewable)
                continue;
            Window window;
            window.id = children[i];
            // The title in UTF-8. A window without this property, or with one of another type,
            // gives an empty name and is left out below.
            window.name = property(children[i], atom("_NET_WM_NAME"), atom("UTF8_STRING"));
            xcb_get_geometry_reply_t *geometry =
                xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, children[i]), nullptr);
            if (geometry)
                window.geometry = QRect(geometry->x, geometry->y, geometry->width, geometry->height);
            free(geometry);
            if (!window.name.isEmpty())
                result.append(window);
        }
        free(tree);
        return result;
    }

    QStringList names()
    {
        QStringList result;
        for (const Window &window : windows())
            result.append(window.name);
        // The server lists windows in stacking order, which changes as they are raised; sorting
        // makes the names comparable.
        result.sort();
        return result;
    }

    // The tree lists siblings from the bottom up, so of several windows with the same name the
    // lowest is found.
    std::optional<Window> find(const QString &name)
    {
        for (const Window &window : windows()) {
            if (window.name == name)
                return window;
        }
        return std::nullopt;
    }

    // The window of that name, or none (no id, no frame) to fail on.
    Window named(const QString &name) { return find(name).value_or(Window{}); }

    // What the close button of a window manager does.
    void close(xcb_window_t window)
    {
        // A request and not a forced close: the application receives it and may save or ask before
        // the window goes. Fields not set here stay zero.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        // With an empty event mask the server sends the event to the client that created the
        // window.
        xcb_send_event(m_connection, false, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        // xcb buffers requests; without the flush the message could stay in this process while the
        // test waits for the window to go.
        xcb_flush(m_connection);
    }

private:
    xcb_atom_t atom(const char *name)
    {
        // The 0 asks the server to create the atom if it is unknown, so a missing reply means a
        // failed request and gives the none atom.
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return result;
    }
    QString property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
    {
        // The length counts units of four bytes, so up to 4096 bytes of the value are read; a
        // longer one would be cut there.
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, name, type, 0, 1024), nullptr);
        QString value;
        if (reply)
            value = QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply)),
                                      xcb_get_property_value_length(reply));
        free(reply);
        return value;
    }

    xcb_connection_t *m_connection;
};

class AppRealDisplay : public ::testing::Test {
protected:
    // The bus comes up before any program is started, since environment() hands on its address. An
    // ASSERT or a skip here keeps the test body from running.
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !display.isOpen())
            GTEST_SKIP() << "needs an X display (the app_real_display entry runs one)";
        // In the foreground the daemon stays a child that TearDown can end, and it prints its
        // address on standard output, file descriptor 1.
        bus.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        ASSERT_TRUE(bus.waitForStarted() && bus.waitForReadyRead(10000));
        busAddress = QString::fromUtf8(bus.readLine()).trimmed();
        // Canonical, so that paths built from it equal those the application stores after
        // resolving symbolic links.
        root = QDir(home.path()).canonicalPath();
        QDir().mkpath(root + "/docs");
    }
    // Also cleans up after a test that failed halfway, so that no application is left on the
    // display to disturb the window names the next test waits for.
    void TearDown() override
    {
        for (QProcess *app : {&first, &second}) {
            if (app->state() != QProcess::NotRunning) {
                app->kill();
                app->waitForFinished(5000);
            }
        }
        // An application started by the command-line tool is not a child of this process, so it is
        // looked up as the owner of the bus name. That needs the bus, which is why the bus is
        // ended last.
        if (const std::optional<qint64> launched = instancePid(0))
            ::kill(pid_t(*launched), SIGKILL);
        if (bus.state() != QProcess::NotRunning) {
            bus.terminate();
            bus.waitForFinished(5000);
        }
    }

    QString write(const QString &name, const QByteArray &text = "# Text\n")
    {
        const QString path = root + "/docs/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    // The system's environment with the display platform, bus and folders replaced. The
    // application and the tool must get the same values, or they would not find each other on the
    // bus.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
        environment.insert("XDG_CONFIG_HOME", root + "/config");
        environment.insert("XDG_DATA_HOME", root + "/data");
        // Without this the application could register with the session manager of the desktop the
        // tests are run from. start() puts an address back when a test brings its own.
        environment.remove("SESSION_MANAGER");
        return environment;
    }

    // The settings file is touched before the process starts, so the application finds the answer
    // at launch. An ASSERT in here returns from this helper alone; a test notices a failed start
    // when it waits for the windows.
    void start(QProcess &app, const QStringList &arguments, const QString &sessionManager = {})
    {
        // Said no to automatic update checks: the question would be one
        // more window at the second start.
        if (const std::unique_ptr<UserDefaults> stored = settings();
            !stored->hasValue(QStringLiteral("UpdateAutomaticChecks")))
            stored->setBool(QStringLiteral("UpdateAutomaticChecks"), false);
        QProcessEnvironment env = environment();
        if (!sessionManager.isEmpty())
            env.insert("SESSION_MANAGER", sessionManager);
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.setStandardOutputFile(QProcess::nullDevice());
        app.start(bundle + "/tandro", arguments);
        ASSERT_TRUE(app.waitForStarted());
    }

    // Gives the tool's exit code, or -1 when it has not finished within a minute. The application
    // it starts runs on after it.
    int runTool(const QStringList &arguments)
    {
        QProcess tool;
        tool.setProcessEnvironment(environment());
        tool.setStandardOutputFile(QProcess::nullDevice());
        tool.start(bundle + "/tandro-cli", arguments);
        return tool.waitForFinished(60000) ? tool.exitCode() : -1;
    }

    // The application that owns the bus name, once one does.
    std::optional<qint64> instancePid(int waitMs) const
    {
        QElapsedTimer timer;
        timer.start();
        // The body runs before the time is checked, so a wait of 0 still asks once, as TearDown
        // does.
        do {
            QDBusConnection connection = QDBusConnection::connectToBus(busAddress, "tandro-real-display");
            if (connection.interface()) {
                // The reply is an error, and so not valid, as long as no process owns the name.
                const QDBusReply<uint> pid = connection.interface()->servicePid(CLIRequestWire::serviceName());
                if (pid.isValid())
                    return pid.value();
            }
            QThread::msleep(50);
        } while (timer.elapsed() < waitMs);
        return std::nullopt;
    }

    // The whole set has to match: a window too many, such as an unexpected alert, keeps the wait
    // going until it times out. The order of the names given does not matter.
    bool windowsNamed(const QStringList &names, int waitMs = 30000)
    {
        QStringList sorted = names;
        sorted.sort();
        return QTest::qWaitFor([&] { return display.names() == sorted; }, waitMs);
    }

    // Ends the application as the desktop session's end or kill does.
    int terminate(QProcess &app)
    {
        // Sends SIGTERM on Unix. A result of 0 therefore shows that the application handled the
        // signal and left normally; death by the signal itself would give -1.
        app.terminate();
        EXPECT_TRUE(app.waitForFinished(20000));
        return app.exitStatus() == QProcess::NormalExit ? app.exitCode() : -1;
    }

    // The path follows from the XDG_CONFIG_HOME set in environment(). The object is made anew at
    // each call, so values are not read from one that dates from before the application wrote.
    std::unique_ptr<UserDefaults> settings() const
    {
        return UserDefaults::makeWithFile(root + "/config/tandro/" + QString::fromLatin1(AppBundle::identifier) +
                                          ".json");
    }

    std::optional<SessionLayout> savedLayout() const
    {
        const std::unique_ptr<UserDefaults> stored = settings();
        return SessionStore(*stored).savedLayout();
    }

    QTemporaryDir home;
    QString root;
    Display display;
    QProcess bus;
    QString busAddress;
    // Two processes, for the test that starts the application again after a quit; TearDown looks
    // after both.
    QProcess first;
    QProcess second;
};

} // namespace

TEST_F(AppRealDisplay, TwoTabWindowsComeBackAfterAQuitWithTheirTabsSelectionsAndFrames)
{
    QStringList files;
    for (const char *name : {"a.md", "b.md", "c.md", "d.md", "e.md", "f.md"})
        files.append(write(name));
    {
        // The session is prepared in a block of its own, so this settings object is gone before
        // the application opens the same file.
        const std::unique_ptr<UserDefaults> stored = settings();
        SessionStore session(*stored);
        for (const QString &file : files)
            session.noteOpened(file);
        session.noteActive(files[5]);
        // Each group has its tabs, the selected one and a frame as x, y, width and height. The
        // first holds a, b and c with b selected, and "60 40 900 650" becomes QRect(60, 40, 900,
        // 650) below; the second holds d, e and f with f selected.
        session.saveLayout(SessionLayout{{SessionTabGroup{files.mid(0, 3), files[1], "60 40 900 650"},
                                          SessionTabGroup{files.mid(3, 3), files[5], "420 180 800 600"}}});
    }
    start(first, {});
    // A window bears the title of its selected tab, so six files in two groups show as two names.
    ASSERT_TRUE(windowsNamed({"b.md", "f.md"})) << display.names().join(", ").toStdString();
    for (const auto &[name, frame] :
         {std::pair{"b.md", QRect(60, 40, 900, 650)}, std::pair{"f.md", QRect(420, 180, 800, 600)}}) {
        const auto window = display.find(name);
        ASSERT_TRUE(window) << name << " retitled after it was shown";
        EXPECT_EQ(window->geometry, frame) << name;
    }

    // A shown file renamed on disk: its window follows it, and so does the
    // session.
    // At once: a restored tab in sight watches its file before it is drawn.
    const QString renamed = root + "/docs/renamed.md";
    ASSERT_TRUE(QFile::rename(files[1], renamed));
    // The new title shows that the application has noticed the rename; quitting before that could
    // save the old path.
    ASSERT_TRUE(windowsNamed({"renamed.md", "f.md"}));
    EXPECT_EQ(terminate(first), 0);
    const std::optional<SessionLayout> saved = savedLayout();
    ASSERT_TRUE(saved);
    // The groups change places against the layout written above: f.md was the active file, so its
    // window is in front and is saved first. The renamed file takes the place of b.md both as a
    // tab and as the selection.
    const QList<SessionTabGroup> expected{SessionTabGroup{{files[3], files[4], files[5]}, files[5], "420 180 800 600"},
                                          SessionTabGroup{{files[0], renamed, files[2]}, renamed, "60 40 900 650"}};
    EXPECT_EQ(saved->groups, expected) << "f's window, active, in front";

    // Started again: the same windows, tabs, selections and frames.
    start(second, {});
    ASSERT_TRUE(windowsNamed({"renamed.md", "f.md"}));
    EXPECT_EQ(display.named("renamed.md").geometry, QRect(60, 40, 900, 650));
    EXPECT_EQ(display.named("f.md").geometry, QRect(420, 180, 800, 600));
    EXPECT_EQ(terminate(second), 0);
    // The second quit has to save exactly what the first one did, so a round of restoring and
    // saving shifts neither order nor frames.
    EXPECT_EQ(savedLayout()->groups, expected);
}

TEST_F(AppRealDisplay, ClosingTheLastWindowSavesTheSessionAndQuitsKeepingOtherProgramsRecentFiles)
{
    // The list has to be there before the start, in the folder the application is given as
    // XDG_DATA_HOME.
    QDir().mkpath(root + "/data");
    const QByteArray theirs = R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks" xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info">
  <bookmark href="file:///srv/photo.png" added="2024-01-02T10:00:00Z" modified="2024-01-02T10:00:00Z" visited="2024-01-02T10:00:00Z">
    <info><metadata owner="http://freedesktop.org"><mime:mime-type type="image/png"/>
      <bookmark:applications><bookmark:application name="Image Viewer" exec="&apos;viewer %u&apos;" modified="2024-01-02T10:00:00Z" count="2"/></bookmark:applications>
    </metadata></info>
  </bookmark>
</xbel>
)";
    {
        // The block closes the file, which writes it out in full before the application can read
        // it.
        QFile list(root + "/data/recently-used.xbel");
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write(theirs);
    }
    const QString a = write("a.md");
    start(first, {a});
    ASSERT_TRUE(windowsNamed({"a.md"}));
    // The close button's message and not a signal, so the application has to quit by itself once
    // the window is gone.
    display.close(display.named("a.md").id);
    ASSERT_TRUE(first.waitForFinished(20000)) << "the application ends with its last window";
    EXPECT_EQ(first.exitCode(), 0);
    ASSERT_TRUE(savedLayout());
    // Closing the window did not empty the session: the file is still in the layout for the next
    // start.
    EXPECT_EQ(savedLayout()->groups.constFirst().paths, QStringList{a});

    QFile list(root + "/data/recently-used.xbel");
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QByteArray written = list.readAll();
    // The other program's entry is looked for by its address and by its application's name, so
    // losing either would show.
    EXPECT_TRUE(written.contains("file:///srv/photo.png") && written.contains("Image Viewer"));
    // The application's own entry has been added beside it, with the path written as an encoded
    // file URL.
    EXPECT_TRUE(written.contains(QUrl::fromLocalFile(a).toEncoded()) && written.contains("name=\"tandro\""));
}

TEST_F(AppRealDisplay, TheToolAloneStartsTheApplicationWithABlankTabAndAMissingFileShowsTheAlert)
{
    // The tool returns while the application it started stays up, so all the calls in this test
    // reach the same instance.
    EXPECT_EQ(runTool({}), 0);
    ASSERT_TRUE(windowsNamed({"New Tab"})) << display.names().join(", ").toStdString();

    // The tool reports success even though the file is missing; telling the user is left to the
    // application's alert.
    EXPECT_EQ(runTool({root + "/docs/nosuch.md"}), 0);
    // The alert over the blank tab, named after the application.
    ASSERT_TRUE(windowsNamed({"New Tab", "tandro"})) << display.names().join(", ").toStdString();
    display.close(display.named("tandro").id);
    ASSERT_TRUE(windowsNamed({"New Tab"}));

    // Then the first file takes the blank tab's place.
    EXPECT_EQ(runTool({write("a.md")}), 0);
    // The exact match also shows that the blank tab is gone and that no second window was opened.
    ASSERT_TRUE(windowsNamed({"a.md"}));
}

TEST_F(AppRealDisplay, AStartWithOnlyAMissingFileShowsTheAlertThenABlankTab)
{
    start(first, {root + "/docs/nosuch.md"});
    // The alert stands alone at first; the blank tab appears once it has been dismissed.
    ASSERT_TRUE(windowsNamed({"tandro"})) << display.names().join(", ").toStdString();
    display.close(display.named("tandro").id);
    ASSERT_TRUE(windowsNamed({"New Tab"}));
    EXPECT_EQ(terminate(first), 0);
}

TEST_F(AppRealDisplay, TheEndOfTheDesktopSessionSavesTheSessionBeforeAnyWindowCloses)
{
    // Made before the application, which is given its address at the start and registers with it
    // as a client.
    test::XSessionManager sessionManager;
    ASSERT_TRUE(sessionManager.isListening());
    const QString a = write("a.md");
    const QString b = write("b.md");
    start(first, {a, b}, sessionManager.address());
    // Two files named at the start open as two windows, unlike tabs of one, which would show a
    // single name.
    ASSERT_TRUE(windowsNamed({"a.md", "b.md"}));
    // The windows can be up before the registration is done, and a logout sent earlier would have
    // no client to ask.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sessionManager.hasClient(); }, 20000)) << "registered";

    // The desktop session asks its clients to save before it ends.
    sessionManager.logout();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sessionManager.clientSaved(); }, 20000));
    // Read while the application is still running, so the layout can only come from the request to
    // save and not from the exit.
    const std::optional<SessionLayout> saved = savedLayout();
    ASSERT_TRUE(saved) << "saved when asked, with both windows open";
    EXPECT_EQ(saved->groups.size(), 2);

    // Then it ends them; the windows closing take nothing out of the session.
    sessionManager.die();
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitCode(), 0);
    // Read again after the exit: had the closing windows been noted one by one, groups would be
    // missing here.
    EXPECT_EQ(savedLayout()->groups.size(), 2);
    const std::unique_ptr<UserDefaults> stored = settings();
    // The list of open files is kept apart from the layout, so it is checked as well.
    EXPECT_EQ(SessionStore(*stored).openFilePaths(), (QStringList{a, b}));
}
