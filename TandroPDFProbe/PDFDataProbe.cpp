#include "TandroPDFProbe/PDFDataProbe.h"

#include <poppler-qt6.h>

#include <mutex>

namespace tandro {

namespace {

// Poppler reports syntax errors of damaged files on stderr; a refused file is
// an answer here, not an error worth printing.
void silencePoppler()
{
    static std::once_flag once;
    std::call_once(once, [] { Poppler::setDebugErrorFunction([](const QString &, const QVariant &) {}, QVariant()); });
}

} // namespace

std::unique_ptr<Poppler::Document> PDFDataProbe::makeDocument(const QByteArray &data)
{
    if (data.isEmpty())
        return nullptr;
    silencePoppler();
    // Only loading is asked of poppler: a locked document must not be asked
    // for pages (poppler crashes on that), so nothing here does.
    return Poppler::Document::loadFromData(data);
}

bool PDFDataProbe::isReadable(const QByteArray &data)
{
    return makeDocument(data) != nullptr;
}

} // namespace tandro
