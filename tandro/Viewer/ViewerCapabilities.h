#pragma once

#include "tandro/Viewer/DocumentJumpKind.h"
#include "tandro/Viewer/GitDiffAvailability.h"
#include "tandro/Viewer/ViewerDisplayMode.h"

#include <QList>
#include <QString>

namespace tandro {

class ViewerStore;

// What the shown document allows: menus, toolbar items, keyboard commands and
// jump bars are enabled from it. Computed on demand, never stored.
struct ViewerCapabilities {
    bool canPrint = false;
    bool canFind = false;
    bool canJump = false;
    bool canJumpToFunctionDefinition = false;
    bool canJumpToChangeBlock = false;
    bool canJumpToHeading = false;
    bool canZoom = false;
    bool canToggleSourceMode = false;
    bool canSelectPreviewMode = false;
    bool canSelectSourceMode = false;
    bool canToggleLineNumbers = false;
    bool canBookmark = false;
    bool canSelectDiffMode = false;
    bool canSelectRenderedDiffMode = false;
    bool canToggleDiffLayout = false;
    bool canRotate = false;

    // heading, then changeBlock, then functionDefinition, each when allowed.
    QList<DocumentJumpKind> availableJumpKinds() const;

    // Whether the display mode may be chosen now.
    bool allowsMode(ViewerDisplayMode mode) const;

    bool operator==(const ViewerCapabilities &) const = default;
};

namespace ViewerCapabilitiesFactory {
// `fileURL` is the current document's path (the store's pending file, else the
// one the window was opened with); while a new file loads, its kind can differ
// from the kind of the content still shown.
ViewerCapabilities make(const ViewerStore &store, bool isPresentingDocument, const QString &fileURL,
                        GitDiffAvailability gitDiffAvailability, bool isDirectHTMLMode);
} // namespace ViewerCapabilitiesFactory

} // namespace tandro
