#pragma once

#include <QMap>
#include <QString>

namespace tandro {

// The English text of a localization key ("menu.view.showSource"). Tables
// are the JSON files under TandroKit/Resources/strings/en/, one flat object
// of key -> text per area, all merged. A missing key returns the key itself
// and is logged once. Safe from any thread.
QString localized(const QString &key);
QString localized(const char *key);

// True when the key is in the tables (for tests of the tables themselves).
bool hasLocalizedString(const QString &key);

// Every key (with its text) that starts with `prefix`, for callers that hand a
// whole area to another layer (the viewer page's string tables).
QMap<QString, QString> localizedStringsWithPrefix(const QString &prefix);

} // namespace tandro
