/*
 * Builds a PDF as one byte string, object by object, noting the byte offset at which each object
 * starts. Those offsets become the cross-reference table at the end, so nothing may be inserted
 * into the output afterwards. Objects refer to each other by number, and the numbers follow from
 * the order of the calls: catalog, page tree, font, then a page and its content stream in turn.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace tandro::test {

// One page of a generated PDF: its media box, its own /Rotate and lines of
// Helvetica text from the top left.
struct PDFFixturePage {
    // In PDF points, 72 to the inch: the default is US Letter.
    double width = 612;
    double height = 792;
    int rotate = 0;
    QStringList lines;
};

// Writes a small, valid PDF in memory. Large documents (a thousand pages, a
// huge page) are made this way at run time instead of being committed.
inline QByteArray makePDF(const std::vector<PDFFixturePage> &pages)
{
    QByteArray out("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    std::vector<qsizetype> offsets;
    // The offset is stored first, so the new size of the list is the object's number: the first
    // object gets 1.
    auto object = [&](const QByteArray &body) {
        offsets.push_back(out.size());
        out += QByteArray::number(qsizetype(offsets.size())) + " 0 obj\n" + body + "\nendobj\n";
    };
    // Objects 1 to 3 are the catalog, the page tree and the font. Each page takes two numbers, so
    // three pages are objects 4, 6 and 8, with their contents in 5, 7 and 9.
    const qsizetype firstPage = 4;
    QByteArray kids;
    for (std::size_t i = 0; i < pages.size(); ++i)
        kids += QByteArray::number(firstPage + qsizetype(i) * 2) + " 0 R ";
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(qsizetype(pages.size())) + " >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (const PDFFixturePage &page : pages) {
        QByteArray stream;
        // PDF measures y from the bottom edge: on a page 792 high the baselines are at 752, 736,
        // 720 and so on.
        double y = page.height - 40;
        for (const QString &line : page.lines) {
            QByteArray text = line.toLatin1();
            // Backslashes go first; otherwise those added before the parentheses would be doubled
            // in turn.
            text.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
            stream += "BT /F1 12 Tf 36 " + QByteArray::number(y) + " Td (" + text + ") Tj ET\n";
            y -= 16;
        }
        // The page is not written yet: for the first page three objects exist, the page becomes 4
        // and its contents 3 + 2 = 5.
        const qsizetype contents = qsizetype(offsets.size()) + 2;
        QByteArray pageBody = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(page.width) + " " +
                              QByteArray::number(page.height) + "] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                              QByteArray::number(contents) + " 0 R";
        if (page.rotate != 0)
            pageBody += " /Rotate " + QByteArray::number(page.rotate);
        object(pageBody + " >>");
        object("<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "endstream");
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(qsizetype(offsets.size()) + 1) + "\n0000000000 65535 f \n";
    // The format wants entries of exactly 20 bytes, hence the padding and the space before the
    // line end. The catalog follows a 15 byte header, so its entry starts with 0000000015.
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(qsizetype(offsets.size()) + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

} // namespace tandro::test
