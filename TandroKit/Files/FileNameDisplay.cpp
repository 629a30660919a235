/*
 * Turns a name into display text by scanning for the first UTF-16 unit that needs an escape, then
 * rebuilding the text from there unit by unit.
 */
#include "TandroKit/Files/FileNameDisplay.h"

#include "TandroKit/Foundation/FileNameCoding.h"

namespace tandro {

namespace {

bool isShownEscaped(char16_t c)
{
    return isEscapedFileNameByte(c)                // a byte of a name that is not UTF-8
           || c < 0x20 || (c >= 0x7f && c <= 0x9f) // control characters
           || c == 0x061c                          // arabic letter mark
           || c == 0x200e || c == 0x200f           // left-to-right and right-to-left marks
           || (c >= 0x202a && c <= 0x202e)         // embeddings and overrides
           || (c >= 0x2066 && c <= 0x2069);        // isolates
}

} // namespace

QString displayedFileName(QStringView name)
{
    // The scan looks at single units, so it may stop at the second half of a surrogate pair; the
    // loop below checks the unit before it and copies that half unchanged.
    qsizetype first = 0;
    while (first < name.size() && !isShownEscaped(name[first].unicode()))
        ++first;
    if (first == name.size())
        return name.toString();
    QString shown = name.left(first).toString();
    for (qsizetype i = first; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        // Only a unit without a high surrogate before it stands for a raw byte: 0xDCFF less 0xDC00
        // gives "\xFF".
        const bool byte = isEscapedFileNameByte(c) && !(i > 0 && name[i - 1].isHighSurrogate());
        if (byte)
            shown += QStringLiteral("\\x") + QString::number(uint(c - 0xdc00), 16).toUpper();
        else if (isShownEscaped(c) && !isEscapedFileNameByte(c))
            shown += QStringLiteral("<U+%1>").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        else
            shown += name[i];
    }
    return shown;
}

} // namespace tandro
