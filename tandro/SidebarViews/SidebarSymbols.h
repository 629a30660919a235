#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

namespace tandro {

// The few symbols the sidebar shows, drawn as line art in any colour so they
// follow the palette in light and dark ("chevron.right", "folder", ...).
namespace SidebarSymbols {
void paint(QPainter &painter, const QString &name, const QRectF &rect, const QColor &color);
QPixmap pixmap(const QString &name, int size, const QColor &color, qreal devicePixelRatio);
// An icon that follows the palette's text colours in its modes.
QIcon icon(const QString &name, const QColor &normal, const QColor &accent = {});
} // namespace SidebarSymbols

} // namespace tandro
