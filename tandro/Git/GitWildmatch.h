#pragma once

namespace tandro {

enum GitWildmatchFlag : unsigned {
    gitWildmatchPathname = 1, // '*' and '?' stop at '/', "**" crosses folders
    gitWildmatchCaseFold = 2, // ASCII letters match either case
};

// Whether the NUL-terminated `text` matches the glob `pattern` the way git
// matches its ignore and attribute patterns: '?', '*', "**", bracket
// expressions with ranges and [:classes:], backslash escapes.
bool gitWildmatch(const char *pattern, const char *text, unsigned flags);

} // namespace tandro
