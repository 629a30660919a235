#pragma once

#include "TandroKit/Loading/FileReading.h"

#include <QString>

namespace tandro {

// What may be bookmarked: an existing regular file (a link to one counts).
// The command-line tool and the application's request receiver ask the same
// rule, so the tool never stores what the application would refuse.
enum class Bookmarkability {
    bookmarkable,
    missing,        // nothing there, or a dangling link
    folder,         // folders are never bookmarked
    notRegularFile, // a FIFO, socket or device
};

Bookmarkability bookmarkability(const QString &path, const FileReading &fileReader);

} // namespace tandro
