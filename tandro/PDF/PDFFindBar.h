#pragma once

#include "tandro/PDF/PDFFloatingPanel.h"

#include <functional>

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

    // The match-case switch shows this; flipping it calls the callback,
    // whose owner writes the preference and then reapplies the options.
    void setCaseSensitive(bool caseSensitive);
    std::function<void()> onToggleCaseSensitive;

    FocusClaimingTextField *field() const { return m_field; }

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
