/*
 * Mirrors the current page and page count of the proxy's view and holds the draft of a page jump.
 * Scrolling, a new view or a changed document lead to refresh, and changed is emitted only when a
 * value really differs. Editing runs from beginEditing through setDraft to commit or
 * cancelEditing.
 */
#include "tandro/PDF/PDFPageIndicatorModel.h"

#include "tandro/PDF/PDFSurfaceView.h"
#include "tandro/PDF/PDFViewProxy.h"

namespace tandro {

PDFPageIndicatorModel::PDFPageIndicatorModel(PDFViewProxy *proxy, QObject *parent) : QObject(parent), m_proxy(proxy) {}

void PDFPageIndicatorModel::setDraft(const QString &draft)
{
    if (m_draft == draft)
        return;
    m_draft = draft;
    emit changed();
}

void PDFPageIndicatorModel::observe()
{
    connect(m_proxy, &PDFViewProxy::pdfViewChanged, this, [this] {
        watchView();
        refresh();
    });
    // Any PDF view of the process, as a changed document anywhere ends an
    // entry that was meant for the old page numbers.
    connect(&PDFSurfaceEvents::instance(), &PDFSurfaceEvents::documentChanged, this, [this] {
        setEditing(false, QString());
        refresh();
    });
    watchView();
    refresh();
}

// Drops the connection to the previous view first, so that one view at most drives refresh. On the
// first call the connection is empty and disconnecting does nothing.
void PDFPageIndicatorModel::watchView()
{
    disconnect(m_scrolled);
    if (PDFSurfaceView *view = m_proxy->pdfView())
        m_scrolled = connect(view, &PDFSurfaceView::visibleAreaChanged, this, &PDFPageIndicatorModel::refresh);
}

void PDFPageIndicatorModel::refresh()
{
    PDFSurfaceView *view = m_proxy->pdfView();
    const int count = view ? view->pageCount() : 0;
    const int current = count > 0 ? view->currentPageIndex() : 0;
    // Scrolling within a page ends here without a signal.
    if (count == m_pageCount && current == m_currentIndex)
        return;
    m_pageCount = count;
    m_currentIndex = current;
    emit changed();
}

// Sets both values before the single signal, so a listener does not see an open field with an old
// draft.
void PDFPageIndicatorModel::setEditing(bool editing, const QString &draft)
{
    if (m_isEditing == editing && m_draft == draft)
        return;
    m_isEditing = editing;
    m_draft = draft;
    emit changed();
}

void PDFPageIndicatorModel::beginEditing()
{
    // Brings the numbers up to date before the draft is filled: index 2 opens the field with "3".
    refresh();
    if (m_pageCount <= 0)
        return;
    setEditing(true, QString::number(m_currentIndex + 1));
}

void PDFPageIndicatorModel::commit()
{
    // Checks the draft against the view's present page count, not the one from when editing began.
    refresh();
    const std::optional<int> target = pageJumpTarget(m_draft, m_pageCount);
    PDFSurfaceView *view = m_proxy->pdfView();
    if (target && view && *target < view->pageCount())
        view->goToPage(*target);
    m_proxy->focusSurface();
    setEditing(false, QString());
}

void PDFPageIndicatorModel::cancelEditing()
{
    setEditing(false, QString());
    m_proxy->focusSurface();
}

// With 10 pages " 3 " and "+3" give 2, while "0", "-3", "11" and "3.5" give nothing.
std::optional<int> PDFPageIndicatorModel::pageJumpTarget(const QString &draft, int pageCount)
{
    qsizetype begin = 0;
    qsizetype end = draft.size();
    // Separator_Space includes the no-break space but not line breaks, which fail the digit test
    // below.
    const auto blank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    while (begin < end && blank(draft[begin]))
        ++begin;
    while (end > begin && blank(draft[end - 1]))
        --end;
    const QString trimmed = draft.mid(begin, end - begin);
    if (trimmed.isEmpty())
        return std::nullopt;
    qsizetype digits = 0;
    if (trimmed[0] == QLatin1Char('+') || trimmed[0] == QLatin1Char('-'))
        digits = 1;
    // A sign alone names no page.
    if (digits == trimmed.size())
        return std::nullopt;
    for (qsizetype index = digits; index < trimmed.size(); ++index) {
        // Only 0 to 9 pass, so digits of other scripts and inner blanks such as "3 4" are refused
        // before the conversion.
        if (trimmed[index] < QLatin1Char('0') || trimmed[index] > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qlonglong number = trimmed.toLongLong(&ok, 10);
    // ok is false when the number overflows 64 bits. The upper bound is an int, so the cast below
    // cannot lose digits.
    if (!ok || number < 1 || number > pageCount)
        return std::nullopt;
    return int(number - 1);
}

} // namespace tandro
