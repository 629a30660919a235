#include "tandro/App/AppEntry.h"

#include "TandroKit/Foundation/AppBundle.h"
#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "TandroRenderKit/Process/WebEngineProcess.h"
#include "tandro/App/AppStores.h"
#include "tandro/App/FirstWindowReport.h"
#include "tandro/App/GitServices.h"
#include "tandro/App/ViewerWindowManagerFactory.h"
#include "tandro/CommandLine/AppCLIRequestReceiver.h"
#include "tandro/CommandLine/AppInstanceBus.h"
#include "tandro/Git/GitCommandFileIndex.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerWindowController.h"
#include "tandro/Windows/ViewerWindowManager.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace tandro {

int runApplication(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--version") == 0) {
            QTextStream(stdout) << "tandro " << AppVersion::currentWithBuild() << "\n";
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
    // The stores and git services every window shares, for the life of the
    // process.
    AppStores stores(UserDefaults::standard());
    GitServices &git = GitServices::shared();

    QStringList files;
    for (const QString &argument : QApplication::arguments().mid(1)) {
        if (!argument.startsWith(QLatin1Char('-')))
            files.append(QFileInfo(argument).absoluteFilePath());
    }

    // Requests from the command-line tool and the desktop; one instance per
    // user session. The files of one request open as tabs of one window.
    std::unique_ptr<ViewerWindowManager> windows =
        makeViewerWindowManager(stores, ViewerGitServices{&git.diffLoader(), git.fileIndex(), &git.statusStore()});
    QPointer<ViewerDocumentWindow> lastWindow;
    const auto open = [&](const QStringList &paths, const CLIOpenOptions &options) {
        ViewerDocumentWindow *anchor = nullptr;
        for (const QString &path : paths) {
            const OpenDisposition disposition =
                anchor ? OpenDisposition::newTab
                       : (options.opensInNewWindow ? OpenDisposition::newWindow : OpenDisposition::currentTab);
            ViewerWindowControlling *controller =
                windows->openPath(path, options, disposition, anchor, NewTabPlacement::end);
            if (!controller)
                continue;
            if (!anchor)
                anchor = controller->documentWindow();
            lastWindow = controller->documentWindow();
        }
        // The first file's tab stays selected.
        if (anchor)
            anchor->showWindow();
    };
    AppCLIRequestReceiver receiver(
        open,
        // Through the windows, so their bookmark buttons show it at once.
        [&](const QStringList &paths) { windows->display().addBookmarks(paths); },
        [&] {
            if (lastWindow)
                lastWindow->showWindow();
        });
    if (AppInstanceBus::claim(&receiver, &app) == AppInstanceBus::Claim::ownedByAnother &&
        AppInstanceBus::handOver(files))
        return 0; // the running instance opens them
    open(files, {});
    if (qEnvironmentVariableIsSet("TANDRO_REPORT_FIRST_WINDOW")) {
        // For start-up measurements: one line once the first window is drawn.
        const QList<ViewerWindowControlling *> controllers = windows->allControllers();
        if (auto *first = controllers.isEmpty() ? nullptr : dynamic_cast<ViewerWindowController *>(controllers[0])) {
            FirstWindowReport::watch(first, [] {
                std::fprintf(stderr, "%s\n", FirstWindowReport::line);
                std::fflush(stderr);
            });
        }
    }
    if (files.isEmpty()) {
        // Started to receive a request (the command-line tool starts it so):
        // without a window soon after, there is nothing to show.
        QTimer::singleShot(30000, &app, [] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (widget->isVisible())
                    return;
            }
            QApplication::quit();
        });
    }
    const int status = app.exec();
    // Let running reads end before static objects go (a stuck one is left
    // behind after two seconds rather than holding up the exit).
    finishBlockingWork(2000);
    return status;
}

} // namespace tandro
