#pragma once

#include "TandroKit/Page/CsvNegativeStyle.h"
#include "tandro/Viewer/DocumentJumpKind.h"
#include "tandro/Viewer/ViewerDisplayMode.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tandro {

// Commands every document surface (web page, PDF view) takes. A surface
// whose view does not exist (not yet made, or gone) does nothing, answers no
// zoom, reports no scroll position and a rotation of 0.
class DocumentSurfaceOperating {
public:
    virtual ~DocumentSurfaceOperating() = default;

    // True while an HTML file is shown directly instead of through the page.
    virtual bool isDirectHTMLMode() const = 0;
    // The new zoom when the surface computed it itself; none when the page
    // reports it later (or there is no view).
    virtual std::optional<double> changeZoom(ZoomChange change) = 0;
    virtual void focusSurface() = 0;
    virtual void toggleFind() = 0;
    virtual void findNext() = 0;
    virtual void findPrevious() = 0;
    virtual void toggleJump(DocumentJumpKind kind) = 0;
    // Prints with the print dialog over `window`; nothing without a window.
    virtual void printDocument(QWidget *window, const QString &jobTitle) = 0;
    // Reports the scroll position, possibly later, possibly never.
    virtual void currentScrollPosition(std::function<void(double)> completion) = 0;
    virtual void rotate(int degrees) = 0;
    virtual int currentRotation() const = 0;
};

// Display settings pushed to a document surface.
class DocumentSurfaceSyncing {
public:
    virtual ~DocumentSurfaceSyncing() = default;

    // None: the page's default family or size.
    virtual void applyCodeFont(const std::optional<QString> &family, std::optional<double> points) = 0;
    virtual void applyCsvNumberFormat(bool grouping, CsvNegativeStyle negativeStyle) = 0;
    virtual void applyJumpAvailability(const DocumentJumpKinds &kinds) = 0;
    // The shown file moved.
    virtual void noteRename(const QString &from, const QString &to) = 0;
};

} // namespace tandro
