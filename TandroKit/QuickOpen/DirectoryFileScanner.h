#pragma once

#include <QString>
#include <QStringList>

namespace tandro {

// Collects the files below a folder for quick open, breadth first, so a cap
// keeps the files nearest the top. Folders named in `excludedFolderNames`
// are never entered, nor are links to folders (no loops, no escaping the
// tree); links to files count as files. Blocking.
struct DirectoryFileScanner {
    // 0: only the folder's own files; n: n levels of subfolders below it.
    int maxDepth = 8;
    int maxCount = 10000;
    QStringList excludedFolderNames{QStringLiteral(".git"), QStringLiteral("node_modules"), QStringLiteral(".build")};

    struct Result {
        QStringList files; // absolute paths; per folder in name order
        bool isTruncated = false;
    };

    // Hidden (dot) files and folders only when asked for.
    Result scan(const QString &root, bool includingHiddenFiles) const;
};

} // namespace tandro
