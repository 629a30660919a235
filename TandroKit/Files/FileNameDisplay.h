#pragma once

#include <QString>
#include <QStringView>

namespace tandro {

// A file name (or path) as the user is shown it. Characters that change how
// the text around them is laid out, or break it, are shown as visible
// escapes such as "<U+202E>", as file managers and terminals do, so that no
// name can pass for another: the bidirectional controls ("\u202Eevil-rtl.md"
// would read "dm.ltr-live") and the C0 and C1 control characters (a line
// feed in a name). The bytes of a name that is not UTF-8 (kept by
// decodeFileName) show as "\xFF". Everything else is shown as it is. Use it
// for display only; paths, keys and sorting keep the real name.
QString displayedFileName(QStringView name);

} // namespace tandro
