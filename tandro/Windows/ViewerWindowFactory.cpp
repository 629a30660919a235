#include "tandro/Windows/ViewerWindowFactory.h"

#include "TandroKit/Loading/FileReading.h"
#include "tandro/ViewerViews/FileNotFoundUI.h"
#include "tandro/Windows/ViewerWindowSessionSync.h"

#include <QApplication>
#include <QFileInfo>

namespace tandro {

void ViewerWindowFactory::presentFileNotFound(const QString &path, std::function<void()> removeBookmark)
{
    FileNotFoundUI::present(path, QApplication::activeWindow(), std::move(removeBookmark));
}

// Asked with the name's own bytes: it need not be UTF-8.
bool ViewerWindowFactory::fileExists(const QString &path) const
{
    return DefaultFileReader().fileExists(path);
}

bool ViewerWindowFactory::isDirectory(const QString &path) const
{
    return DefaultFileReader().directoryExists(path);
}

void ViewerWindowFactory::openDroppedFiles(ViewerWindowManager &, const QStringList &, ViewerDocumentWindow *) {}

std::unique_ptr<ViewerWindowSessionSync> ViewerWindowFactory::makeSessionSync(ViewerWindowManager &manager)
{
    return std::make_unique<ViewerWindowSessionSync>(&manager);
}

} // namespace tandro
