/*
 * Derives the number of shown lines from the line feeds and the text's ending.
 */
#include "TandroKit/Loading/DisplayedLineCount.h"

namespace tandro::DisplayedLineCount {

qint64 newlineCount(const QString &text)
{
    return text.count(QLatin1Char('\n'));
}

qint64 count(qint64 newlines, const QString &text)
{
    if (text.isEmpty())
        return 0;
    // "a\nb" has one line feed but two lines.
    return text.endsWith(QLatin1Char('\n')) ? newlines : newlines + 1;
}

qint64 count(const QString &text)
{
    return count(newlineCount(text), text);
}

} // namespace tandro::DisplayedLineCount
