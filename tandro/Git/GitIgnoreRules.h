#pragma once

#include "tandro/Git/GitLibrary.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tandro {

// Which paths of a working tree git ignores, decided as git decides: the
// .gitignore of every folder (read only when it is a regular file, never
// through a symbolic link), then the repository's info/exclude, then the
// user's excludes file; the last matching line of the nearest file wins; a
// rule ending in '/' names only real folders (a link to a folder is a file);
// nothing below an ignored folder comes back, whatever negations follow.
// Files are read as folders are first asked about; one object serves the
// threads of one status read. Paths are relative to the working tree,
// without a trailing slash.
class GitIgnoreRules {
public:
    struct Sources {
        int rootFd = -1;         // the working tree, open
        QByteArray infoExclude;  // contents of info/exclude, if any
        QByteArray excludesFile; // contents of the user's excludes file, if any
        bool ignoreCase = false; // core.ignorecase
        // A .gitignore the index holds but the working tree does not (a
        // sparse checkout): git reads it from the index.
        std::function<std::optional<QByteArray>(const std::string &path)> readSkippedFile;
    };

    // info/exclude of the common git folder (shared by linked worktrees),
    // core.excludesFile or else git's XDG place for it (both followed
    // through links, as git does) and core.ignorecase.
    static Sources standardSources(git_repository *repository, git_config *config, int rootFd);

    explicit GitIgnoreRules(Sources sources);
    ~GitIgnoreRules();
    GitIgnoreRules(const GitIgnoreRules &) = delete;
    GitIgnoreRules &operator=(const GitIgnoreRules &) = delete;

    bool isIgnored(const std::string &path, bool isFolder);
    // What a listing of `folder` showed: whether it holds a .gitignore that
    // is a regular file. Spares looking for one where there is none.
    void noteListing(std::string_view folder, bool holdsIgnoreFile);

    struct Pattern;
    struct PatternList;

private:
    struct Folder;
    const Folder &folder(std::string_view path);
    const Folder &buildFolder(const std::string &path);
    std::unique_ptr<PatternList> readIgnoreFile(const std::string &folder);

    Sources m_sources;
    std::unique_ptr<PatternList> m_infoExclude;
    std::unique_ptr<PatternList> m_excludesFile;
    std::shared_mutex m_lock; // guards the two tables; a Folder never changes once made
    std::unordered_map<std::string, std::unique_ptr<Folder>> m_folders;
    std::unordered_map<std::string, bool> m_listed; // folder -> holds a .gitignore
};

} // namespace tandro
