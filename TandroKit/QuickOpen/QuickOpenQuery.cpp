/*
 * Only the start of the trimmed text can make it a path, and that test runs first, so white space
 * inside a path survives while a fuzzy query loses it.
 */
#include "TandroKit/QuickOpen/QuickOpenQuery.h"

namespace tandro {

QuickOpenQuery QuickOpenQuery::classify(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {Kind::empty, {}};
    if (trimmed.startsWith(QLatin1Char('/')) || trimmed.startsWith(QLatin1Char('~')) ||
        trimmed.startsWith(QLatin1String("./")) || trimmed.startsWith(QLatin1String("../")) ||
        trimmed == QLatin1String(".") || trimmed == QLatin1String(".."))
        return {Kind::path, trimmed};
    // "src main" and "srcmain" become the same query.
    QString fuzzy;
    fuzzy.reserve(trimmed.size());
    for (const QChar c : trimmed) {
        if (!c.isSpace())
            fuzzy.append(c);
    }
    return {Kind::fuzzy, fuzzy};
}

} // namespace tandro
