/*
 * Decides where an open request lands and which existing window can take it, reading only the
 * windows' roles and tab groups and changing nothing. reusableController narrows the candidates to
 * viewers and passes them to reusableWindow, which applies the disposition. The order of the
 * candidates matters, because the first match wins.
 */
#include "tandro/Windows/ViewerWindowOpenPolicy.h"

#include "tandro/Windows/TabGroupWindow.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerWindowControlling.h"

#include <optional>

namespace tandro::ViewerWindowOpenPolicy {

namespace {

// A missing window or controller gives nullopt, which equals no role, so effectiveDisposition
// leaves a request without an anchor as it is.
std::optional<ViewerWindowControlling::Role> roleOf(const ViewerDocumentWindow *window)
{
    if (!window || !window->controller())
        return std::nullopt;
    return window->controller()->windowRole();
}

} // namespace

OpenDisposition effectiveDisposition(OpenDisposition disposition, const ViewerDocumentWindow *anchor)
{
    switch (disposition) {
    case OpenDisposition::newTab:
        return roleOf(anchor) == ViewerWindowControlling::Role::slide ? OpenDisposition::newWindow
                                                                      : OpenDisposition::newTab;
    case OpenDisposition::currentTab:
        return roleOf(anchor) == ViewerWindowControlling::Role::blankTab ? OpenDisposition::newTab
                                                                         : OpenDisposition::currentTab;
    case OpenDisposition::newWindow:
    case OpenDisposition::slideWindow:
        break;
    }
    return disposition;
}

ViewerWindowControlling *reusableController(const QList<ViewerWindowControlling *> &candidates,
                                            OpenDisposition disposition, ViewerDocumentWindow *anchor)
{
    QList<ViewerWindowControlling *> viewers;
    for (ViewerWindowControlling *candidate : candidates) {
        // Appending keeps the candidates' order and drops null entries, so the first element taken
        // for the current tab is a real viewer.
        if (candidate && candidate->windowRole() == ViewerWindowControlling::Role::viewer)
            viewers.append(candidate);
    }
    return reusableWindow(viewers, disposition, anchor);
}

ViewerWindowControlling *reusableWindow(const QList<ViewerWindowControlling *> &candidates, OpenDisposition disposition,
                                        ViewerDocumentWindow *anchor)
{
    switch (disposition) {
    case OpenDisposition::newWindow:
    case OpenDisposition::slideWindow:
        return nullptr;
    case OpenDisposition::currentTab:
        // The anchor is not consulted here: a window in another group can take the request.
        return candidates.isEmpty() ? nullptr : candidates.constFirst();
    case OpenDisposition::newTab:
        break;
    }
    if (!anchor)
        return nullptr;
    const TabGroupWindow *group = TabGroupWindow::groupOf(anchor);
    // An anchor outside a tab group counts as a group of one, so a candidate shown in the anchor
    // itself is still found.
    const QList<ViewerDocumentWindow *> windows = group ? group->windows() : QList<ViewerDocumentWindow *>{anchor};
    for (ViewerWindowControlling *candidate : candidates) {
        ViewerDocumentWindow *window = candidate ? candidate->documentWindow() : nullptr;
        if (window && windows.contains(window))
            return candidate;
    }
    return nullptr;
}

} // namespace tandro::ViewerWindowOpenPolicy
