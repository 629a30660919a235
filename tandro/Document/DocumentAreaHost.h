#pragma once

#include "TandroKit/Page/OpenDisposition.h"
#include "tandro/Document/DocumentSurfaceStack.h"
#include "tandro/Viewer/GitDiffAvailability.h"

#include <QString>

#include <optional>

class QWidget;

namespace tandro {

class ViewerContentState;

// What a document area asks of the window that holds it. A document area
// without a host stands on its own: references open in windows of their
// own, a gone file closes it, it keeps its own history, the page starts
// with its own display settings, and a copied path is relative to the
// document's folder, the diff modes stay selectable and no folder is listed.
class DocumentAreaHost {
public:
    virtual ~DocumentAreaHost() = default;

    // A reference opened in another tab or window; `fragment` (what follows
    // the link's "#", empty for none) is shown there once its file is.
    virtual void openElsewhere(const QString &path, OpenDisposition disposition, const QString &fragment) = 0;
    // The shown file is gone for good: the window holding the area closes.
    virtual void closeWindow() = 0;
    // Back and forward belong to the window: it keeps the places and steps them.
    virtual void stepHistory(int offset) = 0;
    // The code font and CSV number format the page starts with, read when
    // the document area is built.
    virtual DocumentDisplaySettings displaySettings() const = 0;
    // The path that copying a link's path puts on the clipboard.
    virtual std::optional<QString> relativePathForCopy(const QString &path) const = 0;
    // The window whose mouse back and forward buttons, swipes and
    // Alt+Left/Right step the history, read when the area is built.
    virtual QWidget *historyGestureWindow() const = 0;
    // Whether the diff modes make sense for a file.
    virtual GitDiffAvailability gitDiffAvailability(const QString &file) const = 0;
    // What fills the area while a folder is listed; `document` is the
    // window's content, which stays loaded and which the listing follows
    // (its file's current name, its revisions).
    virtual QWidget *makeFolderListing(const QString &folder, const ViewerContentState &document) = 0;
};

} // namespace tandro
