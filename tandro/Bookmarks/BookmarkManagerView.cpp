/*
 * Builds the bookmark panel and keeps its widgets in step with the model. A reload only asks the
 * model to look at the store again; the widgets change when the model emits libraryChanged or
 * lastDropChanged. Selection passes both ways between m_selection and the tree, and signals the
 * tree sends while it is being rebuilt are ignored, so that a refill is not taken for user input.
 * Drags over the panel switch the highlight, and a drop goes to handleDrop() with the top level as
 * its folder.
 */
#include "tandro/Bookmarks/BookmarkManagerView.h"

#include "TandroKit/Foundation/Strings.h"
#include "tandro/Bookmarks/BookmarkManagerModel.h"
#include "tandro/Bookmarks/BookmarkTreeWidget.h"
#include "tandro/Desktop/ShownName.h"

#include <QApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace tandro {

// The accent outline over the whole panel while something droppable hovers
// over it; clicks and drags go through it to the rows beneath.
class DropHighlight final : public QWidget {
public:
    explicit DropHighlight(QWidget *parent) : QWidget(parent)
    {
        // The widget is in no layout: the view sets its geometry by hand and shows it through
        // setDropTargeted().
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Stroked inside the outline: the 2-pixel line sits within the inset.
        const QRectF outline = QRectF(rect()).adjusted(3, 3, -3, -3);
        // The pen is centred on the outline, which lies 3 pixels in, so the 2-pixel line covers
        // the band from 2 to 4 pixels and is not clipped at the edge.
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(outline, 5, 5);
    }
};

// One line of text that ends in "…" when it does not fit.
class ElidingLabel final : public QWidget {
public:
    explicit ElidingLabel(QWidget *parent) : QWidget(parent)
    {
        // The layout disregards the text's width, so a long message can't widen the panel; the
        // label takes whatever room is left.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    void setText(const QString &text)
    {
        m_text = text;
        setToolTip(ShownName::toolTip(text));
        updateGeometry();
        update();
    }
    const QString &text() const { return m_text; }

    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height()}; }
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor color = palette().color(QPalette::WindowText);
        color.setAlphaF(0.6);
        painter.setPen(color);
        // The text is cut at paint time for the current width, so a resize needs no new setText(),
        // and m_text stays whole for feedbackText().
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(m_text, Qt::ElideRight, width()));
    }

private:
    QString m_text;
};

// The widget pointers have no initial values, so every one must be assigned before the two calls
// at the end, which fill the tree and the feedback line.
BookmarkManagerView::BookmarkManagerView(BookmarkManagerModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("bookmarkManager"));
    setMinimumSize(400, 300);
    setAcceptDrops(true);

    m_content = new QStackedWidget(this);
    m_tree = new BookmarkTreeWidget(*this);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_emptyLabel = new QLabel(localized("bookmarks.manager.empty"), this);
    m_emptyLabel->setObjectName(QStringLiteral("emptyLabel"));
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setWordWrap(true);
    m_emptyLabel->setContentsMargins(24, 0, 24, 0);
    m_emptyLabel->setForegroundRole(QPalette::PlaceholderText);
    m_content->addWidget(m_tree);
    m_content->addWidget(m_emptyLabel);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);

    auto *bar = new QWidget(this);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 8, 8, 8);
    m_newFolderButton = new QPushButton(localized("bookmarks.manager.newFolder"), bar);
    m_newFolderButton->setObjectName(QStringLiteral("newFolderButton"));
    m_feedback = new ElidingLabel(bar);
    m_feedback->setObjectName(QStringLiteral("dropFeedback"));
    QFont caption = m_feedback->font();
    // pointSizeF() is -1 for a font sized in pixels, which is then left as it is. Otherwise 10 pt
    // becomes 8.5, and 8 pt would give 6.8 but is held at 7.
    if (caption.pointSizeF() > 0)
        caption.setPointSizeF(std::max<qreal>(7, caption.pointSizeF() * 0.85));
    m_feedback->setFont(caption);
    m_feedback->hide();
    barLayout->addWidget(m_newFolderButton);
    barLayout->addWidget(m_feedback, 1);
    barLayout->addStretch(0);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_content, 1);
    layout->addWidget(divider);
    layout->addWidget(bar);

    m_highlight = new DropHighlight(this);

    connect(m_newFolderButton, &QPushButton::clicked, this,
            [this] { openPrompt(BookmarkManagerPrompt::newFolder(selectedFolderPath()), QString()); });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        // Current-item changes made by a rebuild are not the user's and must not overwrite the
        // selection.
        if (m_tree->isRebuilding())
            return;
        m_selection = BookmarkTreeWidget::rowOf(item);
        emit selectionChanged();
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        const auto row = BookmarkTreeWidget::rowOf(item);
        if (row && row->kind == BookmarkRow::Kind::bookmark)
            m_model.open(row->path);
    });
    const auto expansion = [this](QTreeWidgetItem *item, bool expanded) {
        // Storing an expansion that the rebuild itself made would schedule a reload, and with it
        // possibly another rebuild.
        if (m_tree->isRebuilding())
            return;
        const auto row = BookmarkTreeWidget::rowOf(item);
        if (!row || row->kind != BookmarkRow::Kind::folder)
            return;
        m_model.store().setFolderExpanded(expanded, row->folderPath);
        // Not inside the tree's own expansion handling, which goes on using the item.
        QTimer::singleShot(0, this, [this] { reload(); });
    };
    connect(m_tree, &QTreeWidget::itemExpanded, this, [expansion](QTreeWidgetItem *item) { expansion(item, true); });
    connect(m_tree, &QTreeWidget::itemCollapsed, this, [expansion](QTreeWidgetItem *item) { expansion(item, false); });

    connect(&m_model, &BookmarkManagerModel::libraryChanged, this, [this] { libraryDidChange(); });
    connect(&m_model, &BookmarkManagerModel::lastDropChanged, this, [this] { lastDropDidChange(); });
    // The model follows the store; a window coming to the front looks again
    // all the same, in case a change went unseen.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *window) {
        // The window is null when the focus leaves the application; there is nothing to refresh
        // for then.
        if (window)
            reload();
    });

    // The signals report later changes only, so the first state is fetched by hand.
    libraryDidChange();
    lastDropDidChange();
}

