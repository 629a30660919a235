/*
 * Walks a folder tree through a first-in, first-out queue, so the folders of one level are read
 * before those of the next. Each folder is read whole, closed and sorted; then files go to the
 * result and subfolders to the back of the queue with their depth. The walk ends when the queue is
 * empty or one file more than maxCount turns up.
 */
#include "TandroKit/QuickOpen/DirectoryFileScanner.h"

#include "TandroKit/Foundation/FileNameCoding.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <deque>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>

namespace tandro {

namespace {

enum class EntryKind { file, folder, other };

EntryKind kindOf(const QByteArray &path, unsigned char type)
{
    if (type == DT_REG)
        return EntryKind::file;
    if (type == DT_DIR)
        return EntryKind::folder;
    struct stat info {};
    if (type == DT_LNK) {
        // A link counts only when it leads to a file.
        return ::stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode) ? EntryKind::file : EntryKind::other;
    }
    // Some file systems leave d_type unset. lstat does not follow links, so a link to a folder is
    // not taken for a real folder here.
    if (type == DT_UNKNOWN && ::lstat(path.constData(), &info) == 0) {
        if (S_ISREG(info.st_mode))
            return EntryKind::file;
        if (S_ISDIR(info.st_mode))
            return EntryKind::folder;
        if (S_ISLNK(info.st_mode))
            return kindOf(path, DT_LNK);
    }
    return EntryKind::other;
}

} // namespace

DirectoryFileScanner::Result DirectoryFileScanner::scan(const QString &root, bool includingHiddenFiles) const
{
    Result result;
    if (maxCount <= 0)
        return result;
    const QSet<QString> excluded(excludedFolderNames.begin(), excludedFolderNames.end());
    QString top = root;
    // A trailing slash would double in the joined paths; "/" itself stays.
    while (top.size() > 1 && top.endsWith(QLatin1Char('/')))
        top.chop(1);

    std::deque<std::pair<QByteArray, int>> folders{{encodeFileName(top), 0}};
    while (!folders.empty()) {
        auto [folder, depth] = std::move(folders.front());
        folders.pop_front();
        DIR *dir = ::opendir(folder.constData());
        // A folder that cannot be opened is skipped and the scan goes on.
        if (!dir)
            continue;
        std::vector<std::pair<QByteArray, unsigned char>> entries;
        while (const dirent *entry = ::readdir(dir)) {
            const char *name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            if (name[0] == '.' && !includingHiddenFiles)
                continue;
            // Copied, as the next readdir may overwrite the entry.
            entries.emplace_back(QByteArray(name), entry->d_type);
        }
        ::closedir(dir);
        std::sort(entries.begin(), entries.end());
        const QByteArray prefix = folder == "/" ? folder : folder + '/';
        for (const auto &[name, type] : entries) {
            const QByteArray path = prefix + name;
            switch (kindOf(path, type)) {
            case EntryKind::file:
                // Tested before appending: with maxCount 2, two files leave isTruncated false and
                // a third sets it.
                if (result.files.size() >= maxCount) {
                    result.isTruncated = true;
                    return result;
                }
                result.files.append(decodeFileName(path));
                break;
            case EntryKind::folder:
                // With maxDepth 1, the root at 0 queues its subfolders at 1, and those queue none.
                if (depth < maxDepth && !excluded.contains(decodeFileName(name)))
                    folders.emplace_back(path, depth + 1);
                break;
            case EntryKind::other:
                break;
            }
        }
    }
    return result;
}

} // namespace tandro
