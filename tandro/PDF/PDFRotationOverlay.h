#pragma once

#include "tandro/PDF/PDFFloatingPanel.h"

#include <functional>

namespace tandro {

// Rotate-left and rotate-right over the PDF; asks onRotate for -90 or +90.
class PDFRotationOverlay : public PDFFloatingPanel {
    Q_OBJECT

public:
    explicit PDFRotationOverlay(QWidget *parent = nullptr);

    std::function<void(int)> onRotate;

    PDFSymbolButton *leftButton() const { return m_left; }
    PDFSymbolButton *rightButton() const { return m_right; }

private:
    PDFSymbolButton *m_left;
    PDFSymbolButton *m_right;
};

} // namespace tandro
