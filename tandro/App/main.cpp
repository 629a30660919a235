#include "TandroKit/AppBundle.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--version") == 0) {
            QTextStream(stdout) << "tandro " << tandro::AppVersion::version() << " (" << tandro::AppVersion::build()
                                << ")\n";
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tandro"));
    QApplication::setOrganizationDomain(QStringLiteral("quorvi.com"));
    QApplication::setApplicationVersion(tandro::AppVersion::version());
    QTextStream(stderr) << "tandro: no viewer windows yet\n";
    return 0;
}
