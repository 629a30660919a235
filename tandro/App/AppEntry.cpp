#include "tandro/App/AppEntry.h"

#include "TandroKit/Foundation/AppBundle.h"
#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/Foundation/FileNameCoding.h"
#include "TandroKit/Foundation/Strings.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "TandroRenderKit/Process/WebEngineProcess.h"
#include "tandro/App/AppDelegate.h"
#include "tandro/App/FirstWindowReport.h"
#include "tandro/App/GitServices.h"
#include "tandro/App/MainWindow.h"
#include "tandro/CommandLine/AppInstanceBus.h"
#include "tandro/Desktop/DesktopRecentFiles.h"
#include "tandro/Git/GitCommandFileIndex.h"
#include "tandro/ViewerViews/SettingsMovedAsideAlert.h"
#include "tandro/ViewerViews/SettingsNotSavedAlert.h"
#include "tandro/Windows/ViewerWindowController.h"
#include "tandro/Windows/ViewerWindowManager.h"

#include <QApplication>
#include <QFileInfo>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace tandro {

namespace {

int signalSocket[2] = {-1, -1};

void forwardSignal(int)
{
    const char byte = 1;
    // Only what is safe in a signal handler: the main loop does the rest.
    [[maybe_unused]] const ssize_t written = ::write(signalSocket[0], &byte, 1);
}

// A request to end (SIGTERM: the end of the desktop session under systemd,
// or kill; SIGINT: Ctrl+C in a terminal; SIGHUP: the terminal went away)
// quits the way Quit does, so the session is saved.
void quitOnTerminationSignals(AppDelegate &delegate)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSocket) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalSocket[1], QSocketNotifier::Read, &delegate);
    QObject::connect(notifier, &QSocketNotifier::activated, &delegate, [&delegate, notifier] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(signalSocket[1], &byte, 1);
        notifier->setEnabled(false);
        delegate.quit();
    });
    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

} // namespace

int runApplication(int argc, char *argv[])
{
    // Answered before anything starts: no window, no instance asked.
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--version") == 0) {
            QTextStream(stdout) << "tandro " << AppVersion::currentWithBuild() << "\n";
            return 0;
        }
        if (qstrcmp(argv[i], "--help") == 0 || qstrcmp(argv[i], "-h") == 0) {
            QTextStream(stdout) << localized("app.help") << "\n";
            return 0;
        }
    }
    prepareWebEngineProcess();
    QApplication app(argc, argv);
    followDesktopAppearance();
    QApplication::setApplicationName(QStringLiteral("tandro"));
    QApplication::setOrganizationDomain(QStringLiteral("quorvi.com"));
    // Lets the desktop match our windows to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(AppBundle::identifier));
    QApplication::setApplicationVersion(AppVersion::version());
    // The delegate decides when the application ends: with its last tab
    // window, not with any last window (an alert, the open dialog).
    QApplication::setQuitOnLastWindowClosed(false);
    // A settings write that fails is told to the user, naming the file.
    SettingsNotSavedAlert::follow(UserDefaults::standard(), &app);
    // So does a damaged one that had to be moved aside, with where it is.
    SettingsMovedAsideAlert::follow(UserDefaults::standard(), &app);

    QStringList files;
    // Every byte kept: a file name need not be UTF-8.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(decodeFileName(argv[i]));
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // A desktop session restarting us names its session: not a file.
        if (arguments[i] == QLatin1String("-session")) {
            ++i;
            continue;
        }
        if (!arguments[i].startsWith(QLatin1Char('-')))
            files.append(QFileInfo(arguments[i]).absoluteFilePath());
    }

    GitServices &git = GitServices::shared();
    AppDelegate delegate(UserDefaults::standard(), std::make_unique<DesktopRecentFiles>(),
                         ViewerGitServices{&git.diffLoader(), git.fileIndex(), &git.statusStore()});
    // One instance per user session: a second start hands its files to the
    // first (with none, the first comes forward).
    if (AppInstanceBus::claim(&delegate.cliRequestReceiver(), &app) == AppInstanceBus::Claim::ownedByAnother &&
        AppInstanceBus::handOver(files))
        return 0;

    // A desktop session that ends asks for the session first; the windows
    // close afterwards.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &delegate,
                     [&delegate](QSessionManager &) { delegate.saveSession(); });
    quitOnTerminationSignals(delegate);
    if (qEnvironmentVariableIsSet("TANDRO_REPORT_FIRST_WINDOW")) {
        // For start-up measurements: one line once the window in front is drawn.
        QObject::connect(&delegate, &AppDelegate::launchFinished, &delegate, [&delegate] {
            if (ViewerWindowController *front = MainWindow::viewerWindow()) {
                FirstWindowReport::watch(front, [] {
                    std::fprintf(stderr, "%s\n", FirstWindowReport::line);
                    std::fflush(stderr);
                });
            }
            // And one line for each window opened later.
            QObject::connect(&delegate.windowManager(), &ViewerWindowManager::viewerWindowOpened, &delegate,
                             [](ManagedViewerWindow *opened) {
                                 if (auto *controller = dynamic_cast<ViewerWindowController *>(opened))
                                     FirstWindowReport::watch(controller, [] {
                                         std::fprintf(stderr, "%s\n", FirstWindowReport::laterLine);
                                         std::fflush(stderr);
                                     });
                             });
        });
    }
    if (qEnvironmentVariableIsSet("TANDRO_REPORT_STALLS")) {
        // For measurements of a restore: the main loop's longest stall until
        // the session is back and its window in front drawn, and a second
        // more for the windows behind.
        auto *stalls = FirstWindowReport::watchStalls(&delegate);
        QObject::connect(&delegate, &AppDelegate::launchFinished, &delegate, [stalls] {
            const auto report = [stalls] {
                QTimer::singleShot(1000, stalls, [stalls] {
                    std::fprintf(stderr, "%s%lld\n", FirstWindowReport::stallLine,
                                 static_cast<long long>(stalls->longestStallMs()));
                    std::fflush(stderr);
                });
            };
            if (ViewerWindowController *front = MainWindow::viewerWindow())
                FirstWindowReport::watch(front, report);
            else
                report();
        });
    }
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching(files);
    const int status = app.exec();
    // The windows the quit closed are deleted on a later turn, which no
    // longer comes: now, before the engine's profile goes.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Let running reads and writes end before static objects go (a stuck one
    // is left behind after two seconds rather than holding up the exit).
    finishBlockingWork(2000);
    return status;
}

} // namespace tandro
