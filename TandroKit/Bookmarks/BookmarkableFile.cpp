/*
 * Asks its questions from the broadest to the narrowest, so notRegularFile is answered only for
 * something that exists and is no folder.
 */
#include "TandroKit/Bookmarks/BookmarkableFile.h"

namespace tandro {

Bookmarkability bookmarkability(const QString &path, const FileReading &fileReader)
{
    if (!fileReader.fileExists(path))
        return Bookmarkability::missing;
    if (fileReader.directoryExists(path))
        return Bookmarkability::folder;
    if (!fileReader.regularFileExists(path))
        return Bookmarkability::notRegularFile;
    return Bookmarkability::bookmarkable;
}

} // namespace tandro
