/*
 * Builds the page of an empty tab as a centred column of symbol, title, advice and Open button,
 * and passes a click on the button on as openRequested. The constructor sets up the widgets once,
 * while everything that depends on colours is left to applyPalette, which runs at the end of
 * construction and again at each palette change. The symbol is painted by code, so it can take its
 * colour from the palette.
 */
#include "tandro/Windows/BlankTabView.h"

#include "TandroKit/Foundation/Strings.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace tandro {

namespace {

constexpr int symbolSize = 40;

// A sheet with a folded corner, drawn in line art at the symbol's size.
QPixmap documentSymbol(const QColor &color, qreal devicePixelRatio)
{
    // At a ratio of 2 the pixmap is 80 by 80 pixels. Setting the ratio before the painter starts
    // lets the drawing below keep to coordinates from 0 to 40.
    QPixmap pixmap(QSize(symbolSize, symbolSize) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The fold cuts the corner from (22, 3) to (31, 12), and the polyline at the end draws the
    // flap through (22, 12).
    const qreal left = 9, right = 31, top = 3, bottom = 37, fold = 9;
    QPainterPath sheet;
    sheet.moveTo(left, top);
    sheet.lineTo(right - fold, top);
    sheet.lineTo(right, top + fold);
    sheet.lineTo(right, bottom);
    sheet.lineTo(left, bottom);
    sheet.closeSubpath();
    painter.drawPath(sheet);
    painter.drawPolyline(
        QPolygonF{QPointF(right - fold, top), QPointF(right - fold, top + fold), QPointF(right, top + fold)});
    return pixmap;
}

} // namespace

BlankTabView::BlankTabView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BlankTabView"));
    // The labels and the button are made without a parent; the view takes ownership when they are
    // added to its layout.
    m_symbol = new QLabel;
    m_symbol->setAlignment(Qt::AlignCenter);
    // Decoration only: screen readers start at the title.
    m_symbol->setAccessibleName(QString());
    m_symbol->setAccessibleDescription(QString());
    m_symbol->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_title = new QLabel(localized("tab.empty.title"));
    m_title->setAlignment(Qt::AlignCenter);
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    m_title->setFont(titleFont);

    m_detail = new QLabel(localized("tab.empty.detail"));
    m_detail->setAlignment(Qt::AlignCenter);

    m_open = new QPushButton(localized("menu.file.open"));
    m_open->setAccessibleName(localized("menu.file.open"));
    connect(m_open, &QPushButton::clicked, this, &BlankTabView::openRequested);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    // Equal stretches above and below the column keep it in the middle at any height.
    layout->addStretch(1);
    layout->addWidget(m_symbol, 0, Qt::AlignHCenter);
    layout->addWidget(m_title, 0, Qt::AlignHCenter);
    layout->addWidget(m_detail, 0, Qt::AlignHCenter);
    layout->addWidget(m_open, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    // Focus given to the view lands on the button, so whoever focuses the page need not know what
    // is in it.
    setFocusProxy(m_open);
    // Comes last because it needs the symbol and the detail label to exist.
    applyPalette();
}

void BlankTabView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // No loop arises from applyPalette setting a palette: it sets the label's, so the resulting
    // event goes to the label and not to this view.
    if (event->type() == QEvent::PaletteChange)
        applyPalette();
}

void BlankTabView::applyPalette()
{
    // The symbol and the advice in the secondary text colour; the title in
    // the primary one.
    QColor secondary = palette().color(QPalette::WindowText);
    secondary.setAlphaF(0.6);
    m_symbol->setPixmap(documentSymbol(secondary, devicePixelRatioF()));
    QPalette detail = m_detail->palette();
    detail.setColor(QPalette::WindowText, secondary);
    m_detail->setPalette(detail);
}

} // namespace tandro
