#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tandro {

// How the CSV table shows negative numbers. The stored texts are persisted.
enum class CsvNegativeStyle {
    plain,       // -1,234
    triangle,    // ▲1,234
    red,         // -1,234 in red
    triangleRed, // ▲1,234 in red
};

namespace CsvNegativeStyles {
QList<CsvNegativeStyle> allCases();
QString storedValue(CsvNegativeStyle style);
// Exactly one of the four stored texts, else nothing.
std::optional<CsvNegativeStyle> fromStoredValue(const QString &text);
} // namespace CsvNegativeStyles

} // namespace tandro
