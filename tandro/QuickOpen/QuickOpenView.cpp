/*
 * Lays out the quick-open panel and connects it to its model: a text field, a list of rows, a
 * notice that takes the list's place and another one below it. Typed text goes from the field to
 * the model, whose signals come back to refreshContent() and followSelection(), which set the
 * widgets from the model's state. The field keeps the keyboard, and an event filter on it turns
 * certain keys into model calls through perform(). A refresh ends with preferredSizeChanged, so
 * that the owner can place the panel anew and limit the height of the rows.
 */
#include "tandro/QuickOpen/QuickOpenView.h"

#include "TandroKit/Foundation/Strings.h"
#include "tandro/QuickOpen/QuickOpenKeyAction.h"
#include "tandro/QuickOpen/QuickOpenRowDelegate.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tandro {

namespace {

constexpr int cornerRadius = 12;

QPixmap magnifier(const QColor &color, qreal dpr)
{
    // At a ratio of 2 this holds 36 x 36 pixels, while the drawing keeps to 18 x 18 coordinates.
    QPixmap pixmap(QSize(18, 18) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(QRectF(2, 2, 10, 10));
    p.drawLine(QPointF(10.8, 10.8), QPointF(16, 16));
    return pixmap;
}

QLabel *makeNotice(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setContentsMargins(16, 10, 16, 10);
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

QuickOpenView::QuickOpenView(std::unique_ptr<QuickOpenModel> model, QWidget *parent)
    : QWidget(parent), m_model(std::move(model))
{
    setObjectName(QStringLiteral("quickOpenPanel"));
    setAttribute(Qt::WA_StyledBackground, false);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(16, 12, 16, 12);
    fieldRow->setSpacing(8);
    m_searchIcon = new QLabel(this);
    m_searchIcon->setPixmap(magnifier(palette().color(QPalette::PlaceholderText), devicePixelRatioF()));
    fieldRow->addWidget(m_searchIcon, 0, Qt::AlignVCenter);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("quickOpenField"));
    m_field->setFrame(false);
    m_field->setPlaceholderText(localized("quickOpen.placeholder"));
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    QFont fieldFont = m_field->font();
    fieldFont.setPixelSize(20);
    m_field->setFont(fieldFont);
    // The field sits on the panel's own background.
    QPalette fieldPalette = m_field->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(fieldPalette);
    m_field->installEventFilter(this);
    fieldRow->addWidget(m_field, 1);
    column->addLayout(fieldRow);

    m_divider = new QWidget(this);
    m_divider->setFixedHeight(1);
    m_divider->setAutoFillBackground(true);
    m_divider->setBackgroundRole(QPalette::Mid);
    column->addWidget(m_divider);

    m_notice = makeNotice(this);
    column->addWidget(m_notice);

    // Must be created before the view connects to the model below. Qt calls slots in the order
    // they were connected, so the list has been reset by the time refreshContent() measures its
    // rows.
    m_rows = new QuickOpenRowsModel(*m_model, this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("quickOpenRows"));
    m_list->setModel(m_rows);
    // The view does not take ownership of a delegate, hence the list as its parent.
    m_list->setItemDelegate(new QuickOpenRowDelegate(m_list));
    // Each row has the same height, which refreshContent() also relies on when it multiplies the
    // first row's height.
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    // A click or Tab must not take the keyboard from the field, where the keys are handled. The
    // selected row lives in the model and is painted by the delegate, so the list's own selection
    // is off as well.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setAttribute(Qt::WA_TranslucentBackground);
    m_list->viewport()->setAutoFillBackground(false);
    // The keyboard alone selects and opens.
    m_list->viewport()->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // Mouse events reach an item view through its viewport, so the filter sits there and not on
    // the list.
    m_list->viewport()->installEventFilter(this);
    column->addWidget(m_list);

    m_trailingNotice = makeNotice(this);
    column->addWidget(m_trailingNotice);
    // Keeps the last row clear of the rounded corners.
    column->addSpacing(cornerRadius / 2);

    // textEdited comes from the user's typing only, so the setText() below does not send the text
    // back to the model.
    connect(m_field, &QLineEdit::textEdited, m_model.get(), &QuickOpenModel::setQueryText);
    connect(m_model.get(), &QuickOpenModel::queryTextChanged, this, [this] {
        // setText() moves the cursor to the end. Without this test, typing in the middle of the
        // text would throw the cursor there at every key.
        if (m_field->text() != m_model->queryText())
            m_field->setText(m_model->queryText());
    });
    connect(m_model.get(), &QuickOpenModel::candidatesChanged, this, &QuickOpenView::refreshContent);
    connect(m_model.get(), &QuickOpenModel::pathListingFailedChanged, this, &QuickOpenView::refreshContent);
    connect(m_model.get(), &QuickOpenModel::candidateSetChanged, this, &QuickOpenView::refreshContent);
    connect(m_model.get(), &QuickOpenModel::queryTextChanged, this, &QuickOpenView::refreshContent);
    connect(m_model.get(), &QuickOpenModel::selectedIndexChanged, this, &QuickOpenView::followSelection);
    setFocusProxy(m_field);
    // Lifted off the document it floats over.
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(28);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, 90));
    setGraphicsEffect(shadow);
    // The model was set up before these connections existed, so its present state is read once
    // here.
    refreshContent();
}

QuickOpenView::~QuickOpenView() = default;

