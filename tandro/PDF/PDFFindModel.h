#pragma once

#include "tandro/PDF/PDFTextHit.h"
#include "tandro/PDF/PDFTextSearch.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace tandro {

class FindOptionsPreference;
class PDFDocument;
class PDFFindEngine;
class PDFViewProxy;

// Find in the shown PDF: the bar's state, the hits of the running search and
// the current one. Each change of the query starts a new search at once; the
// generation, raised by every cancel and start, drops what an abandoned
// search still reports. Main thread only.
class PDFFindModel : public QObject {
    Q_OBJECT

public:
    // `findOptions` (the window's; none: case-insensitive) are read at every
    // start. Without an engine the model makes its poppler one; an engine
    // without a parent becomes the model's.
    PDFFindModel(PDFViewProxy *proxy, FindOptionsPreference *findOptions, PDFFindEngine *engine = nullptr,
                 QObject *parent = nullptr);
    ~PDFFindModel() override;

    bool isOpen() const { return m_isOpen; }
    void setOpen(bool open);
    QString query() const { return m_query; }
    // Writing the query does not search by itself.
    void setQuery(const QString &query);
    const std::vector<PDFTextHit> &matches() const { return m_matches; }
    int currentIndex() const { return m_currentIndex; }
    bool isSearching() const { return m_isSearching; }
    quint64 generation() const { return m_generation; }
    int focusRequest() const { return m_focusRequest; }

    // Shows the bar (searching again for the kept query) and asks its field
    // to take the keyboard.
    void open();
    // Hides the bar, stops the search, drops the hits, gives the PDF the keys.
    void close();
    void restartSearch();
    void cancelSearch();
    void clearMatches();
    // After the match-case switch changed.
    void reapplyOptions();
    void moveToNext();
    void moveToPrevious();
    // Empty for an empty query, else the shared counter text.
    QString countText() const;

signals:
    void isOpenChanged();
    void queryChanged();
    void matchesChanged();
    void focusRequested();

private:
    void takeHits(quint64 generation, const std::vector<PDFFoundText> &hits);
    void searchEnded(quint64 generation);
    void showCurrent();

    PDFViewProxy *m_proxy;
    QPointer<FindOptionsPreference> m_findOptions;
    PDFFindEngine *m_engine;
    bool m_isOpen = false;
    QString m_query;
    std::vector<PDFTextHit> m_matches;
    int m_currentIndex = -1;
    bool m_isSearching = false;
    quint64 m_generation = 0;
    int m_focusRequest = 0;
    // The search's own case rule, for checking what it reports.
    bool m_searchCaseSensitive = false;
};

} // namespace tandro
