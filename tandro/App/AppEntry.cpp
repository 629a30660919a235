#include "tandro/App/AppEntry.h"

#include "TandroKit/AppBundle.h"

#include <QApplication>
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
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tandro"));
    QApplication::setOrganizationDomain(QStringLiteral("quorvi.com"));
    QApplication::setApplicationVersion(AppVersion::version());
    QTextStream(stderr) << "tandro: no viewer windows yet\n";
    return 0;
}

} // namespace tandro
