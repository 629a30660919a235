/*
 * Builds a row of two symbol buttons and turns their clicks into one signal with a signed quarter
 * turn, negative for the left button; it keeps no angle of its own, so adding up the turns is left
 * to whoever receives the signal.
 */
#include "tandro/PDF/PDFRotationOverlay.h"

#include "TandroKit/Foundation/Strings.h"

#include <QHBoxLayout>

namespace tandro {

PDFRotationOverlay::PDFRotationOverlay(QWidget *parent) : PDFFloatingPanel(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(2);
    m_left = new PDFSymbolButton(QStringLiteral("rotate.left"), localized("viewer.pdf.rotateCounterClockwise"),
                                 QSize(24, 22), 13, this);
    m_right = new PDFSymbolButton(QStringLiteral("rotate.right"), localized("viewer.pdf.rotateClockwise"),
                                  QSize(24, 22), 13, this);
    row->addWidget(m_left);
    row->addWidget(m_right);
    connect(m_left, &QAbstractButton::clicked, this, [this] { emit rotationRequested(-90); });
    connect(m_right, &QAbstractButton::clicked, this, [this] { emit rotationRequested(90); });
}

} // namespace tandro
