#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace tandro {

// How the bytes of a text file are turned into text. UTF-8 (with or without
// BOM) and UTF-16 with BOM are recognised; everything else is read as UTF-8
// with invalid bytes shown as U+FFFD, never refused.
enum class TextEncoding { utf8, utf8WithBOM, utf16LE, utf16BE };

namespace TextDecoding {

// The encoding a file's first bytes announce (at least 3 bytes are needed to
// see every BOM; fewer simply means UTF-8).
TextEncoding detect(const QByteArray &head);
// Length of the BOM of that encoding (0 for plain UTF-8).
qsizetype bomLength(TextEncoding encoding);
// Bytes of one code unit (1 or 2): chunks are cut only at multiples of it.
qsizetype unitSize(TextEncoding encoding);

// True when the bytes (after the BOM) hold a NUL character: a zero byte in
// UTF-8, a zero code unit in UTF-16.
bool containsNul(const QByteArray &bytes, TextEncoding encoding);

// One past the last line feed in `bytes` (0 when there is none), in the given
// encoding; `bytes` starts on a code-unit boundary.
qsizetype endOfLastLine(const QByteArray &bytes, TextEncoding encoding);

// The text of a whole file: BOM dropped, decoded, CRLF folded to LF, NUL
// shown as U+FFFD.
QString decodeWhole(const QByteArray &bytes, TextEncoding encoding);

// CRLF folded to LF and NUL shown as U+FFFD, in place.
void normalize(QString &text);

// True when an HTML document declares its character set in a meta element
// within its first characters (LoadingLimits::htmlCharsetSniffBytes).
bool htmlDeclaresCharset(const QString &text);

} // namespace TextDecoding

} // namespace tandro
