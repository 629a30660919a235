#pragma once

#include <QStringList>

namespace tandro::MonospaceFontCatalog {

// The installed font families with a fixed-pitch face, named as the page
// matches them (no foundry), without duplicates, in plain character-code
// order (no locale rules).
QStringList systemMonospaceFamilyNames();
// The same over a given list and fixed-pitch test (for tests).
QStringList monospaceFamilyNames(const QStringList &families, bool (*isFixedPitch)(const QString &family));

} // namespace tandro::MonospaceFontCatalog
