/*
 * Turns the query text into rows, a selection and finally a file to open. Each text change goes
 * through refresh, which answers fuzzy and empty queries at once from the candidate set and path
 * queries after a folder listing and a second background step. Both ways end in apply, which
 * stores the rows, resets the selection and runs a waiting Tab or Return. A generation number
 * drops results of older refreshes, and m_listingPending marks rows that do not yet belong to the
 * text. State changes on the main thread; the background step works on copies.
 */
#include "tandro/QuickOpen/QuickOpenModel.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/QuickOpen/FuzzyMatcher.h"
#include "TandroKit/QuickOpen/QuickOpenQuery.h"
#include "tandro/QuickOpen/PathModeSplit.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <utility>

namespace tandro {

namespace {

// Trailing slashes are cut first, so "/a/b/" gives "b"; the root "/" keeps its slash in the loop
// and gives an empty name.
QString lastComponent(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

// Counts characters as the user sees them, so an emoji made of several code units counts once.
// Highlight positions use this unit, not QString indices.
qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QFuture<void> done()
{
    return QtFuture::makeReadyFuture();
}

} // namespace

QuickOpenModel::QuickOpenModel(std::unique_ptr<QuickOpenEnvironment> environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment))
{
    // Gives the model its first rows before the candidates arrive. The callback refreshes again,
    // so text typed while loading is matched against the full set.
    refresh();
    continueOnMainThread(m_environment->candidateSet(), this, [this](const QuickOpenCandidateSet &set) {
        m_candidateSet = set;
        m_loading = false;
        emit candidateSetChanged();
        refresh();
    });
}

QuickOpenModel::~QuickOpenModel() = default;

void QuickOpenModel::setQueryText(const QString &text)
{
    if (text == m_queryText)
        return;
    m_queryText = text;
    // A Tab or Return still waiting was pressed on the old text: it must not
    // act on rows the user never saw when pressing it.
    m_deferred = Deferred::none;
    emit queryTextChanged();
    refresh();
}

// A path query lists its folder afresh and does not draw on the candidate set, so a cut in that
// set does not concern its rows.
bool QuickOpenModel::showsTruncationNotice() const
{
    return m_candidateSet.isTruncated() && QuickOpenQuery::classify(m_queryText).kind != QuickOpenQuery::Kind::path;
}

std::optional<QString> QuickOpenModel::baseDirectory() const
{
    const std::optional<QString> current = m_environment->currentFilePath();
    if (!current)
        return std::nullopt;
    return QFileInfo(*current).absolutePath();
}

void QuickOpenModel::refresh()
{
    // A listing still running is dropped when it comes back: its
    // generation is no longer the current one.
    const qint64 generation = ++m_refreshGeneration;
    // m_deferred is left alone: when the candidate set arrives during a listing, the refresh
    // starts a new one for the same text, and a waiting key must still act on its rows.
    m_listingPending = false;
    const QuickOpenQuery query = QuickOpenQuery::classify(m_queryText);
    switch (query.kind) {
    case QuickOpenQuery::Kind::fuzzy:
        apply(m_candidateSet.matches(query.text, fuzzyLimit), false);
        return;
    case QuickOpenQuery::Kind::empty:
        apply(m_candidateSet.initialCandidates(initialLimit), false);
        return;
    case QuickOpenQuery::Kind::path:
        break;
    }
    const std::optional<PathModeSplit> split = PathModeSplit::make(query.text, baseDirectory(), QDir::homePath());
    if (!split) {
        // A folder that cannot be named gives no rows but is not reported as a failed listing;
        // nothing was listed.
        apply({}, false);
        return;
    }
    const QString fragment = split->fragment.toLower();
    // A typed leading dot asks for hidden names: ".gi" finds ".gitignore" even with the switch
    // off.
    const bool showHidden = m_environment->includesHiddenFiles() || fragment.startsWith(QLatin1Char('.'));
    m_listingPending = true;
    // Until the listing is back the previous rows stay.
    continueOnMainThread(m_environment->directoryEntries(split->parentDirectory), this,
                         [this, generation, fragment, showHidden](const std::optional<QStringList> &entries) {
                             if (generation != m_refreshGeneration)
                                 return; // the text moved on
                             if (!entries) {
                                 m_listingPending = false;
                                 apply({}, true);
                                 return;
                             }
                             // Resolving links of a large folder is file-system work.
                             continueOnMainThread(withBlockingWork(WorkPriority::userInitiated,
                                                                   [entries = *entries, fragment, showHidden] {
                                                                       return pathCandidates(entries, fragment,
                                                                                             showHidden);
                                                                   }),
                                                  this, [this, generation](QList<QuickOpenCandidate> rows) {
                                                      // Checked a second time, because the text can also
                                                      // change while the rows are being built.
                                                      if (generation != m_refreshGeneration)
                                                          return;
                                                      m_listingPending = false;
                                                      apply(std::move(rows), false);
                                                  });
                         });
}

// Runs on a pool thread and so must not touch the model's members. Rows keep the order of the
// entries, and an empty fragment keeps every entry that the hidden rule lets through.
QList<QuickOpenCandidate> QuickOpenModel::pathCandidates(const QStringList &entries, const QString &fragment,
                                                         bool showHidden)
{
    QList<QuickOpenCandidate> rows;
    for (const QString &entry : entries) {
        const QString name = lastComponent(entry);
        if (!showHidden && name.startsWith(QLatin1Char('.')))
            continue;
        if (!fragment.isEmpty() && !name.startsWith(fragment, Qt::CaseInsensitive))
            continue;
        rows.append(QuickOpenCandidate{entry, entry, QuickOpenCandidate::Source::other, pathKey(entry)});
    }
    return rows;
}

// Each field is set before its signal, so a slot reads the new value. The selection returns to the
// first row even when the rows are unchanged.
void QuickOpenModel::apply(QList<QuickOpenCandidate> candidates, bool listingFailed)
{
    if (candidates != m_candidates) {
        m_candidates = std::move(candidates);
        emit candidatesChanged();
    }
    if (listingFailed != m_pathListingFailed) {
        m_pathListingFailed = listingFailed;
        emit pathListingFailedChanged();
    }
    if (m_selectedIndex != 0) {
        m_selectedIndex = 0;
        emit selectedIndexChanged();
    }
    // Callers clear the flag before coming here, so it is set only when a slot of the signals
    // above changed the text and started another listing; the waiting key is then left to that
    // one.
    if (m_listingPending)
        return;
    // Tab or Return pressed before these rows came: they act on them.
    const Deferred deferred = std::exchange(m_deferred, Deferred::none);
    // The request was cleared before acting on it, or the next rows would run it again. After a
    // failed listing both actions find no rows and do nothing.
    if (deferred == Deferred::complete)
        completePath();
    else if (deferred == Deferred::commit)
        commitSelection();
}

// Stops at the ends instead of wrapping: with 3 rows and index 2, a step of +1 is clamped back to
// 2 and no signal is sent.
void QuickOpenModel::moveSelection(int step)
{
    int index = 0;
    if (!m_candidates.isEmpty())
        index = std::clamp(m_selectedIndex + step, 0, int(m_candidates.size()) - 1);
    if (index == m_selectedIndex)
        return;
    m_selectedIndex = index;
    emit selectedIndexChanged();
}

// Compares without regard to case but keeps the first name's spelling: "Readme.md" and
// "README.txt" give "Readme.". A single name is returned whole, and names with nothing in common
// give an empty text, not none.
std::optional<QString> QuickOpenModel::commonPrefix(const QStringList &names)
{
    if (names.isEmpty())
        return std::nullopt;
    QString prefix = names.first();
    for (qsizetype i = 1; i < names.size() && !prefix.isEmpty(); ++i) {
        const QString &name = names[i];
        qsizetype length = 0;
        const qsizetype limit = std::min(prefix.size(), name.size());
        while (length < limit &&
               QStringView(prefix).mid(length, 1).compare(QStringView(name).mid(length, 1), Qt::CaseInsensitive) == 0)
            ++length;
        // Never end inside a surrogate pair.
        if (length > 0 && length < prefix.size() && prefix[length - 1].isHighSurrogate())
            --length;
        prefix.truncate(length);
    }
    return prefix;
}

// With a listing pending, the returned future is already finished although the completion has yet
// to happen.
QFuture<void> QuickOpenModel::completePath()
{
    if (m_listingPending) {
        // The rows shown are an older text's: completing from them would
        // write a name that is not in the typed folder.
        m_deferred = Deferred::complete;
        return done();
    }
    const QuickOpenQuery query = QuickOpenQuery::classify(m_queryText);
    if (query.kind != QuickOpenQuery::Kind::path)
        return done();
    const std::optional<PathModeSplit> split = PathModeSplit::make(query.text, baseDirectory(), QDir::homePath());
    if (!split || m_candidates.isEmpty())
        return done();
    QStringList names;
    for (const QuickOpenCandidate &candidate : m_candidates)
        names.append(lastComponent(candidate.url));
    const std::optional<QString> prefix = commonPrefix(names);
    if (!prefix)
        return done();
    // The folder part stays as typed, so "~/" is not expanded. For "src/ma" with the rows main.cpp
    // and main.h this gives "src/main.".
    const QString completed = split->parentText + *prefix;
    const QString typed = m_queryText;
    if (m_candidates.size() != 1) {
        setQueryText(completed);
        return done();
    }
    // A single match is complete, so it is worth asking whether it is a folder: the added slash
    // makes the next refresh list its contents.
    return continueOnMainThread(m_environment->isDirectory(m_candidates.first().url), this,
                                [this, completed, typed](bool isDirectory) {
                                    // What the user typed meanwhile is not overwritten.
                                    if (m_queryText != typed)
                                        return;
                                    setQueryText(isDirectory ? completed + QLatin1Char('/') : completed);
                                });
}

QFuture<void> QuickOpenModel::commitSelection()
{
    if (m_listingPending) {
        // The rows shown are an older text's: a path typed quickly and
        // Return would open the wrong file.
        m_deferred = Deferred::commit;
        return done();
    }
    // Also covers an empty list, where the index is 0 and so is the size.
    if (m_selectedIndex < 0 || m_selectedIndex >= m_candidates.size())
        return done();
    // When nothing can be opened for the row, fileChosen is not sent and the rows stay as they
    // are.
    return continueOnMainThread(m_environment->resolveFileToOpen(m_candidates[m_selectedIndex].url), this,
                                [this](const std::optional<QString> &file) {
                                    if (file)
                                        emit fileChosen(*file);
                                });
}

// Positions refer to the candidate's pathText, for fuzzy and path queries alike.
QList<int> QuickOpenModel::highlightIndices(const QuickOpenCandidate &candidate) const
{
    const QuickOpenQuery query = QuickOpenQuery::classify(m_queryText);
    switch (query.kind) {
    case QuickOpenQuery::Kind::fuzzy:
        return FuzzyMatcher::matchedIndices(query.text, candidate.pathText);
    case QuickOpenQuery::Kind::path:
        return pathHighlightIndices(query.text, candidate);
    case QuickOpenQuery::Kind::empty:
        break;
    }
    return {};
}

QList<int> QuickOpenModel::pathHighlightIndices(const QString &pathText, const QuickOpenCandidate &candidate) const
{
    const std::optional<PathModeSplit> split = PathModeSplit::make(pathText, baseDirectory(), QDir::homePath());
    if (!split || split->fragment.isEmpty())
        return {};
    const QString name = lastComponent(candidate.url);
    const qsizetype nameCount = graphemeCount(name);
    // The name is taken to be the end of pathText, so d is where it starts. For "/a/main.cpp" that
    // is 11 - 8 = 3, and the fragment "ma" marks 3 and 4.
    const qsizetype d = graphemeCount(candidate.pathText) - nameCount;
    if (d < 0)
        return {};
    QList<int> positions;
    // While a listing runs, older rows are shown beside newer text, so the fragment can be longer
    // than a name; the smaller count keeps the positions inside it.
    const qsizetype count = std::min(graphemeCount(split->fragment), nameCount);
    for (qsizetype i = 0; i < count; ++i)
        positions.append(int(d + i));
    return positions;
}

} // namespace tandro
