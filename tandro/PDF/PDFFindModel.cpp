/*
 * Holds the find state and drives both the search engine and the view's highlights from it.
 * restartSearch() drops the old hits and begins a search under a new generation; takeHits()
 * filters each report, adds it to the list and the view, and stepping moves the current index,
 * which showCurrent() reveals. setQuery() only stores the text, so a caller that wants hits
 * follows it with restartSearch(). Between calls the current index is -1 exactly when there are no
 * hits.
 */
#include "tandro/PDF/PDFFindModel.h"

#include "tandro/PDF/PDFDocument.h"
#include "tandro/PDF/PDFFindEngine.h"
#include "tandro/PDF/PDFSurfaceView.h"
#include "tandro/PDF/PDFViewProxy.h"

#include "TandroKit/Page/FindMatchCounter.h"
#include "TandroKit/Page/FindOptionsPreference.h"

namespace tandro {

PDFFindModel::PDFFindModel(PDFViewProxy *proxy, FindOptionsPreference *findOptions, PDFFindEngine *engine,
                           QObject *parent)
    : QObject(parent), m_proxy(proxy), m_findOptions(findOptions),
      m_engine(engine ? engine : new PopplerFindEngine(this))
{
    // An engine passed in without a parent is adopted and dies with the model; one that has a
    // parent stays with its owner.
    if (!m_engine->parent())
        m_engine->setParent(this);
    connect(m_engine, &PDFFindEngine::found, this, &PDFFindModel::takeHits);
    connect(m_engine, &PDFFindEngine::finished, this, &PDFFindModel::searchEnded);
}

PDFFindModel::~PDFFindModel()
{
    // An engine owned elsewhere may outlive the model, so its search is stopped here.
    m_engine->cancel();
}

void PDFFindModel::setOpen(bool open)
{
    if (m_isOpen == open)
        return;
    m_isOpen = open;
    emit isOpenChanged();
}

void PDFFindModel::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    emit queryChanged();
}

void PDFFindModel::open()
{
    // The request goes out even when the bar is already open, which brings the keyboard back to
    // the field. The query survives close(), so a real opening searches for it again.
    ++m_focusRequest;
    emit focusRequested();
    if (m_isOpen)
        return;
    setOpen(true);
    restartSearch();
}

void PDFFindModel::close()
{
    setOpen(false);
    cancelSearch();
    clearMatches();
    if (m_proxy)
        m_proxy->focusSurface();
}

void PDFFindModel::restartSearch()
{
    cancelSearch();
    clearMatches();
    PDFSurfaceView *view = m_proxy ? m_proxy->pdfView() : nullptr;
    if (m_query.isEmpty() || !view || !view->document())
        return;
    // cancelSearch() has already raised the number once, so a restart from generation 5 cancels at
    // 6 and searches as 7; reports tagged 5 match neither.
    ++m_generation;
    // Kept for the whole search so that takeHits() filters by the same rule the engine was given,
    // even if the preference changes meanwhile.
    m_searchCaseSensitive = m_findOptions && m_findOptions->caseSensitive();
    m_isSearching = true;
    m_engine->begin(view->document(), m_query, m_searchCaseSensitive, m_generation);
}

void PDFFindModel::cancelSearch()
{
    m_engine->cancel();
    m_isSearching = false;
    ++m_generation;
}

void PDFFindModel::clearMatches()
{
    const bool changed = !m_matches.empty() || m_currentIndex != -1;
    m_matches.clear();
    m_currentIndex = -1;
    if (PDFSurfaceView *view = m_proxy ? m_proxy->pdfView() : nullptr)
        view->setHighlights({}, -1);
    if (changed)
        emit matchesChanged();
}

void PDFFindModel::reapplyOptions()
{
    if (m_isOpen && !m_query.isEmpty())
        restartSearch();
}

void PDFFindModel::moveToNext()
{
    if (m_matches.empty())
        return;
    m_currentIndex = (m_currentIndex + 1) % int(m_matches.size());
    showCurrent();
    emit matchesChanged();
}

void PDFFindModel::moveToPrevious()
{
    if (m_matches.empty())
        return;
    const int count = int(m_matches.size());
    // Adding the count first keeps the remainder from going negative: with 5 hits, stepping back
    // from 0 gives (0 - 1 + 5) % 5 = 4.
    m_currentIndex = (m_currentIndex - 1 + count) % count;
    showCurrent();
    emit matchesChanged();
}

QString PDFFindModel::countText() const
{
    if (m_query.isEmpty())
        return {};
    return FindMatchCounter::text(m_currentIndex, int(m_matches.size()));
}

void PDFFindModel::takeHits(quint64 generation, const std::vector<PDFFoundText> &hits)
{
    if (generation != m_generation)
        return;
    std::vector<PDFTextHit> accepted;
    for (const PDFFoundText &found : hits) {
        // What the engine matched must be the query itself, not a near miss.
        if (PDFTextSearch::matchesQuery(found.text, m_query, m_searchCaseSensitive))
            accepted.push_back(found.hit);
    }
    if (accepted.empty())
        return;
    // The view gets the same hits before showCurrent() runs, so the two counts agree and the full
    // list need not be sent again.
    m_matches.insert(m_matches.end(), accepted.begin(), accepted.end());
    PDFSurfaceView *view = m_proxy ? m_proxy->pdfView() : nullptr;
    if (view)
        view->appendHighlights(accepted);
    // Only the first hit becomes current and scrolls; later ones only add
    // highlights.
    if (m_currentIndex < 0) {
        m_currentIndex = 0;
        showCurrent();
    }
    emit matchesChanged();
}

void PDFFindModel::searchEnded(quint64 generation)
{
    // A late end of a replaced search must not mark the running one as finished.
    if (generation != m_generation)
        return;
    m_isSearching = false;
}

void PDFFindModel::showCurrent()
{
    PDFSurfaceView *view = m_proxy ? m_proxy->pdfView() : nullptr;
    if (!view || m_currentIndex < 0 || m_currentIndex >= int(m_matches.size()))
        return;
    // A view that missed hits (made while the search ran) gets them all.
    if (view->highlights().size() != m_matches.size())
        view->setHighlights(m_matches, m_currentIndex);
    view->setCurrentHighlight(m_currentIndex);
    view->revealHit(m_matches[std::size_t(m_currentIndex)]);
}

} // namespace tandro
