#pragma once

#include "tandro/PDF/PDFFloatingPanel.h"

class QLabel;

namespace tandro {

class PDFFindModel;
class PDFSymbolButton;

// The find bar over the PDF: field, match-case switch, counter, previous,
// next and close. Every edit searches at once; Return steps to the next hit;
// Escape anywhere in the bar closes it.
class PDFFindBar : public PDFFloatingPanel {
    Q_OBJECT

public:
    explicit PDFFindBar(PDFFindModel *model, QWidget *parent = nullptr);

    // Names the field so that others can tell whether it has the keyboard.
    static constexpr const char *inputIdentifier = "pdf-find-input";

    // The match-case switch shows this; flipping it only asks
    // (`caseSensitiveToggleRequested`): the owner writes the preference,
    // reapplies the options and sets the switch.
    void setCaseSensitive(bool caseSensitive);

    FocusClaimingTextField *field() const { return m_field; }

signals:
    void caseSensitiveToggleRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void applyColors() override;

private:
    void sync();

    PDFFindModel *m_model;
    FocusClaimingTextField *m_field;
    PDFSymbolButton *m_matchCase;
    QLabel *m_counter;
};

} // namespace tandro
