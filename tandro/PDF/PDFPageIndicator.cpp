/*
 * Shows the page badge as a flat button that swaps places with a small text field. It keeps no
 * page state: clicks and keys go to the model, and the model's changed signal runs sync, which
 * rebuilds both faces from it.
 */
#include "tandro/PDF/PDFPageIndicator.h"

#include "tandro/PDF/PDFPageIndicatorModel.h"

#include "TandroKit/Foundation/Strings.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tandro {

namespace {

QFont captionFont(const QFont &base)
{
    QFont font = base;
    // Set on the panel, so that its label, field and total inherit the size.
    font.setPixelSize(11);
    return font;
}

} // namespace

PDFPageIndicator::PDFPageIndicator(PDFPageIndicatorModel *model, QWidget *parent)
    : PDFFloatingPanel(parent), m_model(model)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(0);
    setFont(captionFont(font()));

    m_label = new QPushButton(this);
    m_label->setFlat(true);
    // Clicking the badge takes no focus itself; sync hands it to the field.
    m_label->setFocusPolicy(Qt::NoFocus);
    m_label->setCursor(Qt::PointingHandCursor);
    m_label->setToolTip(localized("viewer.pdf.pageJump"));
    m_label->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; background: transparent; }"));
    row->addWidget(m_label);

    m_editor = new QWidget(this);
    auto *editorRow = new QHBoxLayout(m_editor);
    editorRow->setContentsMargins(0, 0, 0, 0);
    editorRow->setSpacing(2);
    auto *fieldBackground = new PDFFieldFill(m_editor);
    auto *fieldRow = new QHBoxLayout(fieldBackground);
    fieldRow->setContentsMargins(4, 1, 4, 1);
    m_field = new FocusClaimingTextField(fieldBackground);
    m_field->setAlignment(Qt::AlignRight);
    m_field->setFixedSize(32, 14);
    m_field->setTextMargins(0, 0, 0, 0);
    m_field->setAccessibleName(localized("viewer.pdf.pageJump"));
    fieldRow->addWidget(m_field);
    m_total = new QLabel(m_editor);
    editorRow->addWidget(fieldBackground, 0, Qt::AlignVCenter);
    editorRow->addWidget(m_total, 0, Qt::AlignVCenter);
    row->addWidget(m_editor);

    connect(m_label, &QPushButton::clicked, m_model, &PDFPageIndicatorModel::beginEditing);
    // textEdited reports typing only, not setText, so the text written by sync does not come back
    // as a new draft.
    connect(m_field, &QLineEdit::textEdited, m_model, &PDFPageIndicatorModel::setDraft);
    connect(m_field, &FocusClaimingTextField::submitted, m_model, &PDFPageIndicatorModel::commit);
    connect(m_field, &FocusClaimingTextField::cancelled, m_model, &PDFPageIndicatorModel::cancelEditing);
    connect(m_model, &PDFPageIndicatorModel::changed, this, &PDFPageIndicator::sync);
    applyColors();
    sync();
}

// The index is zero-based: index 2 of 10 pages reads "3 / 10". With no pages the whole panel is
// hidden.
void PDFPageIndicator::sync()
{
    const int count = m_model->pageCount();
    setVisible(count >= 1);
    const QString current = QString::number(m_model->currentIndex() + 1);
    const QString total = QString::number(count);
    m_label->setText(current + QStringLiteral(" / ") + total);
    m_label->setAccessibleName(localized("viewer.pdf.pageIndicator")
                                   .replace(QLatin1String("{page}"), current)
                                   .replace(QLatin1String("{count}"), total));
    m_total->setText(QStringLiteral("/ ") + total);
    const bool editing = m_model->isEditing();
    // While the user types, the draft already equals the text. Setting it anyway would move the
    // cursor to the end on each key.
    if (editing && m_field->text() != m_model->draft())
        m_field->setText(m_model->draft());
    // Selecting and focusing belong to the switch into editing. Each typed key also leads here,
    // and selecting again would make the next key replace what was typed. On the first call
    // neither part is visible yet, so the branch runs and sets the starting state.
    if (editing != m_editor->isVisible() || m_label->isVisible() == editing) {
        m_label->setVisible(!editing);
        m_editor->setVisible(editing);
        if (editing) {
            m_field->selectAll();
            m_field->claimFocus();
        }
    }
    adjustSize();
}

void PDFPageIndicator::applyColors()
{
    useSecondaryText(m_label);
    useSecondaryText(m_total);
}

} // namespace tandro
