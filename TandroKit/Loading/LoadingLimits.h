#pragma once

#include <QtGlobal>

// Every size rule of loading, in one place. Sizes are decided from stat()
// before anything is read, so no limit here is ever exceeded in memory by
// more than one read buffer.
namespace tandro::LoadingLimits {

// Text up to this size is loaded whole; larger text is streamed in chunks.
inline constexpr qint64 wholeTextBytes = 4 * 1024 * 1024;

// Size of one streamed chunk (the first one included). A chunk ends after
// the last line feed inside this window.
inline constexpr qint64 chunkBytes = 512 * 1024;

// How far a chunk may run on to end on a line boundary; past it the chunk is
// cut mid-line (on a character boundary). No further than the chunk itself: a
// line longer than a chunk is cut into chunks like any other text, so no read
// and no append costs more than one chunk (a 200 MB line once kept reading
// 4 MB pieces, each merged into the line on screen).
inline constexpr qint64 maxChunkLineSearchBytes = chunkBytes;

// Kinds the page can only show whole (HTML, SVG, Mermaid) are refused as
// too large above this.
inline constexpr qint64 wholeDocumentBytes = 16 * 1024 * 1024;

// Images shown directly and images embedded into a Markdown document.
inline constexpr qint64 imageBytes = 52428800; // 50 MiB

// All images embedded into one Markdown document together.
inline constexpr qint64 embeddedImagesPerDocumentBytes = 64 * 1024 * 1024;

// PDF documents.
inline constexpr qint64 pdfBytes = 512 * 1024 * 1024;

// An XSLT stylesheet named by an XML document.
inline constexpr qint64 stylesheetBytes = 4 * 1024 * 1024;

// Bytes looked at to sniff an HTML document's declared character set.
inline constexpr qint64 htmlCharsetSniffBytes = 4096;

// Bytes looked at to tell an image by its content.
inline constexpr qint64 imageMagicBytes = 32;

} // namespace tandro::LoadingLimits
