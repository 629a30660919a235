#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tandro {

// Fuzzy matching of a query against a path, case-insensitively: every query
// character must appear in order. The score rewards what people mean when
// they type a few letters of a file: runs of consecutive characters, matches
// at the start of a path segment or word (after "/", "-", "_", ".", a space,
// or a lower-to-upper case change), and matches in the file name; gaps cost a
// little, so of two equal matches the shorter path wins.
namespace FuzzyMatcher {

// Texts and queries longer than this are matched, but scored only by a
// cheaper rule (the search would cost too much per keystroke).
inline constexpr qsizetype maxScoredLength = 1024;
inline constexpr qsizetype maxQueryLength = 128;

// The positions (in characters, as the text is shown) that the best match
// uses, ascending; empty when the query does not match.
QList<int> matchedIndices(const QString &query, const QString &text);

// The score, from texts prepared once (quick open's candidate set) and the
// one matchedIndices uses: none when the query does not match the text,
// higher is better, an empty query matches everything with score 0.
// `text` and `query` folded with fold() (the text as long as the shown one in
// UTF-16 units), `bonuses` from positionBonuses() of the shown text,
// `nameStart` the first unit of the file name.
int fold(char16_t c);
void positionBonuses(const char16_t *original, qsizetype length, quint8 *out);
std::optional<int> scoreFolded(const char16_t *query, qsizetype queryLength, const char16_t *text,
                               const quint8 *bonuses, qsizetype textLength, qsizetype nameStart,
                               QList<int> *positions = nullptr);

} // namespace FuzzyMatcher

} // namespace tandro
