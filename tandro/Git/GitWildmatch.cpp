/*
 * Matches a NUL-terminated text against a git-style glob, byte by byte and with no state kept
 * between calls. gitWildmatch hands both strings to dowild, which walks them in step and calls
 * itself to try what follows an asterisk against later places in the text. The Outcome such a call
 * returns tells the one above whether trying further along can still help. The ASCII helpers serve
 * case folding and the bracket expressions.
 */
#include "tandro/Git/GitWildmatch.h"

#include <cstring>

namespace tandro {

namespace {

using uchar = unsigned char;

// noMatch lets an asterisk in the call above try again further on. abortAll ends the whole search,
// and abortToStarStar ends it for an asterisk bound to one folder but not for one that may cross
// slashes.
enum Outcome { match = 0, noMatch = 1, abortAll = -1, abortToStarStar = -2 };

// git's own character classes: ASCII only, whatever the locale.
bool isAsciiUpper(uchar c)
{
    return c >= 'A' && c <= 'Z';
}
bool isAsciiLower(uchar c)
{
    return c >= 'a' && c <= 'z';
}
bool isAsciiDigit(uchar c)
{
    return c >= '0' && c <= '9';
}
bool isAsciiAlpha(uchar c)
{
    return isAsciiUpper(c) || isAsciiLower(c);
}
bool isAsciiSpace(uchar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool isAsciiPrint(uchar c)
{
    return c >= 0x20 && c <= 0x7e;
}
bool isAsciiCntrl(uchar c)
{
    return c < 0x20 || c == 0x7f;
}
bool isAsciiXdigit(uchar c)
{
    return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isAsciiPunct(uchar c)
{
    return isAsciiPrint(c) && !isAsciiAlpha(c) && !isAsciiDigit(c) && c != ' ';
}
uchar toAsciiLower(uchar c)
{
    return isAsciiUpper(c) ? uchar(c + ('a' - 'A')) : c;
}
uchar toAsciiUpper(uchar c)
{
    return isAsciiLower(c) ? uchar(c - ('a' - 'A')) : c;
}
bool isGlobSpecial(uchar c)
{
    return c == '*' || c == '?' || c == '[' || c == '\\';
}

bool classIs(const uchar *name, int length, const char *wanted)
{
    return int(std::strlen(wanted)) == length && std::memcmp(name, wanted, size_t(length)) == 0;
}

// Whether `c` belongs to the class [:name:]; none for an unknown class.
int inClass(const uchar *name, int length, uchar c, unsigned flags)
{
    if (classIs(name, length, "alnum"))
        return isAsciiAlpha(c) || isAsciiDigit(c);
    if (classIs(name, length, "alpha"))
        return isAsciiAlpha(c);
    if (classIs(name, length, "blank"))
        return c == ' ' || c == '\t';
    if (classIs(name, length, "cntrl"))
        return isAsciiCntrl(c);
    if (classIs(name, length, "digit"))
        return isAsciiDigit(c);
    if (classIs(name, length, "graph"))
        return isAsciiPrint(c) && !isAsciiSpace(c);
    if (classIs(name, length, "lower"))
        return isAsciiLower(c);
    if (classIs(name, length, "print"))
        return isAsciiPrint(c);
    if (classIs(name, length, "punct"))
        return isAsciiPunct(c);
    if (classIs(name, length, "space"))
        return isAsciiSpace(c);
    // With case folding dowild has already lowered the text's byte, so 'A' arrives as 'a' and must
    // still count as upper case.
    if (classIs(name, length, "upper"))
        return isAsciiUpper(c) || ((flags & gitWildmatchCaseFold) && isAsciiLower(c));
    if (classIs(name, length, "xdigit"))
        return isAsciiXdigit(c);
    // dowild turns this into abortAll, even when an earlier member of the bracket has matched.
    return -1;
}

// git's matcher, step for step, so that patterns mean what they mean to git.
int dowild(const uchar *p, const uchar *text, unsigned flags)
{
    const uchar *pattern = p;
    uchar pCh;
    for (; (pCh = *p) != '\0'; text++, p++) {
        int matched;
        bool matchSlash;
        uchar tCh = *text;
        if (tCh == '\0' && pCh != '*')
            return abortAll;
        if ((flags & gitWildmatchCaseFold) && isAsciiUpper(tCh))
            tCh = toAsciiLower(tCh);
        if ((flags & gitWildmatchCaseFold) && isAsciiUpper(pCh))
            pCh = toAsciiLower(pCh);
        switch (pCh) {
        case '\\':
            // A literal match with the next character; a trailing backslash
            // meets the text's end below and fails.
            // (git compares the escaped character without folding it.)
            pCh = *++p;
            if (tCh != pCh)
                return noMatch;
            continue;
        default:
            if (tCh != pCh)
                return noMatch;
            continue;
        case '?':
            if ((flags & gitWildmatchPathname) && tCh == '/')
                return noMatch;
            continue;
        case '*':
            if (*++p == '*') {
                const uchar *previous = p - 2;
                while (*++p == '*') {
                }
                if ((previous < pattern || *previous == '/') &&
                    (*p == '\0' || *p == '/' || (p[0] == '\\' && p[1] == '/'))) {
                    // "**/" may match no folder at all.
                    if (p[0] == '/' && dowild(p + 1, text, flags) == match)
                        return match;
                    matchSlash = true;
                } else {
                    matchSlash = false;
                }
            } else {
                matchSlash = !(flags & gitWildmatchPathname);
            }
            if (*p == '\0') {
                // A trailing "**" matches everything, a trailing "*" only
                // what holds no more slashes.
                if (!matchSlash && std::strchr(reinterpret_cast<const char *>(text), '/'))
                    return noMatch;
                return match;
            }
            if (!matchSlash && *p == '/') {
                // One asterisk before a slash matches the next folder name.
                const char *slash = std::strchr(reinterpret_cast<const char *>(text), '/');
                if (!slash)
                    return noMatch;
                text = reinterpret_cast<const uchar *>(slash);
                break; // the slash is taken by the loop
            }
            for (;;) {
                if (tCh == '\0')
                    break;
                // Before a literal, skip ahead to where it occurs.
                if (!isGlobSpecial(*p)) {
                    uchar literal = *p;
                    if ((flags & gitWildmatchCaseFold) && isAsciiUpper(literal))
                        literal = toAsciiLower(literal);
                    while ((tCh = *text) != '\0' && (matchSlash || tCh != '/')) {
                        if ((flags & gitWildmatchCaseFold) && isAsciiUpper(tCh))
                            tCh = toAsciiLower(tCh);
                        if (tCh == literal)
                            break;
                        text++;
                    }
                    if (tCh != literal)
                        return noMatch;
                }
                if ((matched = dowild(p, text, flags)) != noMatch) {
                    // An outcome other than noMatch goes straight up, but an asterisk that may
                    // cross slashes carries on after abortToStarStar, which only rules out staying
                    // in one folder.
                    if (!matchSlash || matched != abortToStarStar)
                        return matched;
                } else if (!matchSlash && tCh == '/') {
                    return abortToStarStar;
                }
                tCh = *++text;
            }
            // The text is used up, and an asterisk further out that starts later would have even
            // less of it.
            return abortAll;
        case '[': {
            pCh = *++p;
            if (pCh == '^')
                pCh = '!';
            const bool negated = pCh == '!';
            if (negated)
                pCh = *++p;
            // The low end of a possible range. It is 0 where none can begin: at the start, after a
            // range and after a class.
            uchar previous = 0;
            matched = 0;
            // The closing bracket is tested only after the first member, so in "[]a]" the first
            // ']' is a member like 'a'.
            do {
                if (!pCh)
                    return abortAll;
                if (pCh == '\\') {
                    pCh = *++p;
                    if (!pCh)
                        return abortAll;
                    if (tCh == pCh)
                        matched = 1;
                } else if (pCh == '-' && previous && p[1] && p[1] != ']') {
                    // In "[a-c]" `previous` is 'a' and this reads 'c', so 'b' matches. A '-' that
                    // comes first or just before ']' is a plain member.
                    pCh = *++p;
                    if (pCh == '\\') {
                        pCh = *++p;
                        if (!pCh)
                            return abortAll;
                    }
                    if (tCh <= pCh && tCh >= previous) {
                        matched = 1;
                    } else if ((flags & gitWildmatchCaseFold) && isAsciiLower(tCh)) {
                        // The text's byte was lowered, so 'q' is tried as 'Q' to meet a range such
                        // as "[A-Z]".
                        const uchar upper = toAsciiUpper(tCh);
                        if (upper <= pCh && upper >= previous)
                            matched = 1;
                    }
                    pCh = 0; // so that `previous` becomes 0
                } else if (pCh == '[' && p[1] == ':') {
                    const uchar *start = p += 2;
                    while ((pCh = *p) && pCh != ']')
                        p++;
                    if (!pCh)
                        return abortAll;
                    // For "[:digit:]" `start` is at 'd' and `p` at the ']' six bytes on, which
                    // gives 5 without the colon. "[:]" gives -1 and is no class.
                    const int length = int(p - start) - 1;
                    if (length < 0 || p[-1] != ':') {
                        // No ":]": an ordinary '['.
                        p = start - 2;
                        pCh = '[';
                        if (tCh == pCh)
                            matched = 1;
                        // This goes on to the inner loop's condition, which makes '[' the new
                        // `previous` and steps to the ':' as the next member.
                        continue;
                    }
                    const int member = inClass(start, length, tCh, flags);
                    if (member < 0)
                        return abortAll;
                    if (member)
                        matched = 1;
                    pCh = 0;
                } else if (tCh == pCh) {
                    matched = 1;
                }
            } while (previous = pCh, (pCh = *++p) != ']');
            // A bracket never takes a slash in path mode, so "[!a]" fails on '/' although '/' is
            // not 'a'.
            if (matched == int(negated) || ((flags & gitWildmatchPathname) && tCh == '/'))
                return noMatch;
            continue;
        }
        }
    }
    // Text left over is only noMatch, so that an asterisk above may look further: "*a" on "aba"
    // fails at the first 'a' and matches at the last.
    return *text ? noMatch : match;
}

} // namespace

bool gitWildmatch(const char *pattern, const char *text, unsigned flags)
{
    return dowild(reinterpret_cast<const uchar *>(pattern), reinterpret_cast<const uchar *>(text), flags) == match;
}

} // namespace tandro
