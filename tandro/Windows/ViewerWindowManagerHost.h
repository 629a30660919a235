#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tandro {

class ViewerDocumentWindow;

// What the window manager asks of the application that owns it. Main thread
// only.
class ViewerWindowManagerHost {
public:
    virtual ~ViewerWindowManagerHost() = default;

    // Tells the user a file to open is missing, offering to remove its
    // bookmark when `removeBookmark` is given.
    virtual void presentFileNotFound(const QString &path, std::function<void()> removeBookmark) = 0;
    // Files dropped on `window` (supported files, no folders).
    virtual void openDroppedFiles(const QStringList &paths, ViewerDocumentWindow *window) = 0;
    // The application's open dialog, asked for from a window.
    virtual void showOpenPanel() = 0;
};

} // namespace tandro
