/*
 * Compares case-folded text, as a plain substring search when the trimmed pattern has no wildcard
 * and otherwise as a glob over the whole name.
 */
#include "TandroKit/Files/WildcardMatcher.h"

namespace tandro::WildcardMatcher {

bool matches(const QString &pattern, const QString &name)
{
    const QString p = pattern.trimmed().toCaseFolded();
    if (p.isEmpty())
        return true;
    const QString n = name.toCaseFolded();
    if (!p.contains(QLatin1Char('*')) && !p.contains(QLatin1Char('?')))
        return n.contains(p);

    // Greedy glob with one backtrack point: the last "*" seen.
    qsizetype pi = 0;
    qsizetype ni = 0;
    qsizetype star = -1;
    qsizetype starMatch = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p.at(pi) == QLatin1Char('?') || p.at(pi) == n.at(ni))) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p.at(pi) == QLatin1Char('*')) {
            star = pi++;
            starMatch = ni;
        } else if (star >= 0) {
            // Let the last "*" take one more character and retry what follows it: "*ab" on "aab"
            // fails at the second "a", then matches from there.
            pi = star + 1;
            ni = ++starMatch;
        } else {
            return false;
        }
    }
    // Stars left over match nothing.
    while (pi < p.size() && p.at(pi) == QLatin1Char('*'))
        ++pi;
    return pi == p.size();
}

} // namespace tandro::WildcardMatcher
