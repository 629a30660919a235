#pragma once

#include "TandroKit/Page/OpenDisposition.h"
#include "tandro/Document/DocumentSurfaceStack.h"
#include "tandro/Windows/ViewerWindowKind.h"

#include <QString>

#include <functional>

namespace tandro {

class ManagedViewerWindow;
class ViewerDocumentWindow;

// What a viewer window or a blank tab asks of the manager that owns it.
class ViewerWindowHost {
public:
    virtual ~ViewerWindowHost() = default;

    // Opens a file or folder in another tab or window, as a new tab after
    // `from`'s last spawned tab (`afterSource`) or at its group's end; a
    // link's `fragment` (empty for none) is shown once the file is.
    virtual void openElsewhere(const QString &path, OpenDisposition disposition, NewTabPlacement placement,
                               ViewerDocumentWindow *from, const QString &fragment) = 0;
    // Opens a file in the place of the tab `tab`: a current-tab request from
    // it, once the file is known to be there (asked off the main thread).
    // `done` is told the window that shows it; none when it is not opened
    // (the user is told why).
    virtual void replaceWithDocument(const QString &path, ViewerDocumentWindow *tab,
                                     std::function<void(ManagedViewerWindow *)> done) = 0;
    // The code font and CSV number format a new page starts with.
    virtual DocumentDisplaySettings displaySettings() const = 0;
    // How the user last toggled any sidebar; collapsed when unknown.
    virtual bool lastToggledCollapsed() const = 0;
    // The user toggled a sidebar: new windows start that way.
    virtual void sidebarToggled(bool collapsed) = 0;
};

} // namespace tandro
