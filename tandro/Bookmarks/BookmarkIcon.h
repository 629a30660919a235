#pragma once

#include "TandroKit/Bookmarks/BookmarkLibrary.h"

#include <QIcon>

namespace tandro {

// The desktop theme's icon for a bookmark's content type (its name's
// extension; generic data without one), cached per type. The file itself is
// never read, so a bookmark whose file is gone keeps its icon.
QIcon bookmarkIcon(const BookmarkEntry &entry);

} // namespace tandro
