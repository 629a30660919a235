#pragma once

#include "TandroKit/Bookmarks/BookmarkLibrary.h"

namespace tandro {

// The prompt the bookmark manager shows: an alias for a bookmark, the name of
// a new folder inside `folderPath`, or a new name for the folder at
// `folderPath`.
struct BookmarkManagerPrompt {
    enum class Kind { alias, newFolder, renameFolder };

    static BookmarkManagerPrompt alias(const BookmarkEntry &entry) { return {Kind::alias, entry, {}}; }
    static BookmarkManagerPrompt newFolder(const BookmarkFolderPath &parent) { return {Kind::newFolder, {}, parent}; }
    static BookmarkManagerPrompt renameFolder(const BookmarkFolderPath &folder)
    {
        return {Kind::renameFolder, {}, folder};
    }

    Kind kind = Kind::alias;
    BookmarkEntry entry;           // alias only
    BookmarkFolderPath folderPath; // the parent (newFolder) or the folder (renameFolder)

    bool operator==(const BookmarkManagerPrompt &) const = default;
};

} // namespace tandro
