#include "tandro/App/AppEntry.h"

#include "TandroKit/Foundation/AppBundle.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "TandroKit/Page/FindOptionsPreference.h"
#include "TandroRenderKit/WebEngineProcess.h"
#include "tandro/App/GitServices.h"
#include "tandro/Document/PlainViewerWindow.h"
#include "tandro/Git/GitCommandFileIndex.h"
#include "tandro/Viewer/DiffDisplayPreference.h"
#include "tandro/Viewer/HeadingJumpLevelDefaults.h"
#include "tandro/Viewer/ZoomStore.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextStream>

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
    QApplication::setApplicationName(QStringLiteral("tandro"));
    QApplication::setOrganizationDomain(QStringLiteral("quorvi.com"));
    // Lets the desktop match our windows to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(AppBundle::identifier));
    QApplication::setApplicationVersion(AppVersion::version());
    // The stores and git services every window shares, for the life of the
    // process.
    UserDefaults &defaults = UserDefaults::standard();
    ZoomStore zoomStore(defaults);
    DiffDisplayPreference diffDisplayPreference(defaults);
    HeadingJumpLevelDefaults headingJumpLevels(defaults);
    FindOptionsPreference findOptions;
    GitServices &git = GitServices::shared();
    PlainViewerWindow::Services services;
    services.defaults = &defaults;
    services.zoomStore = &zoomStore;
    services.diffDisplayPreference = &diffDisplayPreference;
    services.headingJumpLevels = &headingJumpLevels;
    services.findOptions = &findOptions;
    services.diffLoader = &git.diffLoader();
    services.gitFileIndex = git.fileIndex();
    services.gitStatusStore = &git.statusStore();

    int opened = 0;
    for (const QString &argument : QApplication::arguments().mid(1)) {
        if (argument.startsWith(QLatin1Char('-')))
            continue;
        auto *window = new PlainViewerWindow(QFileInfo(argument).absoluteFilePath(), services);
        window->show();
        ++opened;
    }
    if (opened == 0) {
        QTextStream(stderr) << "usage: tandro FILE...\n";
        return 2;
    }
    return app.exec();
}

} // namespace tandro
