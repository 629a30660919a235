/*
 * Draws the sidebar's symbols as vector strokes and hands them out as pixmaps and icons. paint()
 * does the drawing on a painter it is given, pixmap() runs it on a transparent pixmap and keeps
 * the result in Qt's global pixmap cache, and icon() gathers such pixmaps for the normal and
 * disabled modes. Symbols are chosen by name, and a name that matches no branch draws nothing,
 * which leaves the pixmap fully transparent.
 */
#include "tandro/SidebarViews/SidebarSymbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

namespace tandro::SidebarSymbols {

void paint(QPainter &painter, const QString &name, const QRectF &rect, const QColor &color)
{
    // Pen, brush and render hint are changed below; restore() at the end gives the caller its
    // painter back as it was.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The symbol fills the largest centred square of the rectangle. For 20 by 16 at the origin, s
    // is 16 and the square starts at x = 10 - 8 = 2, y = 0.
    const qreal s = std::min(rect.width(), rect.height());
    const QPointF o(rect.center().x() - s / 2, rect.center().y() - s / 2);
    // Every shape is written in unit coordinates, (0, 0) being the top left and (1, 1) the bottom
    // right of that square, so it scales with s.
    const auto p = [&](qreal x, qreal y) { return o + QPointF(x * s, y * s); };
    // A page whose top right corner is folded from (foldX, top) to (right, foldY).
    const auto drawPage = [&](qreal left, qreal top, qreal right, qreal bottom, qreal foldX, qreal foldY) {
        QPainterPath page;
        page.moveTo(p(left, top));
        page.lineTo(p(foldX, top));
        page.lineTo(p(right, foldY));
        page.lineTo(p(right, bottom));
        page.lineTo(p(left, bottom));
        page.closeSubpath();
        painter.drawPath(page);
    };
    // The stroke grows with the symbol but stays at least 1.2 wide: s = 16 gives about 1.45, while
    // s = 11 would give 1 and is raised to 1.2.
    QPen pen(color, std::max<qreal>(1.2, s / 11), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (name == QLatin1String("chevron.right")) {
        painter.drawPolyline(QPolygonF{p(0.38, 0.2), p(0.68, 0.5), p(0.38, 0.8)});
    } else if (name == QLatin1String("chevron.down")) {
        painter.drawPolyline(QPolygonF{p(0.2, 0.36), p(0.5, 0.66), p(0.8, 0.36)});
    } else if (name == QLatin1String("exclamationmark.triangle")) {
        painter.drawPolygon(QPolygonF{p(0.5, 0.1), p(0.92, 0.86), p(0.08, 0.86)});
        painter.drawLine(p(0.5, 0.38), p(0.5, 0.6));
        // With the round cap a point comes out as a dot as wide as the stroke.
        painter.drawPoint(p(0.5, 0.73));
    } else if (name == QLatin1String("folder")) {
        QPainterPath path;
        path.moveTo(p(0.08, 0.25));
        path.lineTo(p(0.38, 0.25));
        path.lineTo(p(0.46, 0.34));
        path.lineTo(p(0.92, 0.34));
        path.lineTo(p(0.92, 0.82));
        path.lineTo(p(0.08, 0.82));
        path.closeSubpath();
        painter.drawPath(path);
    } else if (name == QLatin1String("arrow.triangle.branch")) {
        painter.drawLine(p(0.3, 0.15), p(0.3, 0.85));
        QPainterPath branch;
        branch.moveTo(p(0.3, 0.7));
        branch.cubicTo(p(0.3, 0.45), p(0.72, 0.5), p(0.72, 0.25));
        painter.drawPath(branch);
        // The brush is set only after the curve is drawn, since drawPath() would otherwise fill
        // the area the curve encloses.
        painter.setBrush(color);
        painter.drawEllipse(p(0.72, 0.22), s * 0.08, s * 0.08);
        painter.drawEllipse(p(0.3, 0.85), s * 0.08, s * 0.08);
        painter.drawEllipse(p(0.3, 0.15), s * 0.08, s * 0.08);
    } else if (name.startsWith(QLatin1String("line.3.horizontal.decrease.circle"))) {
        // The prefix test above lets the plain and the ".fill" name share this branch. The filled
        // form paints a solid disc and then switches the pen to white, so the three bars stand out
        // from it.
        const bool fill = name.endsWith(QLatin1String(".fill"));
        if (fill) {
            painter.setBrush(color);
            painter.drawEllipse(QRectF(p(0.06, 0.06), p(0.94, 0.94)));
            pen.setColor(Qt::white);
            painter.setPen(pen);
        } else {
            painter.drawEllipse(QRectF(p(0.06, 0.06), p(0.94, 0.94)));
        }
        painter.drawLine(p(0.28, 0.36), p(0.72, 0.36));
        painter.drawLine(p(0.36, 0.5), p(0.64, 0.5));
        painter.drawLine(p(0.44, 0.64), p(0.56, 0.64));
    } else if (name == QLatin1String("ellipsis.circle")) {
        painter.drawEllipse(QRectF(p(0.06, 0.06), p(0.94, 0.94)));
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        for (qreal x : {0.3, 0.5, 0.7})
            painter.drawEllipse(p(x, 0.5), s * 0.055, s * 0.055);
    } else if (name == QLatin1String("list.bullet") || name == QLatin1String("list.bullet.indent")) {
        const bool indent = name.endsWith(QLatin1String("indent"));
        const qreal ys[] = {0.25, 0.5, 0.75};
        for (int i = 0; i < 3; ++i) {
            // In the indented form the second and third rows start further right: their dots sit
            // at 0.3 and their lines at 0.48, against 0.12 and 0.3 for the first row. The lines
            // all end at 0.9.
            const qreal x = indent && i > 0 ? 0.3 : 0.12;
            painter.drawPoint(p(x, ys[i]));
            painter.drawLine(p(x + 0.18, ys[i]), p(0.9, ys[i]));
        }
    } else if (name == QLatin1String("doc")) {
        drawPage(0.2, 0.06, 0.82, 0.94, 0.58, 0.3);
        painter.drawPolyline(QPolygonF{p(0.58, 0.06), p(0.58, 0.3), p(0.82, 0.3)});
    } else if (name == QLatin1String("doc.questionmark")) {
        drawPage(0.22, 0.08, 0.8, 0.92, 0.6, 0.28);
        QPainterPath mark;
        mark.moveTo(p(0.42, 0.45));
        mark.cubicTo(p(0.42, 0.32), p(0.62, 0.32), p(0.6, 0.46));
        mark.cubicTo(p(0.58, 0.56), p(0.51, 0.55), p(0.51, 0.64));
        painter.drawPath(mark);
        painter.drawPoint(p(0.51, 0.76));
    }
    painter.restore();
}

QPixmap pixmap(const QString &name, int size, const QColor &color, qreal devicePixelRatio)
{
    // Drawn once per look: every window's sidebar asks for the same few.
    const QString key = QStringLiteral("tandro.sidebarSymbol/%1/%2/%3/%4")
                            .arg(name)
                            .arg(size)
                            .arg(color.rgba(), 0, 16)
                            .arg(devicePixelRatio);
    QPixmap out;
    if (QPixmapCache::find(key, &out))
        return out;
    // The pixmap is sized in device pixels but painted in logical units: size 16 at ratio 2 makes
    // 32 by 32 pixels, and the painter still sees a 16 by 16 area.
    out = QPixmap(QSize(size, size) * devicePixelRatio);
    out.setDevicePixelRatio(devicePixelRatio);
    out.fill(Qt::transparent);
    {
        QPainter painter(&out);
        paint(painter, name, QRectF(0, 0, size, size), color);
    }
    QPixmapCache::insert(key, out);
    return out;
}

QIcon icon(const QString &name, const QColor &normal, const QColor &accent)
{
    QIcon out;
    for (const int size : {16, 32}) {
        // The accent replaces the colour of the normal mode only; the disabled mode is always the
        // normal colour at 40 % opacity.
        out.addPixmap(pixmap(name, size, accent.isValid() ? accent : normal, 1.0), QIcon::Normal);
        QColor disabled = normal;
        disabled.setAlphaF(0.4);
        out.addPixmap(pixmap(name, size, disabled, 1.0), QIcon::Disabled);
    }
    return out;
}

} // namespace tandro::SidebarSymbols