BookmarkManagerView::~BookmarkManagerView() = default;

void BookmarkManagerView::reload()
{
    m_model.reload();
}

void BookmarkManagerView::libraryDidChange()
{
    const BookmarkLibrary &library = m_model.library();
    // Only the top level is tested, so a single folder with no bookmarks in it still shows the
    // tree.
    const bool empty = library.children({}).isEmpty();
    m_tree->rebuild(library, m_selection);
    m_content->setCurrentWidget(empty ? static_cast<QWidget *>(m_emptyLabel) : m_tree);
}

void BookmarkManagerView::lastDropDidChange()
{
    const auto &outcome = m_model.lastDrop();
    const std::optional<QString> text = outcome ? outcome->feedback() : std::nullopt;
    m_feedback->setText(text.value_or(QString()));
    m_feedback->setVisible(text.has_value());
}

QString BookmarkManagerView::feedbackText() const
{
    // isVisibleTo() asks whether the label would show if the panel did, so this also works before
    // the window is shown.
    return m_feedback->isVisibleTo(this) ? m_feedback->text() : QString();
}

void BookmarkManagerView::setSelection(const std::optional<BookmarkRow> &row)
{
    if (row == m_selection)
        return;
    // Set before the tree is told, so that handlers run by select() already read the new row.
    m_selection = row;
    m_tree->select(row);
    emit selectionChanged();
}

void BookmarkManagerView::setDraft(const QString &draft)
{
    // A field already on screen keeps its text; its next edit overwrites this draft.
    m_draft = draft;
}

void BookmarkManagerView::setDropTargeted(bool targeted)
{
    if (targeted == m_isDropTargeted)
        return;
    m_isDropTargeted = targeted;
    m_highlight->setGeometry(rect());
    m_highlight->setVisible(targeted);
    m_highlight->raise();
}

void BookmarkManagerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout does this, so without it the outline would keep the old size during a drag.
    m_highlight->setGeometry(rect());
}

void BookmarkManagerView::dragEnterEvent(QDragEnterEvent *event)
{
    // source() is null for a drag from another application, which is how own drags are recognised.
    // Ignoring the event here leaves the highlight off.
    if (!isDroppable(event->mimeData(), event->source() != nullptr)) {
        event->ignore();
        return;
    }
    setDropTargeted(true);
    event->acceptProposedAction();
}

void BookmarkManagerView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!isDroppable(event->mimeData(), event->source() != nullptr)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void BookmarkManagerView::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDropTargeted(false);
    event->accept();
}

void BookmarkManagerView::dropEvent(QDropEvent *event)
{
    // A drop is not followed by a leave event, so the highlight must be taken down here as well.
    setDropTargeted(false);
    if (handleDrop(event->mimeData(), event->source() != nullptr, {}))
        event->acceptProposedAction();
    else
        event->ignore();
}

void BookmarkManagerView::deleteSelection()
{
    if (!m_selection)
        return;
    if (m_selection->kind == BookmarkRow::Kind::bookmark) {
        // The selection holds only a path; if the library no longer has that bookmark, nothing
        // happens.
        if (const auto entry = m_model.library().entry(m_selection->path))
            remove(*entry);
    } else {
        deleteFolder(m_selection->folderPath);
    }
}

} // namespace tandro
