#pragma once

#include "TandroKit/QuickOpen/QuickOpenCandidate.h"
#include "TandroKit/QuickOpen/QuickOpenCandidateSet.h"
#include "tandro/QuickOpen/QuickOpenEnvironment.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tandro {

// The state behind the quick-open panel: the typed text, the candidates
// collected when it opened, the rows shown, the selected row and the
// notices. A fuzzy text is matched against the collected candidates on every
// keystroke; a typed path lists its folder off the main thread, and a
// listing overtaken by a newer text is dropped. Knows no window: it reaches
// the application through its environment and reports the chosen file with
// fileChosen. Main thread only.
class QuickOpenModel final : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype fuzzyLimit = 50;
    static constexpr qsizetype initialLimit = 20;

    // Shows the initial rows of the still empty set at once and starts
    // collecting the candidates.
    explicit QuickOpenModel(std::unique_ptr<QuickOpenEnvironment> environment, QObject *parent = nullptr);
    ~QuickOpenModel() override;

    QString queryText() const { return m_queryText; }
    // Every change refreshes the rows at once; no delay.
    void setQueryText(const QString &text);

    const QList<QuickOpenCandidate> &candidates() const { return m_candidates; }
    int selectedIndex() const { return m_selectedIndex; }
    bool pathListingFailed() const { return m_pathListingFailed; }
    // Until the collected candidates arrive.
    bool isLoading() const { return m_loading; }
    // The collection was cut short, and the text is not a path.
    bool showsTruncationNotice() const;
    const QuickOpenCandidateSet &candidateSet() const { return m_candidateSet; }

    // By a signed step, clamped to the rows; no wrapping.
    void moveSelection(int step);
    // Tab: a typed path's name completed as far as every row agrees (letter
    // case of the first row), a folder's "/" added when one row is left. The
    // future finishes once the text is settled. While the typed folder is
    // still being listed, the completion waits for its rows.
    QFuture<void> completePath();
    // Return: the file the resolver picks for the selected row goes out
    // through fileChosen; nothing when there is none. While the typed folder
    // is still being listed, it waits for its rows.
    QFuture<void> commitSelection();

    // Character (grapheme) positions of the candidate's path text to
    // emphasise for the current text.
    QList<int> highlightIndices(const QuickOpenCandidate &candidate) const;

    // The longest case-insensitive common prefix, as a leading part of the
    // first name; none without names.
    static std::optional<QString> commonPrefix(const QStringList &names);
    // The rows of a listed folder: hidden entries only when asked for,
    // names beginning with `fragment` (any letter case). Blocking: resolves
    // links.
    static QList<QuickOpenCandidate> pathCandidates(const QStringList &entries, const QString &fragment,
                                                    bool showHidden);

signals:
    void queryTextChanged();
    void candidatesChanged();
    void selectedIndexChanged();
    void pathListingFailedChanged();
    void candidateSetChanged();
    void fileChosen(const QString &path);

private:
    void refresh();
    void apply(QList<QuickOpenCandidate> candidates, bool listingFailed);
    std::optional<QString> baseDirectory() const;
    QList<int> pathHighlightIndices(const QString &pathText, const QuickOpenCandidate &candidate) const;

    std::unique_ptr<QuickOpenEnvironment> m_environment;
    QuickOpenCandidateSet m_candidateSet;
    bool m_loading = true;
    // Raised by every refresh; a listing is applied only while it matches.
    qint64 m_refreshGeneration = 0;
    // The typed folder's listing is not back yet; the rows are older.
    bool m_listingPending = false;
    enum class Deferred { none, complete, commit };
    Deferred m_deferred = Deferred::none;
    QString m_queryText;
    QList<QuickOpenCandidate> m_candidates;
    int m_selectedIndex = 0;
    bool m_pathListingFailed = false;
};

} // namespace tandro
