#pragma once

#include <QSizeF>
#include <QTransform>

#include <atomic>

class QPrinter;

namespace tandro {

class PDFDocument;

namespace PDFPrinting {

// Where a page goes on the paper: pages larger than the printable area
// shrink to fit, smaller ones keep their size; a page whose orientation
// differs from the paper's is turned a quarter (auto-rotation). Sizes in
// the same unit; the transform maps the page's rectangle from the origin
// onto the paper.
QTransform placement(const QSizeF &page, const QSizeF &paper);

// Prints every page, turned by the rotation the user added, through Qt's
// print support. Blocking: call it off the main thread (painting on a
// printer is allowed there). False when nothing could be printed or it was
// cancelled.
bool print(const PDFDocument &document, int addedRotation, QPrinter &printer,
           const std::atomic<bool> *cancelled = nullptr);

} // namespace PDFPrinting

} // namespace tandro
