/*
 * Tells whether a path in a working tree is ignored by git's rules. The two global lists are
 * parsed at construction, while a folder's .gitignore is read when that folder is first needed and
 * then cached with the lists of its ancestors. A query looks up the parent folder, then asks the
 * lists from the nearest to the most general; the first list with a matching line decides. Paths
 * are relative to the root, without a leading slash. m_lock guards the cache and the noted
 * listings, and a listing helps only if noted before its folder is built.
 */
#include "tandro/Git/GitIgnoreRules.h"

#include "tandro/Git/GitWildmatch.h"
#include "tandro/Git/GitWorkingTree.h"

#include <cstring>

#include <fcntl.h>
#include <strings.h>

namespace tandro {

namespace {

enum PatternFlag : unsigned {
    negative = 1,
    mustBeFolder = 2, // the line ended in '/'
    nameOnly = 4,     // no '/' inside: matched against the last path component
    endsWith = 8,     // "*literal"
};

// A .gitignore may not hold more than this; larger files are not read.
constexpr qint64 kIgnoreFileLimit = 64 * 1024 * 1024;

bool isGlobSpecial(char c)
{
    return c == '*' || c == '?' || c == '[' || c == '\\';
}

// Counts the characters before the first wildcard or backslash, the part of a pattern that can be
// compared literally.
size_t simpleLength(const char *text)
{
    size_t length = 0;
    while (text[length] && !isGlobSpecial(text[length]))
        ++length;
    return length;
}

// git's rule: trailing spaces go unless a backslash escapes them.
void trimTrailingSpaces(std::string &line)
{
    // Start of the current run of spaces, cleared by any other character. For "a b" followed by
    // two spaces it ends as 3, and the line is cut to "a b".
    std::optional<size_t> lastSpace;
    for (size_t i = 0; i < line.size(); ++i) {
        switch (line[i]) {
        case ' ':
            if (!lastSpace)
                lastSpace = i;
            break;
        case '\\':
            // The escaped character is stepped over and counts as text, so an escaped space at the
            // end survives. A lone backslash at the end leaves the line as it is.
            ++i;
            if (i >= line.size())
                return;
            [[fallthrough]];
        default:
            lastSpace.reset();
        }
    }
    if (lastSpace)
        line.resize(*lastSpace);
}

} // namespace

struct GitIgnoreRules::Pattern {
    std::string text; // without a leading '!' and a trailing '/'
    size_t noWildcardLength = 0;
    unsigned flags = 0;
};

struct GitIgnoreRules::PatternList {
    std::string base; // the folder of the file with a trailing '/', "" for the root and the global files
    std::vector<Pattern> patterns;
};

// The chain points into lists owned by this folder and its ancestors, so a cached folder must
// outlive those below it. An excluded folder has neither a list nor a chain.
struct GitIgnoreRules::Folder {
    bool excluded = false;                  // the folder itself, or one above it, is ignored
    std::unique_ptr<PatternList> own;       // its .gitignore
    std::vector<const PatternList *> chain; // its own and its ancestors' lists, nearest first
};

namespace {

using Pattern = GitIgnoreRules::Pattern;
using PatternList = GitIgnoreRules::PatternList;

std::unique_ptr<PatternList> parseList(const QByteArray &text, std::string base)
{
    auto list = std::make_unique<PatternList>();
    list->base = std::move(base);
    std::string_view rest(text.constData(), size_t(text.size()));
    // A UTF-8 byte order mark would otherwise become part of the first pattern.
    if (rest.starts_with("\xEF\xBB\xBF"))
        rest.remove_prefix(3);
    while (!rest.empty()) {
        const size_t newline = rest.find('\n');
        std::string_view raw = rest.substr(0, newline);
        rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
        if (raw.empty() || raw.front() == '#')
            continue;
        // Drops the carriage return of a CRLF line. A line left empty by this or by trimming still
        // gives a pattern, but one that matches no name, as matchName wants equal lengths.
        if (raw.back() == '\r')
            raw.remove_suffix(1);
        std::string line(raw);
        // A NUL ends the line, as it ends git's C string.
        line.resize(std::strlen(line.c_str()));
        trimTrailingSpaces(line);
        Pattern pattern;
        std::string_view p(line);
        if (!p.empty() && p.front() == '!') {
            pattern.flags |= negative;
            p.remove_prefix(1);
        }
        if (!p.empty() && p.back() == '/') {
            p.remove_suffix(1);
            pattern.flags |= mustBeFolder;
        }
        // Tested after the trailing slash is gone: "build/" is a name to find at any depth, while
        // "/build" keeps its slash and is matched as a path.
        if (p.find('/') == std::string_view::npos)
            pattern.flags |= nameOnly;
        pattern.text = std::string(p);
        pattern.noWildcardLength = std::min(simpleLength(pattern.text.c_str()), pattern.text.size());
        // "*.o" qualifies, as the 2 characters after the star are all literal. A bare "*" does
        // too, with an empty tail that fits every name.
        if (!pattern.text.empty() && pattern.text.front() == '*' &&
            simpleLength(pattern.text.c_str() + 1) == pattern.text.size() - 1)
            pattern.flags |= endsWith;
        list->patterns.push_back(std::move(pattern));
    }
    return list;
}

int compareNames(const char *a, const char *b, size_t length, bool ignoreCase)
{
    return ignoreCase ? ::strncasecmp(a, b, length) : std::strncmp(a, b, length);
}

bool matchName(const char *name, size_t nameLength, const Pattern &pattern, bool ignoreCase)
{
    const std::string &text = pattern.text;
    if (pattern.noWildcardLength == text.size())
        return text.size() == nameLength && compareNames(text.c_str(), name, nameLength, ignoreCase) == 0;
    // For "*.o" and "main.o" the tail is 2, so only the last two characters are compared and the
    // wildcard matcher is not needed.
    if (pattern.flags & endsWith) {
        const size_t tail = text.size() - 1;
        return tail <= nameLength && compareNames(text.c_str() + 1, name + nameLength - tail, tail, ignoreCase) == 0;
    }
    return gitWildmatch(text.c_str(), name, ignoreCase ? unsigned(gitWildmatchCaseFold) : 0u);
}

bool matchPath(const std::string &path, const std::string &base, const Pattern &pattern, bool ignoreCase)
{
    const char *p = pattern.text.c_str();
    size_t patternLength = pattern.text.size();
    size_t prefix = pattern.noWildcardLength;
    // The leading slash only ties the pattern to the base, which holds here anyway. It counts as
    // literal, so the prefix is at least 1 and cannot wrap around.
    if (*p == '/') {
        ++p;
        --patternLength;
        --prefix;
    }
    // Leaves out the base's trailing slash; the check below then looks for one in the path, so
    // that base "src/" does not take in "srcs/x".
    const size_t baseLength = base.empty() ? 0 : base.size() - 1;
    if (path.size() < baseLength + 1 || (baseLength && path[baseLength] != '/') ||
        compareNames(path.c_str(), base.c_str(), baseLength, ignoreCase) != 0)
        return false;
    size_t nameLength = baseLength ? path.size() - baseLength - 1 : path.size();
    const char *name = path.c_str() + path.size() - nameLength;
    if (prefix) {
        if (prefix > nameLength || compareNames(p, name, prefix, ignoreCase) != 0)
            return false;
        p += prefix;
        patternLength -= prefix;
        name += prefix;
        nameLength -= prefix;
        if (!patternLength && !nameLength)
            return true;
    }
    return gitWildmatch(p, name, gitWildmatchPathname | (ignoreCase ? unsigned(gitWildmatchCaseFold) : 0u));
}

// The last line of the list that matches, if any.
const Pattern *lastMatching(const PatternList &list, const std::string &path, size_t nameStart, bool isFolder,
                            bool ignoreCase)
{
    // Read backwards because a later line overrides an earlier one, negated lines included.
    for (auto it = list.patterns.rbegin(); it != list.patterns.rend(); ++it) {
        const Pattern &pattern = *it;
        // Files inside a matching folder are still ignored, through the excluded flag of their
        // parent.
        if ((pattern.flags & mustBeFolder) && !isFolder)
            continue;
        if (pattern.flags & nameOnly) {
            if (matchName(path.c_str() + nameStart, path.size() - nameStart, pattern, ignoreCase))
                return &pattern;
            continue;
        }
        if (matchPath(path, list.base, pattern, ignoreCase))
            return &pattern;
    }
    return nullptr;
}

} // namespace

GitIgnoreRules::Sources GitIgnoreRules::standardSources(git_repository *repository, git_config *config, int rootFd)
{
    Sources sources;
    sources.rootFd = rootFd;
    int ignoreCase = 0;
    sources.ignoreCase = git_config_get_bool(&ignoreCase, config, "core.ignorecase") == 0 && ignoreCase;
    // The common directory is shared by linked worktrees, so they all see the same exclude file.
    const QByteArray common(git_repository_commondir(repository));
    sources.infoExclude = GitWorkingTree::readRegularFile(AT_FDCWD, (common + "info/exclude").constData(),
                                                          kIgnoreFileLimit, /*followLink=*/true)
                              .value_or(QByteArray());
    QByteArray excludes;
    git_buf buffer{};
    // A configured path shuts out both fallbacks, even when its file cannot be read; an unreadable
    // file counts as an empty list.
    if (git_config_get_path(&buffer, config, "core.excludesfile") == 0) {
        excludes = QByteArray(buffer.ptr ? buffer.ptr : "");
        git_buf_dispose(&buffer);
    } else if (const QByteArray xdg = qgetenv("XDG_CONFIG_HOME"); !xdg.isEmpty()) {
        excludes = xdg + "/git/ignore";
    } else if (const QByteArray home = qgetenv("HOME"); !home.isEmpty()) {
        excludes = home + "/.config/git/ignore";
    }
    if (!excludes.isEmpty())
        sources.excludesFile =
            GitWorkingTree::readRegularFile(AT_FDCWD, excludes.constData(), kIgnoreFileLimit, /*followLink=*/true)
                .value_or(QByteArray());
    return sources;
}

GitIgnoreRules::GitIgnoreRules(Sources sources) : m_sources(std::move(sources))
{
    m_infoExclude = parseList(m_sources.infoExclude, std::string());
    m_excludesFile = parseList(m_sources.excludesFile, std::string());
}

GitIgnoreRules::~GitIgnoreRules() = default;

void GitIgnoreRules::noteListing(std::string_view folder, bool holdsIgnoreFile)
{
    std::unique_lock guard(m_lock);
    // emplace keeps the first note for a folder; a second call does not change it.
    m_listed.emplace(std::string(folder), holdsIgnoreFile);
}

std::unique_ptr<GitIgnoreRules::PatternList> GitIgnoreRules::readIgnoreFile(const std::string &folder)
{
    std::string base = folder.empty() ? std::string() : folder + '/';
    const auto listed = m_listed.find(folder);
    // Only a listing that showed no .gitignore spares the attempt to open one; a folder never
    // listed is still tried.
    if (listed == m_listed.end() || listed->second) {
        const GitWorkingTree::Fd folderFd = GitWorkingTree::openFolder(m_sources.rootFd, folder);
        if (folderFd.valid()) {
            if (const auto text = GitWorkingTree::readRegularFile(folderFd.get(), ".gitignore", kIgnoreFileLimit,
                                                                  /*followLink=*/false))
                return parseList(*text, std::move(base));
        }
    }
    // Asked when the working tree gave no text, with a path relative to the root. It runs while
    // m_lock is held exclusively, so it must not call back into this object.
    if (m_sources.readSkippedFile) {
        if (const auto text = m_sources.readSkippedFile(base + ".gitignore"))
            return parseList(*text, std::move(base));
    }
    return nullptr;
}

// Needs m_lock held exclusively. Builds the ancestors first by recursion: "a/b/c" asks for "a/b",
// then "a", then the root "".
const GitIgnoreRules::Folder &GitIgnoreRules::buildFolder(const std::string &path)
{
    // Looked up again because another thread may have built the folder between the two locks taken
    // in folder().
    if (const auto found = m_folders.find(path); found != m_folders.end())
        return *found->second;
    auto folder = std::make_unique<Folder>();
    if (!path.empty()) {
        const size_t slash = path.rfind('/');
        const Folder &parent = buildFolder(slash == std::string::npos ? std::string() : path.substr(0, slash));
        folder->excluded = parent.excluded;
        if (!folder->excluded) {
            const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
            const Pattern *decided = nullptr;
            for (const PatternList *list : parent.chain) {
                if ((decided = lastMatching(*list, path, nameStart, true, m_sources.ignoreCase)))
                    break;
            }
            // The global lists are asked only when no .gitignore above the folder decided,
            // info/exclude before the user's file.
            for (const PatternList *list : {m_infoExclude.get(), m_excludesFile.get()}) {
                if (!decided)
                    decided = lastMatching(*list, path, nameStart, true, m_sources.ignoreCase);
            }
            folder->excluded = decided && !(decided->flags & negative);
        }
        // Below an excluded folder nothing can be taken back in by a negated line, so its chain
        // stays empty and its .gitignore is not read.
        if (!folder->excluded)
            folder->chain = parent.chain;
    }
    if (!folder->excluded) {
        folder->own = readIgnoreFile(path);
        // Goes in front, as the folder's own lines outrank those of its ancestors.
        if (folder->own)
            folder->chain.insert(folder->chain.begin(), folder->own.get());
    }
    return *m_folders.emplace(path, std::move(folder)).first->second;
}

const GitIgnoreRules::Folder &GitIgnoreRules::folder(std::string_view path)
{
    std::string key(path);
    {
        // The usual case is a cached folder, which many threads can look up at once. The reference
        // stays usable after the lock is released because folders live on the heap and are not
        // changed once stored.
        std::shared_lock reading(m_lock);
        if (const auto found = m_folders.find(key); found != m_folders.end())
            return *found->second;
    }
    std::unique_lock writing(m_lock);
    return buildFolder(key);
}

bool GitIgnoreRules::isIgnored(const std::string &path, bool isFolder)
{
    const size_t slash = path.rfind('/');
    const Folder &parent =
        folder(slash == std::string::npos ? std::string_view() : std::string_view(path).substr(0, slash));
    if (parent.excluded)
        return true;
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    for (const PatternList *list : parent.chain) {
        // A negated match ends the search too: "!keep.log" in a near list wins over "*.log" in one
        // further up.
        if (const Pattern *decided = lastMatching(*list, path, nameStart, isFolder, m_sources.ignoreCase))
            return !(decided->flags & negative);
    }
    for (const PatternList *list : {m_infoExclude.get(), m_excludesFile.get()}) {
        if (const Pattern *decided = lastMatching(*list, path, nameStart, isFolder, m_sources.ignoreCase))
            return !(decided->flags & negative);
    }
    return false;
}

} // namespace tandro
