#include "tandro/Panels/MonospaceFontCatalog.h"

#include "tandro/Viewer/CodeFontPreference.h"

#include <QFontDatabase>

#include <algorithm>

namespace tandro::MonospaceFontCatalog {

QStringList monospaceFamilyNames(const QStringList &families, bool (*isFixedPitch)(const QString &family))
{
    QStringList names;
    // One entry per family the page can match, whichever foundries make it.
    for (const QString &family : families)
        if (isFixedPitch(family))
            names.append(CodeFontPreference::familyName(family));
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.compare(b) < 0; });
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

QStringList systemMonospaceFamilyNames()
{
    return monospaceFamilyNames(QFontDatabase::families(), [](const QString &family) {
        // A family qualifies when any of its styles is fixed-pitch.
        if (QFontDatabase::isFixedPitch(family))
            return true;
        const QStringList styles = QFontDatabase::styles(family);
        return std::any_of(styles.begin(), styles.end(),
                           [&](const QString &style) { return QFontDatabase::isFixedPitch(family, style); });
    });
}

} // namespace tandro::MonospaceFontCatalog
