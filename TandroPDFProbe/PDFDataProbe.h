#pragma once

#include <QByteArray>

#include <memory>

namespace Poppler {
class Document;
}

namespace tandro {

// Answers whether bytes form a PDF that poppler can open, and opens it.
// Stateless; safe from any thread. A locked (password-protected) document
// counts as readable and is returned locked: callers must check isLocked()
// before asking it for pages.
class PDFDataProbe {
public:
    PDFDataProbe() = delete;

    static bool isReadable(const QByteArray &data);
    static std::unique_ptr<Poppler::Document> makeDocument(const QByteArray &data);
    // Sets up poppler's process-wide state from this thread, once; the first
    // makeDocument() does it. False when poppler could not read the page
    // used for it.
    static bool prepareEngine();
};

} // namespace tandro

extern "C" {
extern const double TandroPDFProbeVersionNumber;
extern const unsigned char TandroPDFProbeVersionString[];
}
