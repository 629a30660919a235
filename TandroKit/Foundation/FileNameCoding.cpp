/*
 * Converts file names between bytes and QString without losing bytes that are not UTF-8. Decoding
 * walks the bytes, taking a valid sequence as a character and any other byte as a lone low
 * surrogate; encoding finds those surrogates and restores the bytes. Names without such bytes take
 * the plain Qt conversion in both directions.
 */
#include "TandroKit/Foundation/FileNameCoding.h"

#include <QUrl>

namespace tandro {

namespace {

// The code point of the valid UTF-8 sequence at `p`, and its length; a
// length of 0 when the sequence is not valid (overlong, a surrogate, past
// U+10FFFF, cut short).
struct Sequence {
    char32_t codePoint = 0;
    qsizetype length = 0;
};

Sequence sequenceAt(const unsigned char *p, qsizetype left)
{
    const unsigned char lead = p[0];
    qsizetype length;
    char32_t value;
    // The smallest code point that needs this many bytes; a smaller result is an overlong form.
    char32_t least;
    if (lead < 0x80)
        return {lead, 1};
    // 0xc0 and 0xc1 are left out because they could only begin overlong forms; 0x80 to 0xbf are
    // continuation bytes and cannot lead.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        value = lead & 0x1f;
        least = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        value = lead & 0x0f;
        least = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        value = lead & 0x07;
        least = 0x10000;
    } else {
        return {};
    }
    if (left < length)
        return {};
    for (qsizetype i = 1; i < length; ++i) {
        if ((p[i] & 0xc0) != 0x80)
            return {};
        // Each continuation byte adds six bits: for e2 82 ac the value goes 0x02, 0x82, 0x20ac.
        value = (value << 6) | (p[i] & 0x3f);
    }
    if (value < least || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
        return {};
    return {value, length};
}

} // namespace

QString decodeFileName(QByteArrayView bytes)
{
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    QString decoded;
    decoded.reserve(bytes.size());
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    for (qsizetype i = 0; i < bytes.size();) {
        const Sequence sequence = sequenceAt(data + i, bytes.size() - i);
        if (sequence.length == 0) {
            // The bytes 61 ff 62 become 'a', U+DCFF, 'b'. Only one byte is skipped, so a valid
            // sequence right after it is still recognised.
            decoded += QChar(char16_t(0xdc00 + data[i])); // always 0x80 or above here
            ++i;
            continue;
        }
        const char32_t codePoint = sequence.codePoint;
        if (codePoint >= 0x10000) {
            decoded += QChar(QChar::highSurrogate(codePoint));
            decoded += QChar(QChar::lowSurrogate(codePoint));
        } else {
            decoded += QChar(char16_t(codePoint));
        }
        i += sequence.length;
    }
    return decoded;
}

QByteArray encodeFileName(QStringView path)
{
    bool escaped = false;
    for (const QChar c : path) {
        if (isEscapedFileNameByte(c.unicode())) {
            escaped = true;
            break;
        }
    }
    if (!escaped)
        return path.toUtf8();
    QByteArray encoded;
    encoded.reserve(path.size());
    qsizetype runStart = 0;
    // Ordinary text is converted in whole runs, not unit by unit, so that both halves of a
    // surrogate pair reach toUtf8 together.
    const auto flush = [&](qsizetype end) {
        if (end > runStart)
            encoded += path.mid(runStart, end - runStart).toUtf8();
    };
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path[i].unicode();
        // A low surrogate after a high one is half of a real character.
        const bool paired = i > 0 && QChar::isHighSurrogate(path[i - 1].unicode());
        // U+1F480 is stored as D83D DC80: its second half lies in the escape range but belongs to
        // a real character, so it stays in the run.
        if (isEscapedFileNameByte(c) && !paired) {
            flush(i);
            encoded += char(c - 0xdc00);
            runStart = i + 1;
        }
    }
    flush(path.size());
    return encoded;
}

QString localFilePath(const QUrl &url)
{
    if (!url.isLocalFile())
        return {};
    // A file on another host is named as Qt names it ("//host/path").
    if (!url.host().isEmpty() && url.host() != QLatin1String("localhost"))
        return url.toLocalFile();
    // The fully encoded path is plain ASCII, so toLatin1 loses nothing. "%FF" becomes the byte
    // 0xff and then U+DCFF.
    return decodeFileName(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

} // namespace tandro
