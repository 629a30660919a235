#pragma once

#include "TandroKit/QuickOpen/QuickOpenCandidate.h"

#include <QList>

#include <memory>

namespace tandro {

// The candidates collected when quick open is shown, ready to be matched on
// every keystroke: the folded texts sit in one buffer with a character mask
// per candidate, so a query skips most non-matching paths without looking at
// their text. A value; copies share the immutable data.
class QuickOpenCandidateSet {
public:
    QuickOpenCandidateSet() = default;
    QuickOpenCandidateSet(QList<QuickOpenCandidate> candidates, bool isTruncated);

    const QList<QuickOpenCandidate> &candidates() const;
    bool isTruncated() const { return m_truncated; }
    qsizetype size() const { return candidates().size(); }

    // The best `limit` candidates for a fuzzy query, best first. Ties go to
    // recent documents and bookmarks, then to the shorter path, then to the
    // collected order.
    QList<QuickOpenCandidate> matches(const QString &query, qsizetype limit) const;
    // For the empty query: recent documents, then bookmarks, then the other
    // candidates, each in collected order.
    QList<QuickOpenCandidate> initialCandidates(qsizetype limit) const;

    bool operator==(const QuickOpenCandidateSet &other) const
    {
        return m_truncated == other.m_truncated && candidates() == other.candidates();
    }

    struct Index; // the prepared texts (internal)

private:
    std::shared_ptr<const Index> m_index;
    bool m_truncated = false;
};

} // namespace tandro
