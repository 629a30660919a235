#include "TandroPDFProbe/PDFDataProbe.h"

#include <poppler-qt6.h>

#include <QList>

namespace tandro {

namespace {

// A one-page PDF with nothing on its page, offsets computed as it is written.
QByteArray blankPage()
{
    QByteArray out("%PDF-1.4\n");
    const QList<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 8 8] >>"};
    QList<qsizetype> offsets;
    for (qsizetype index = 0; index < objects.size(); ++index) {
        offsets.append(out.size());
        out += QByteArray::number(index + 1) + " 0 obj\n" + objects[index] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// Done once per process by prepareEngine(), before any document is handed
// out:
// - poppler reports syntax errors of damaged files on stderr; a refused file
//   is an answer here, not an error worth printing;
// - poppler sets up its process-wide colour state (profiles and the colour
//   library's error handler) the first time any page is drawn or read,
//   without a lock: pages first read on several threads at once race on it
//   and can corrupt the heap. One page read here, on one thread, sets it up
//   while no other thread can hold a document yet.
bool readBlankPage()
{
    Poppler::setDebugErrorFunction([](const QString &, const QVariant &) {}, QVariant());
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(blankPage());
    const std::unique_ptr<Poppler::Page> page = document ? document->page(0) : nullptr;
    if (!page)
        return false;
    (void)page->textList();
    return true;
}

} // namespace

bool PDFDataProbe::prepareEngine()
{
    static const bool prepared = readBlankPage(); // thread-safe: other callers wait for it
    return prepared;
}

std::unique_ptr<Poppler::Document> PDFDataProbe::makeDocument(const QByteArray &data)
{
    if (data.isEmpty())
        return nullptr;
    prepareEngine();
    // Only loading is asked of poppler: a locked document must not be asked
    // for pages (poppler crashes on that), so nothing here does.
    return Poppler::Document::loadFromData(data);
}

bool PDFDataProbe::isReadable(const QByteArray &data)
{
    return makeDocument(data) != nullptr;
}

} // namespace tandro
