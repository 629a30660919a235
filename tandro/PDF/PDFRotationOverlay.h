#pragma once

#include "tandro/PDF/PDFFloatingPanel.h"

namespace tandro {

// Rotate-left and rotate-right over the PDF; asks for -90 or +90.
class PDFRotationOverlay : public PDFFloatingPanel {
    Q_OBJECT

public:
    explicit PDFRotationOverlay(QWidget *parent = nullptr);

    PDFSymbolButton *leftButton() const { return m_left; }
    PDFSymbolButton *rightButton() const { return m_right; }

signals:
    void rotationRequested(int degrees);

private:
    PDFSymbolButton *m_left;
    PDFSymbolButton *m_right;
};

} // namespace tandro
