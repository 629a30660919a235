/*
 * Turns the raw bytes of a text file into text and answers the questions that have to be settled
 * on the bytes first. detect picks the encoding, and the other byte functions take that encoding
 * as given instead of looking again, apart from decodeWhole, which checks for the BOM itself. NUL
 * and line searches work in whole code units, so their input must start on a unit boundary.
 */
#include "TandroKit/Loading/TextDecoding.h"

#include "TandroKit/Loading/LoadingLimits.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <cstring>

namespace tandro::TextDecoding {

TextEncoding detect(const QByteArray &head)
{
    if (head.startsWith("\xEF\xBB\xBF"))
        return TextEncoding::utf8WithBOM;
    if (head.startsWith("\xFF\xFE"))
        return TextEncoding::utf16LE;
    if (head.startsWith("\xFE\xFF"))
        return TextEncoding::utf16BE;
    return TextEncoding::utf8;
}

qsizetype bomLength(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::utf8:
        return 0;
    case TextEncoding::utf8WithBOM:
        return 3;
    case TextEncoding::utf16LE:
    case TextEncoding::utf16BE:
        return 2;
    }
    return 0;
}

qsizetype unitSize(TextEncoding encoding)
{
    return encoding == TextEncoding::utf16LE || encoding == TextEncoding::utf16BE ? 2 : 1;
}

bool containsNul(const QByteArray &bytes, TextEncoding encoding)
{
    // A plain byte search fits one-byte units only: in UTF-16LE the letter A is 41 00, so ordinary
    // text is full of zero bytes. Below, both bytes of a pair must be zero.
    if (unitSize(encoding) == 1)
        return std::memchr(bytes.constData(), 0, static_cast<size_t>(bytes.size())) != nullptr;
    const char *data = bytes.constData();
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        if (data[i] == 0 && data[i + 1] == 0)
            return true;
    }
    return false;
}

qsizetype endOfLastLine(const QByteArray &bytes, TextEncoding encoding)
{
    const char *data = bytes.constData();
    switch (encoding) {
    case TextEncoding::utf8:
    case TextEncoding::utf8WithBOM: {
        // In UTF-8 the byte 0A never occurs inside a multi-byte character, so scanning backwards
        // byte by byte cannot hit a false line feed.
        for (qsizetype i = bytes.size() - 1; i >= 0; --i) {
            if (data[i] == '\n')
                return i + 1;
        }
        return 0;
    }
    case TextEncoding::utf16LE:
    case TextEncoding::utf16BE: {
        const bool little = encoding == TextEncoding::utf16LE;
        // Clearing the lowest bit rounds the size down to whole pairs: 7 bytes become 6 and the
        // scan starts at offset 4. With 0 or 1 byte it starts at -2 and the result is 0.
        for (qsizetype i = (bytes.size() & ~qsizetype(1)) - 2; i >= 0; i -= 2) {
            const char lo = little ? data[i] : data[i + 1];
            const char hi = little ? data[i + 1] : data[i];
            // The high byte has to be checked too: in little endian, 0A 01 is U+010A and no line
            // feed.
            if (lo == '\n' && hi == 0)
                return i + 2;
        }
        return 0;
    }
    }
    return 0;
}

void normalize(QString &text)
{
    // Only the pair is folded; a CR without a following LF stays in the text.
    if (text.contains(QLatin1Char('\r')))
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.contains(QChar(0)))
        text.replace(QChar(0), QChar(QChar::ReplacementCharacter));
}

QString decodeWhole(const QByteArray &bytes, TextEncoding encoding)
{
    // Drop the BOM only when it is there: the encoding may have been
    // decided from other bytes than these.
    const qsizetype skip = detect(bytes) == encoding ? bomLength(encoding) : 0;
    const QByteArrayView body(bytes.constData() + skip, bytes.size() - skip);
    QString text;
    switch (encoding) {
    case TextEncoding::utf8:
    case TextEncoding::utf8WithBOM:
        text = QString::fromUtf8(body);
        break;
    case TextEncoding::utf16LE:
    case TextEncoding::utf16BE: {
        QStringDecoder decoder(encoding == TextEncoding::utf16LE ? QStringConverter::Utf16LE
                                                                 : QStringConverter::Utf16BE,
                               QStringConverter::Flag::Stateless);
        text = decoder.decode(body);
        break;
    }
    }
    normalize(text);
    return text;
}

bool htmlDeclaresCharset(const QString &text)
{
    // The part before charset cannot cross a closing bracket, so the match stays inside one tag.
    // It accepts both a charset attribute and the older form with charset= inside the content
    // attribute.
    thread_local const QRegularExpression meta(QStringLiteral(R"(<meta\s[^>]*charset\s*=)"),
                                               QRegularExpression::CaseInsensitiveOption);
    // The limit is applied to UTF-16 units of the decoded text, not to bytes of the file.
    return meta.match(QStringView(text).left(LoadingLimits::htmlCharsetSniffBytes)).hasMatch();
}

} // namespace tandro::TextDecoding
