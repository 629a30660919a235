#pragma once

#include "TandroKit/Loading/FileReading.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tandro {

// Natural, case-insensitive order of file names ("file2" before "file10");
// names equal in that order fall back to their exact spelling so the order
// is total. Negative, zero or positive like strcmp. Safe from any thread.
int compareFileNames(QStringView a, QStringView b);
inline int compareFileNames(const QString &a, const QString &b)
{
    return compareFileNames(QStringView(a), QStringView(b));
}

// One entry of a folder as its listing gives it.
struct DirectoryEntry {
    QString path;             // the path base it was listed with, then its name
    qsizetype nameOffset = 0; // where the name begins in `path`
    bool isFolder = false;    // a folder, or a link to one
    bool isLink = false;      // a symlink, or an entry the folder gave no type for

    QStringView name() const { return QStringView(path).mid(nameOffset); }
};

struct DirectoryContents {
    QStringList folders; // paths, in display order
    QStringList files;   // paths, in display order
};

namespace DirectoryEnumeration {
// The entries of a folder, folders and files together, sorted by
// compareFileNames of their names; each path is `pathBase` (the folder and a
// "/" when empty) followed by the name. Hidden entries (names beginning with
// ".") only when asked for. A symlink to a folder is a folder; a dangling
// link is a file. None when the folder cannot be read. Blocking: off the main
// thread.
std::optional<std::vector<DirectoryEntry>> sortedEntries(const QString &folder, bool showHiddenFiles,
                                                         const FileReading &fileReader, const QString &pathBase = {});
std::optional<DirectoryContents> sortedContents(const QString &folder, bool showHiddenFiles,
                                                const FileReading &fileReader);
} // namespace DirectoryEnumeration

} // namespace tandro
