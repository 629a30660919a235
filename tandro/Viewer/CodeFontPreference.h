#pragma once

#include <QString>

#include <optional>

namespace tandro {

class UserDefaults;

// The font of source text and code in every window: a family (none: the
// system's monospaced font) and a size in points (none: never chosen), kept
// under "CodeFontFamily" and "CodeFontSizePoints". Windows read it when
// their document area is built; a change reaches open windows through the
// display broadcaster. Main thread only.
class CodeFontPreference {
public:
    static constexpr double minimumSize = 6;
    static constexpr double maximumSize = 32;
    // What a stored size outside the range reads as.
    static constexpr double fallbackSize = 10;

    explicit CodeFontPreference(UserDefaults &defaults);

    // The family as the page's CSS and QFont both match it: Qt lists a
    // family that several foundries make as "Nimbus Mono PS [urw]", a name
    // no CSS font matches. Stored and read names pass through it.
    static QString familyName(const QString &listed);

    std::optional<QString> fontFamily() const { return m_fontFamily; }
    // None removes the stored family.
    void setFontFamily(const std::optional<QString> &family);
    std::optional<double> fontSizePoints() const { return m_fontSizePoints; }
    // A size outside the range is not taken.
    void setFontSizePoints(double points);

private:
    UserDefaults &m_defaults;
    std::optional<QString> m_fontFamily;
    std::optional<double> m_fontSizePoints;
};

} // namespace tandro
