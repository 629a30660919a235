#include "TandroKit/Page/CsvNegativeStyle.h"

namespace tandro::CsvNegativeStyles {

QList<CsvNegativeStyle> allCases()
{
    return {CsvNegativeStyle::plain, CsvNegativeStyle::triangle, CsvNegativeStyle::red, CsvNegativeStyle::triangleRed};
}

QString storedValue(CsvNegativeStyle style)
{
    switch (style) {
    case CsvNegativeStyle::plain:
        return QStringLiteral("plain");
    case CsvNegativeStyle::triangle:
        return QStringLiteral("triangle");
    case CsvNegativeStyle::red:
        return QStringLiteral("red");
    case CsvNegativeStyle::triangleRed:
        return QStringLiteral("triangleRed");
    }
    return QStringLiteral("plain");
}

std::optional<CsvNegativeStyle> fromStoredValue(const QString &text)
{
    for (CsvNegativeStyle style : allCases()) {
        if (storedValue(style) == text)
            return style;
    }
    return std::nullopt;
}

} // namespace tandro::CsvNegativeStyles
