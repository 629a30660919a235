/*
 * Builds the find bar's row of controls and wires it to the find model, which holds the query, the
 * hits and the count. Typing goes from the field to the model and starts a search; the model's
 * change signals come back through sync(), which refreshes field and counter. The match-case
 * switch bypasses the model and only emits a request. The model is held as a bare pointer, so it
 * must outlive the bar.
 */
#include "tandro/PDF/PDFFindBar.h"

#include "tandro/PDF/PDFFindModel.h"

#include "TandroKit/Foundation/Strings.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

namespace tandro {

PDFFindBar::PDFFindBar(PDFFindModel *model, QWidget *parent) : PDFFloatingPanel(parent), m_model(model)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(4);

    // The field and the switch on one fill.
    auto *group = new PDFFieldFill(this);
    auto *groupRow = new QHBoxLayout(group);
    groupRow->setContentsMargins(6, 3, 6, 3);
    groupRow->setSpacing(2);
    m_field = new FocusClaimingTextField(group);
    m_field->setObjectName(QLatin1String(inputIdentifier));
    m_field->setFixedWidth(160);
    m_field->setPlaceholderText(localized("viewer.pdf.find.placeholder"));
    QFont fieldFont = m_field->font();
    fieldFont.setPixelSize(13);
    m_field->setFont(fieldFont);
    // A 20-pixel line, whatever the font's own metrics: the page's find bar
    // gives its field the same, so that both bars stand equally tall.
    m_field->setFixedHeight(20);
    m_matchCase = new PDFSymbolButton(QStringLiteral("textformat"), localized("viewer.pdf.find.matchCase"),
                                      QSize(20, 18), 8, group);
    m_matchCase->setObjectName(QStringLiteral("pdf-find-match-case"));
    m_matchCase->setCheckable(true);
    groupRow->addWidget(m_field);
    groupRow->addWidget(m_matchCase);
    row->addWidget(group, 0, Qt::AlignVCenter);

    m_counter = new QLabel(this);
    m_counter->setMinimumWidth(52);
    m_counter->setAlignment(Qt::AlignCenter);
    QFont counterFont = m_counter->font();
    counterFont.setPixelSize(12);
    m_counter->setFont(counterFont);
    row->addWidget(m_counter, 0, Qt::AlignVCenter);

    auto *previous = new PDFSymbolButton(QStringLiteral("chevron.up"), localized("viewer.pdf.find.previous"),
                                         QSize(22, 22), 11, this);
    auto *next =
        new PDFSymbolButton(QStringLiteral("chevron.down"), localized("viewer.pdf.find.next"), QSize(22, 22), 11, this);
    auto *close =
        new PDFSymbolButton(QStringLiteral("xmark"), localized("viewer.pdf.find.close"), QSize(22, 22), 11, this);
    row->addWidget(previous);
    row->addWidget(next);
    row->addWidget(close);

    // textEdited fires for the user's edits but not for setText(), so sync() can write to the
    // field without starting another search. The query is stored first because restartSearch()
    // reads it from the model.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text == m_model->query())
            return;
        m_model->setQuery(text);
        m_model->restartSearch();
    });
    connect(m_field, &FocusClaimingTextField::submitted, m_model, &PDFFindModel::moveToNext);
    connect(m_field, &FocusClaimingTextField::cancelled, m_model, &PDFFindModel::close);
    // A checkable button has already flipped when clicked arrives, so this flips it back: a click
    // on an unchecked switch checks it, the handler unchecks it, and it stays so until
    // setCaseSensitive(true). setChecked() does not emit clicked, so neither call comes back here.
    connect(m_matchCase, &QAbstractButton::clicked, this, [this] {
        // The switch shows the preference, not its own state.
        m_matchCase->setChecked(!m_matchCase->isChecked());
        emit caseSensitiveToggleRequested();
    });
    connect(previous, &QAbstractButton::clicked, m_model, &PDFFindModel::moveToPrevious);
    connect(next, &QAbstractButton::clicked, m_model, &PDFFindModel::moveToNext);
    connect(close, &QAbstractButton::clicked, m_model, &PDFFindModel::close);
    connect(m_model, &PDFFindModel::queryChanged, this, &PDFFindBar::sync);
    connect(m_model, &PDFFindModel::matchesChanged, this, &PDFFindBar::sync);
    connect(m_model, &PDFFindModel::focusRequested, m_field, &FocusClaimingTextField::claimFocus);
    applyColors();
    // The model may already hold a query and hits when the bar is made, and it signals only later
    // changes, so the first state has to be fetched. This and applyColors() need the field and
    // counter to exist.
    sync();
}

void PDFFindBar::applyColors()
{
    useSecondaryText(m_counter);
}

void PDFFindBar::setCaseSensitive(bool caseSensitive)
{
    m_matchCase->setChecked(caseSensitive);
}

void PDFFindBar::sync()
{
    // While the user types, the texts are already equal and the field is left alone. Writing it
    // anyway would throw the cursor to the end in the middle of an edit.
    if (m_field->text() != m_model->query())
        m_field->setText(m_model->query());
    m_counter->setText(m_model->countText());
}

void PDFFindBar::keyPressEvent(QKeyEvent *event)
{
    // Keys that a focused child ignores arrive here, so Escape also works from the buttons.
    // Accepting it keeps it from travelling on to the widgets behind the bar.
    if (event->key() == Qt::Key_Escape) {
        m_model->close();
        event->accept();
        return;
    }
    PDFFloatingPanel::keyPressEvent(event);
}

} // namespace tandro
