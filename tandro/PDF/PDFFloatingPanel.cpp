/*
 * Paints and styles the small controls that lie over the pages. The static colour functions derive
 * each tint from the palette handed in, so panel, field fill and buttons match in light and dark
 * without storing a colour. Painted parts read the palette afresh on each paint, while child
 * widgets are recoloured through applyColors and useSecondaryText when it changes. The text field
 * turns keys into signals and takes the focus through a timer, so an owner need only show it.
 */
#include "tandro/PDF/PDFFloatingPanel.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace tandro {

namespace {

// Lightness runs from 0 to 255, so a window colour of 127 counts as dark and 128 as light.
bool isDark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

} // namespace

PDFFloatingPanel::PDFFloatingPanel(QWidget *parent) : QWidget(parent)
{
    // Lets the pages show outside the rounded corners and faintly through the fill that paintEvent
    // draws.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

QColor PDFFloatingPanel::separatorColor(const QPalette &palette)
{
    return isDark(palette) ? QColor(255, 255, 255, 46) : QColor(0, 0, 0, 40);
}

QColor PDFFloatingPanel::secondaryTextColor(const QPalette &palette)
{
    QColor text = palette.color(QPalette::WindowText);
    // Replaces the alpha instead of multiplying it, so a colour that is already dimmed comes out
    // at 0.6 again.
    text.setAlphaF(0.6f);
    return text;
}

QColor PDFFloatingPanel::fieldFillColor(const QPalette &palette)
{
    return isDark(palette) ? QColor(255, 255, 255, 22) : QColor(0, 0, 0, 14);
}

void PDFFloatingPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border is drawn inside the shape: inset by half its width.
    const QRectF shape = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QColor fill = palette().color(QPalette::Window);
    fill.setAlphaF(0.97f);
    painter.setPen(QPen(separatorColor(palette()), 0.5));
    painter.setBrush(fill);
    painter.drawRoundedRect(shape, cornerRadius, cornerRadius);
}

void PDFFloatingPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // An override should set palettes on children only: their change events go to them and do not
    // come back here.
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

// Starts from the child's palette to keep its other roles, but takes the text colour from the
// panel's. The child's own WindowText still holds the tint of the last call and would stay dark on
// dark after a theme switch. Labels draw with WindowText and buttons with ButtonText, hence both.
void PDFFloatingPanel::useSecondaryText(QWidget *child) const
{
    QPalette secondary = child->palette();
    secondary.setColor(QPalette::WindowText, secondaryTextColor(palette()));
    secondary.setColor(QPalette::ButtonText, secondaryTextColor(palette()));
    child->setPalette(secondary);
}

void PDFFieldFill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(PDFFloatingPanel::fieldFillColor(palette()));
    painter.drawRoundedRect(QRectF(rect()), 4, 4);
}

