#include "tandro/App/AppEntry.h"

#include "TandroKit/Foundation/AppBundle.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "TandroRenderKit/WebEngineProcess.h"
#include "tandro/Viewer/PlainViewerWindow.h"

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
    int opened = 0;
    for (const QString &argument : QApplication::arguments().mid(1)) {
        if (argument.startsWith(QLatin1Char('-')))
            continue;
        auto *window = new PlainViewerWindow(QFileInfo(argument).absoluteFilePath(), UserDefaults::standard());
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
