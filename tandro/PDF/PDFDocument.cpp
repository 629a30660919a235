/*
 * Turns PDF bytes into a record of page sizes plus one parked poppler document. load() opens the
 * bytes, turns down what cannot be shown, measures each page and stamps the result with a fresh
 * identity. openEngineDocument() then hands the parked document to its first caller and parses the
 * kept bytes again for later ones.
 */
#include "tandro/PDF/PDFDocument.h"

#include "TandroPDFProbe/PDFDataProbe.h"

#include <poppler-qt6.h>

#include <atomic>
#include <cmath>

namespace tandro {

namespace {

// Poppler's own limit is far below; beyond it a page is a broken box.
constexpr double largestSide = 200000;

// One NaN, infinite, zero or negative side discards both, so the empty QSizeF of a page that could
// not be made (-1 by -1) becomes 612 by 792. A 300000 by 500 page is only clamped, to 200000 by
// 500.
QSizeF sanePageSize(const QSizeF &size)
{
    const bool usable =
        std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 0 && size.height() > 0;
    if (!usable)
        return {612, 792};
    return {std::min(size.width(), largestSide), std::min(size.height(), largestSide)};
}

// Starts at 1 so that 0, the initial identity in the find engine's caches, never matches a loaded
// document.
std::atomic<quint64> nextIdentity{1};

} // namespace

QString pdfLoadFailureMessageKey(PDFLoadFailure failure)
{
    switch (failure) {
    case PDFLoadFailure::none:
        return {};
    case PDFLoadFailure::unreadable:
        return QStringLiteral("viewer.pdf.unreadable");
    case PDFLoadFailure::locked:
        return QStringLiteral("viewer.pdf.locked");
    case PDFLoadFailure::noPages:
        return QStringLiteral("viewer.pdf.noPages");
    }
    return {};
}

PDFDocument::~PDFDocument() = default;

PDFDocument::Load PDFDocument::load(const QByteArray &data)
{
    std::unique_ptr<Poppler::Document> opened = PDFDataProbe::makeDocument(data);
    if (!opened)
        return {nullptr, PDFLoadFailure::unreadable};
    if (opened->isLocked())
        return {nullptr, PDFLoadFailure::locked};
    const int count = opened->numPages();
    if (count <= 0)
        return {nullptr, PDFLoadFailure::noPages};

    std::shared_ptr<PDFDocument> document(new PDFDocument);
    document->m_data = data;
    document->m_pageSizes.reserve(std::size_t(count));
    for (int index = 0; index < count; ++index) {
        // A page poppler cannot make still takes its place in the column.
        const std::unique_ptr<Poppler::Page> page = opened->page(index);
        document->m_pageSizes.push_back(sanePageSize(page ? page->pageSizeF() : QSizeF()));
    }
    document->m_identity = nextIdentity.fetch_add(1);
    document->m_opened = std::move(opened);
    return {std::move(document), PDFLoadFailure::none};
}

std::unique_ptr<Poppler::Document> PDFDocument::openEngineDocument() const
{
    {
        // The move leaves m_opened null, which sends the next caller to the parse below. That
        // parse runs outside the lock, so threads opening their own copies do not wait for each
        // other.
        std::lock_guard lock(m_mutex);
        if (m_opened)
            return std::move(m_opened);
    }
    std::unique_ptr<Poppler::Document> fresh = PDFDataProbe::makeDocument(m_data);
    if (fresh && fresh->isLocked())
        return nullptr;
    return fresh;
}

} // namespace tandro
