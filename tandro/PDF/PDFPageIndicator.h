#pragma once

#include "tandro/PDF/PDFFloatingPanel.h"

class QLabel;
class QPushButton;

namespace tandro {

class PDFPageIndicatorModel;

// The page badge: "3 / 10", which turns into a page field when clicked.
// Hidden while the document has no pages.
class PDFPageIndicator : public PDFFloatingPanel {
    Q_OBJECT

public:
    explicit PDFPageIndicator(PDFPageIndicatorModel *model, QWidget *parent = nullptr);

    QPushButton *label() const { return m_label; }
    FocusClaimingTextField *field() const { return m_field; }

protected:
    void applyColors() override;

private:
    void sync();

    PDFPageIndicatorModel *m_model;
    QPushButton *m_label;
    QWidget *m_editor;
    FocusClaimingTextField *m_field;
    QLabel *m_total;
};

} // namespace tandro