QString QuickOpenView::noticeText() const
{
    // isHidden() reports the notice's own flag, so the answer is right even while the panel itself
    // is not on screen.
    if (!m_notice->isHidden())
        return m_notice->text();
    return m_trailingNotice->isHidden() ? QString() : m_trailingNotice->text();
}

void QuickOpenView::setListHeightLimit(int height)
{
    height = std::clamp(height, 0, int(maximumListHeight));
    // refreshContent() emits preferredSizeChanged, whose receiver may call back here; an equal
    // limit stops that round.
    if (height == m_listHeightLimit)
        return;
    m_listHeightLimit = height;
    refreshContent();
}

void QuickOpenView::refreshContent()
{
    const bool hasRows = !m_model->candidates().isEmpty();
    QString notice;
    // A failed listing comes before everything else and hides the rows even if there are some. The
    // loading text is kept for texts that are not paths, since a typed path is answered by its
    // folder's listing and not by the collected candidates.
    if (m_model->pathListingFailed())
        notice = localized("folder.enumerationFailed");
    else if (!hasRows)
        notice = localized(m_model->isLoading() &&
                                   QuickOpenQuery::classify(m_model->queryText()).kind != QuickOpenQuery::Kind::path
                               ? "quickOpen.loading"
                               : "quickOpen.noMatches");
    m_notice->setText(notice);
    m_notice->setVisible(!notice.isEmpty());
    const bool showsRows = notice.isEmpty();
    m_list->setVisible(showsRows);
    if (showsRows) {
        const int rowHeight = m_list->sizeHintForRow(0);
        // Rows exist here, because an empty list has set a notice above. The count is capped
        // before the multiplication to keep the product small; three rows of 44 give 132, and 1000
        // give 44000, which the limit then cuts.
        const int rowsHeight = rowHeight * int(std::min<qsizetype>(m_model->candidates().size(), 1000));
        m_list->setFixedHeight(std::min(rowsHeight, m_listHeightLimit));
    }
    const bool truncated = showsRows && m_model->showsTruncationNotice();
    m_trailingNotice->setText(truncated ? localized("quickOpen.truncated") : QString());
    m_trailingNotice->setVisible(truncated);
    followSelection();
    QWidget::update();
    emit preferredSizeChanged();
}

void QuickOpenView::followSelection()
{
    const int selected = m_model->selectedIndex();
    // The index can be 0 while there are no rows, so it is checked against the count first.
    if (selected >= 0 && selected < m_rows->rowCount()) {
        m_list->scrollTo(m_rows->index(selected), QAbstractItemView::EnsureVisible);
        if (selected == 0)
            m_list->verticalScrollBar()->setValue(0);
    }
    // The list knows nothing of the model's selected row, so it has to be told to repaint the old
    // and the new one.
    m_list->viewport()->update();
}

QSize QuickOpenView::sizeHint() const
{
    // The width is fixed, and the height follows the layout, which leaves hidden notices and a
    // hidden list out.
    return QSize(panelWidth, layout()->sizeHint().height());
}

bool QuickOpenView::perform(int key)
{
    const std::optional<QuickOpenKeyAction> action = QuickOpenKeyAction::action(key);
    if (!action)
        return false;
    switch (action->kind) {
    case QuickOpenKeyAction::Kind::moveSelection:
        m_model->moveSelection(action->step);
        break;
    case QuickOpenKeyAction::Kind::completePath:
        // The returned future is not needed: a completed text arrives through queryTextChanged,
        // and a committed file through fileChosen.
        m_model->completePath();
        break;
    case QuickOpenKeyAction::Kind::commit:
        m_model->commitSelection();
        break;
    case QuickOpenKeyAction::Kind::dismiss:
        emit dismissRequested();
        break;
    }
    // A known key counts as handled even when the model had nothing to do, so it never reaches the
    // field as input.
    return true;
}

bool QuickOpenView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field) {
        if (event->type() == QEvent::ShortcutOverride) {
            // The field's keys win over the window's shortcuts while it has them.
            auto *key = static_cast<QKeyEvent *>(event);
            if (QuickOpenKeyAction::action(key->key())) {
                // An accepted override makes Qt deliver the key as an ordinary KeyPress, which the
                // branch below then performs.
                event->accept();
                return true;
            }
        } else if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // The filter runs before the field's own handling, so Tab completes a path instead of
            // moving the focus. Keys without an action go on to the field as typing.
            if (perform(key->key()))
                return true;
        }
    } else if (watched == m_list->viewport()) {
        // Wheel events are not among these, so the list can still be scrolled with the mouse.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            return true; // rows take no clicks
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QuickOpenView::changeEvent(QEvent *event)
{
    // The icon is a finished pixmap with its colour painted in, so it does not follow a new
    // palette by itself.
    if (event->type() == QEvent::PaletteChange)
        m_searchIcon->setPixmap(magnifier(palette().color(QPalette::PlaceholderText), devicePixelRatioF()));
    QWidget::changeEvent(event);
}

void QuickOpenView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // A 1 pixel pen is centred on its path; moved in by half a pixel, the border fills whole
    // pixels and stays inside the widget. At a width of 640 the path runs from 0.5 to 639.5 and
    // the line covers 0 to 640.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    QColor background = palette().color(QPalette::Window);
    painter.fillPath(shape, background);
    QColor border = palette().color(QPalette::Text);
    border.setAlphaF(0.18f);
    painter.setPen(QPen(border, 1));
    painter.drawPath(shape);
}

} // namespace tandro
