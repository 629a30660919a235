/*
 * Turns a page's words into one string with a parallel list of boxes, then searches that string
 * and maps a match back to a rectangle through the shared index. Each character added to the text,
 * separators included, adds one box, and any change has to keep the two in step.
 */
#include "tandro/PDF/PDFTextSearch.h"

#include <poppler-qt6.h>

namespace tandro::PDFTextSearch {

PDFPageText extractText(const Poppler::Page &page)
{
    PDFPageText result;
    const std::vector<std::unique_ptr<Poppler::TextBox>> words = page.textList();
    for (const std::unique_ptr<Poppler::TextBox> &word : words) {
        const QString text = word->text();
        for (int index = 0; index < text.size(); ++index) {
            // Falls back to the whole word's box when the character has none of its own, so the
            // character can still be highlighted.
            const QRectF box =
                word->charBoundingBox(index).isEmpty() ? word->boundingBox() : word->charBoundingBox(index);
            result.text += text[index];
            result.boxes.push_back({float(box.x()), float(box.y()), float(box.width()), float(box.height())});
        }
        if (!word->nextWord()) {
            result.text += QLatin1Char('\n');
            result.boxes.push_back({});
        } else if (word->hasSpaceAfter()) {
            result.text += QLatin1Char(' ');
            result.boxes.push_back({});
        }
    }
    return result;
}

std::vector<PDFFoundText> find(const PDFPageText &text, int page, const QString &query, bool caseSensitive)
{
    std::vector<PDFFoundText> found;
    if (query.isEmpty())
        return found;
    const Qt::CaseSensitivity sensitivity = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.text.indexOf(query, from, sensitivity);
        if (at < 0)
            break;
        // Resuming behind the match keeps hits apart: "aa" in "aaaa" is found at 0 and 2, not at
        // 1.
        from = at + query.size();
        const QString covered = text.text.mid(at, query.size());
        if (covered.contains(QLatin1Char('\n')))
            continue;
        QRectF area;
        for (qsizetype index = at; index < from && index < qsizetype(text.boxes.size()); ++index) {
            const PDFPageText::Box &box = text.boxes[std::size_t(index)];
            // Separators add nothing to the area. For "a b" with letter boxes at x 10 and 18, each
            // 5 wide, the rectangle runs from 10 to 23.
            if (box.width > 0 || box.height > 0)
                area |= QRectF(box.x, box.y, box.width, box.height);
        }
        PDFFoundText hit;
        hit.hit.page = page;
        // A query of one blank matches separators only; such a hit is kept but has no rectangle.
        if (!area.isNull())
            hit.hit.rects.push_back(area);
        hit.text = covered;
        found.push_back(std::move(hit));
    }
    return found;
}

bool matchesQuery(const QString &found, const QString &query, bool caseSensitive)
{
    if (caseSensitive)
        return found == query;
    return found.compare(query, Qt::CaseInsensitive) == 0;
}

} // namespace tandro::PDFTextSearch
