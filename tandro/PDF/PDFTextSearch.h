#pragma once

#include "tandro/PDF/PDFTextHit.h"

#include <QString>

#include <vector>

namespace Poppler {
class Page;
}

namespace tandro {

// A page's text in reading order with the box of every character, in points
// on the page as the file shows it. Words are joined by a blank where the
// page has space between them and lines by a line feed; those separators
// have empty boxes. Boxes are floats to keep a cached page small.
struct PDFPageText {
    struct Box {
        float x = 0, y = 0, width = 0, height = 0;
    };
    QString text;
    std::vector<Box> boxes;

    qint64 sizeInBytes() const { return text.size() * 2 + qint64(boxes.size() * sizeof(Box)); }
};

// A hit with the text it covers, for the model's check.
struct PDFFoundText {
    PDFTextHit hit;
    QString text;
};

namespace PDFTextSearch {

// Reads a page's words; blocking, on the thread that owns the page.
PDFPageText extractText(const Poppler::Page &page);

// Every occurrence of `query` in the page's text, left to right, not
// overlapping; matches never run across a line end.
std::vector<PDFFoundText> find(const PDFPageText &text, int page, const QString &query, bool caseSensitive);

// Whether found text is the query: equal, or equal but for letter case when
// matching ignores case.
bool matchesQuery(const QString &found, const QString &query, bool caseSensitive);

} // namespace PDFTextSearch

} // namespace tandro
