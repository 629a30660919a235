#pragma once

#include "TandroRenderKit/Planning/RenderValues.h"
#include "tandro/Viewer/ViewerStore.h"

namespace tandro {

// Which layers of a document's surface stack are visible for its content.
struct SurfaceLayers {
    enum class Status { none, loading, unsupported };

    bool web = false;         // the page (hidden, never removed, when false)
    bool pdf = false;         // the PDF surface
    bool pdfOverlays = false; // find or rotation, page indicator
    Status status = Status::none;

    static SurfaceLayers make(bool rejected, bool isPDF, bool showsLoadingIndicator);
    // For the store's content as it stands. A PDF being loaded shows no
    // indicator either, also before the window has shown anything.
    static SurfaceLayers make(const ViewerStore &store);

    bool operator==(const SurfaceLayers &) const = default;
};

// Whether the stack has a web layer: once made it stays; before that, not
// for a PDF (the loaded kind, else the kind the window was opened on).
bool needsWebSurface(bool webViewExists, const ViewerContentState &content, const FileType &openingFileType);

// The diff the renderer shows: none outside the diff modes, pending while
// the loaded content is not yet the store's file, else the store's diff.
// The rendered diff is always inline.
DiffState rendererDiffState(const ViewerStore &store, ViewerDiffBridge::Layout layout);

} // namespace tandro