// Centres the symbol in the box and scales it by pointSize alone; the box neither clips nor
// stretches it. An unknown name draws nothing.
void drawPDFSymbol(QPainter &painter, const QString &name, const QRectF &box, const QColor &color, qreal pointSize)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal size = pointSize;
    const QPointF c = box.center();
    const qreal h = size / 2;
    // An eighth of the size, but never thinner than 1.3: size 16 gives 2, while size 8 would give
    // 1 and is raised.
    QPen pen(color, std::max(1.3, size / 8.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (name == QLatin1String("chevron.up") || name == QLatin1String("chevron.down")) {
        // The direction of the tip, with y growing downwards. For up at size 10, h is 5 and dy is
        // -1: the ends lie 2 below the centre, the tip 2 above it.
        const qreal dy = name == QLatin1String("chevron.up") ? -1 : 1;
        QPainterPath path;
        path.moveTo(c.x() - h * 0.8, c.y() - dy * h * 0.4);
        path.lineTo(c.x(), c.y() + dy * h * 0.4);
        path.lineTo(c.x() + h * 0.8, c.y() - dy * h * 0.4);
        painter.drawPath(path);
    } else if (name == QLatin1String("xmark")) {
        const qreal d = h * 0.62;
        painter.drawLine(QPointF(c.x() - d, c.y() - d), QPointF(c.x() + d, c.y() + d));
        painter.drawLine(QPointF(c.x() + d, c.y() - d), QPointF(c.x() - d, c.y() + d));
    } else if (name == QLatin1String("textformat")) {
        QFont font = painter.font();
        font.setPointSizeF(size);
        font.setWeight(QFont::Medium);
        painter.setFont(font);
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("Aa"));
    } else if (name == QLatin1String("rotate.left") || name == QLatin1String("rotate.right")) {
        // Three quarters of a circle with an arrow head where it turns to.
        const bool left = name == QLatin1String("rotate.left");
        const qreal r = size * 0.4;
        const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);
        // Left turns anticlockwise from nine o'clock round to twelve, right
        // clockwise from three; the head sits at twelve, pointing into the gap.
        const qreal start = left ? 180 : 0;
        const qreal span = left ? 270 : -270;
        QPainterPath arc;
        arc.arcMoveTo(circle, start);
        arc.arcTo(circle, start, span);
        painter.drawPath(arc);
        // Qt counts arc angles anticlockwise from three o'clock. Left ends at 180 + 270 = 450 and
        // right at -270, both equal to 90, so the tip lands at (c.x, c.y - r).
        const qreal end = (start + span) * M_PI / 180.0;
        const QPointF tip(c.x() + r * std::cos(end), c.y() - r * std::sin(end));
        // Direction of travel on screen (y grows downwards).
        QPointF along(-std::sin(end), -std::cos(end));
        if (!left)
            along = -along;
        // At the tip along is (-1, 0) for left and (1, 0) for right; across is perpendicular to it
        // and spreads the base of the triangle.
        const QPointF across(-along.y(), along.x());
        const qreal head = size * 0.34;
        QPolygonF arrow;
        arrow << tip + along * head * 0.7 << tip - along * head * 0.3 + across * head * 0.6
              << tip - along * head * 0.3 - across * head * 0.6;
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        painter.drawPolygon(arrow);
    }
    painter.restore();
}

PDFSymbolButton::PDFSymbolButton(const QString &symbol, const QString &text, QSize frame, qreal pointSize,
                                 QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol), m_frame(frame), m_pointSize(pointSize)
{
    setFixedSize(frame);
    // A click must not take the keyboard from a text field in use.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setToolTip(text);
    setAccessibleName(text);
}

void PDFSymbolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor symbolColor = palette().color(QPalette::WindowText);
    // Checked wins over hover and press, so an active switch keeps its highlight under the
    // pointer.
    if (isCheckable() && isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Highlight));
        painter.drawRoundedRect(frame, 4, 4);
        symbolColor = Qt::white;
    } else if (m_hovered || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(PDFFloatingPanel::fieldFillColor(palette()));
        painter.drawRoundedRect(frame, 4, 4);
    }
    drawPDFSymbol(painter, m_symbol, rect(), symbolColor, m_pointSize);
}

void PDFSymbolButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PDFSymbolButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

FocusClaimingTextField::FocusClaimingTextField(QWidget *parent) : QLineEdit(parent)
{
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette transparent = palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    setPalette(transparent);
}

void FocusClaimingTextField::claimFocus()
{
    QPointer<FocusClaimingTextField> field(this);
    // Waits for the current event to finish, as the field may be in the middle of being shown. By
    // then it may be hidden again or focused already, so both are tested when the timer fires, not
    // here.
    QTimer::singleShot(0, this, [field] {
        if (field && field->window() && field->isVisible() && !field->hasFocus())
            field->setFocus(Qt::OtherFocusReason);
    });
}

void FocusClaimingTextField::keyPressEvent(QKeyEvent *event)
{
    // QLineEdit does not see these two keys, so its own returnPressed stays silent, and accepting
    // them keeps them from the parent widgets. Key_Enter is the one on the keypad.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit submitted();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        emit cancelled();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void FocusClaimingTextField::showEvent(QShowEvent *event)
{
    QLineEdit::showEvent(event);
    claimFocus();
}

} // namespace tandro
