#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <optional>

namespace tandro {

class PDFViewProxy;

// The page badge over the PDF: current page and page count, following the
// view's scrolling, and the page field that jumps to a typed page. Main
// thread only; nothing is kept.
class PDFPageIndicatorModel : public QObject {
    Q_OBJECT

public:
    explicit PDFPageIndicatorModel(PDFViewProxy *proxy, QObject *parent = nullptr);

    int currentIndex() const { return m_currentIndex; }
    int pageCount() const { return m_pageCount; }
    bool isEditing() const { return m_isEditing; }
    QString draft() const { return m_draft; }
    void setDraft(const QString &draft);

    // Follows the view in the proxy (and the next one) and any PDF view of
    // the process changing its document; call once after construction.
    void observe();
    void refresh();
    void beginEditing();
    // Jumps to the page in the draft when it names one; always gives the
    // keyboard back to the PDF and leaves the field.
    void commit();
    void cancelEditing();

    // The zero-based page a draft names: blanks around it are ignored, an
    // optional sign, decimal digits only, 1...pageCount.
    static std::optional<int> pageJumpTarget(const QString &draft, int pageCount);

signals:
    void changed();

private:
    void watchView();
    void setEditing(bool editing, const QString &draft);

    PDFViewProxy *m_proxy;
    int m_currentIndex = 0;
    int m_pageCount = 0;
    bool m_isEditing = false;
    QString m_draft;
    QMetaObject::Connection m_scrolled;
};

} // namespace tandro
