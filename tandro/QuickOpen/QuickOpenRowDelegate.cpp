/*
 * Feeds the quick-open rows to a list view and paints them. The rows model keeps no copy: it reads
 * the candidates through a reference to the quick-open model and turns that model's signals into
 * resets and repaints. Painting carries the matched positions as grapheme indices from step to
 * step: shifted from the path to the file name, moved to the escaped text, moved again where the
 * path is cut, and turned into UTF-16 ranges only when drawn. Each step has to count graphemes
 * alike, or the emphasis lands on the wrong characters.
 */
#include "tandro/QuickOpen/QuickOpenRowDelegate.h"

#include "TandroKit/Files/FileNameDisplay.h"
#include "tandro/Desktop/ShownName.h"
#include "tandro/QuickOpen/QuickOpenModel.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QTextLayout>

namespace tandro {

namespace {

// UTF-16 offset of every grapheme's start, and the text's end last.
QList<qsizetype> graphemeStarts(const QString &text)
{
    // The list has one entry more than there are graphemes, so callers take size() - 1 as the
    // count. "ab" gives 0, 1, 2; an "e" with a combining accent followed by "x" gives 0, 2, 3; an
    // empty text gives just 0, a count of zero.
    QList<qsizetype> starts{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary())
        starts.append(next);
    if (starts.last() != text.size())
        starts.append(text.size());
    return starts;
}

QString fileName(const QString &path)
{
    // Trailing slashes go first, so "/home/a/" gives "a" and not an empty name. A lone "/" is kept
    // by the loop but has nothing after its slash, so it gives an empty string; a text without a
    // slash comes back whole.
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

QFont captionFont(const QFont &base)
{
    QFont font = base;
    // pointSizeF() is negative for a font whose size was set in pixels, hence the fixed fallback.
    // A 10 point font gives 8.5.
    font.setPointSizeF(base.pointSizeF() > 0 ? base.pointSizeF() * 0.85 : 9);
    return font;
}

QColor secondaryColor(const QPalette &palette)
{
    QColor text = palette.color(QPalette::Text);
    text.setAlphaF(0.6f);
    return text;
}

// The accent that stays readable on the panel: the highlight colour,
// lightened on a dark background.
QColor accentColor(const QPalette &palette)
{
    const QColor accent = palette.color(QPalette::Highlight);
    const bool dark = palette.color(QPalette::Base).lightnessF() < 0.5f;
    return dark ? accent.lighter(150) : accent;
}

void drawHighlighted(QPainter *painter, const QRect &rect, const QString &text, const QList<int> &positions,
                     const QFont &font, const QColor &color, const QColor &accent)
{
    QTextLayout layout(text, font);
    QList<QTextLayout::FormatRange> formats;
    if (!positions.isEmpty()) {
        const QList<qsizetype> starts = graphemeStarts(text);
        QTextCharFormat strong;
        strong.setForeground(accent);
        strong.setFontWeight(QFont::Bold);
        for (int p : positions) {
            // The last entry of `starts` is the text's end and begins no grapheme. For "abc" the
            // entries are 0, 1, 2, 3, so position 2 is drawn and position 3 is skipped. Positions
            // beyond an elided text are dropped here too.
            if (p < 0 || p + 1 >= starts.size())
                continue;
            formats.append({int(starts[p]), int(starts[p + 1] - starts[p]), strong});
        }
    }
    layout.setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(rect.width());
    layout.endLayout();
    painter->save();
    // Without wrapping the line can run past its width, so the clip keeps it inside its own
    // rectangle.
    painter->setClipRect(rect);
    painter->setPen(color);
    const int y = rect.top() + (rect.height() - int(line.isValid() ? line.height() : 0)) / 2;
    layout.draw(painter, QPointF(rect.left(), y));
    painter->restore();
}

QPixmap drawnIcon(int source, const QColor &color, qreal dpr)
{
    // At a ratio of 2 the pixmap holds 32 x 32 pixels, while the shapes below keep to the same 16
    // x 16 coordinates.
    QPixmap pixmap(QSize(16, 16) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 1.3);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    switch (QuickOpenCandidate::Source(source)) {
    case QuickOpenCandidate::Source::recentDocument: // a clock
        p.drawEllipse(QRectF(2, 2, 12, 12));
        p.drawLine(QPointF(8, 8), QPointF(8, 4.5));
        p.drawLine(QPointF(8, 8), QPointF(10.5, 9.5));
        break;
    case QuickOpenCandidate::Source::bookmark: { // a ribbon
        QPainterPath path;
        path.moveTo(4, 2);
        path.lineTo(12, 2);
        path.lineTo(12, 14);
        path.lineTo(8, 10.5);
        path.lineTo(4, 14);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case QuickOpenCandidate::Source::other: { // a page with a folded corner
        QPainterPath path;
        path.moveTo(3.5, 1.5);
        path.lineTo(9.5, 1.5);
        path.lineTo(12.5, 4.5);
        path.lineTo(12.5, 14.5);
        path.lineTo(3.5, 14.5);
        path.closeSubpath();
        p.drawPath(path);
        p.drawPolyline(QList<QPointF>{{9.5, 1.5}, {9.5, 4.5}, {12.5, 4.5}});
        break;
    }
    }
    return pixmap;
}

} // namespace

QuickOpenRowsModel::QuickOpenRowsModel(QuickOpenModel &model, QObject *parent)
    : QAbstractListModel(parent), m_model(model)
{
    connect(&model, &QuickOpenModel::candidatesChanged, this, [this] {
        // The rows are read live from the quick-open model, so there is nothing to change between
        // begin and end; the reset just makes the views read them anew.
        beginResetModel();
        endResetModel();
    });
    // Highlights follow the text; the selection's background follows the index.
    connect(&model, &QuickOpenModel::queryTextChanged, this, [this] {
        // Without rows there is no valid index to name as the first and last changed one.
        if (rowCount() > 0)
            emit dataChanged(index(0), index(rowCount() - 1));
    });
}

int QuickOpenRowsModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_model.candidates().size());
}

QVariant QuickOpenRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const QuickOpenCandidate &row = candidate(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return displayedFileName(fileName(row.url));
    case Qt::ToolTipRole:
        return ShownName::toolTip(displayedFileName(row.url));
    default:
        return {};
    }
}

const QuickOpenCandidate &QuickOpenRowsModel::candidate(int row) const
{
    // The row is not checked here, so callers must pass one below rowCount(). The reference points
    // into the quick-open model's own list and must not be kept across a change of candidates.
    return m_model.candidates()[row];
}

QIcon QuickOpenRowDelegate::sourceIcon(int source, const QColor &color)
{
    // Indexed by the numeric value of the candidate's source, so the order here has to follow that
    // enumeration.
    static const char *themed[] = {"document-open-recent", "bookmarks", "text-x-generic"};
    const QIcon icon = QIcon::fromTheme(QString::fromLatin1(themed[source]));
    if (!icon.isNull())
        return icon;
    QIcon drawn;
    drawn.addPixmap(drawnIcon(source, color, 1));
    drawn.addPixmap(drawnIcon(source, color, 2));
    return drawn;
}

std::pair<QString, QList<int>> QuickOpenRowDelegate::elideHead(const QString &text, const QList<int> &positions,
                                                               const QFontMetrics &metrics, int width)
{
    const QString shown = metrics.elidedText(text, Qt::ElideLeft, width);
    if (shown == text)
        return {text, positions};
    // The tail kept after the ellipsis, counted in graphemes.
    const qsizetype total = graphemeStarts(text).size() - 1;
    // With "abcdefgh" shown as "…fgh", 3 of 8 graphemes are kept and 5 dropped. Position 6, the
    // "g", becomes 6 - 5 + 1 = 2, the 1 standing for the ellipsis; position 4 was cut away and is
    // left out.
    const qsizetype kept = graphemeStarts(shown).size() - 2; // minus the ellipsis
    const qsizetype dropped = total - kept;
    QList<int> moved;
    for (int p : positions) {
        if (p >= dropped)
            moved.append(int(p - dropped + 1));
    }
    return {shown, moved};
}

std::pair<QString, QList<int>> QuickOpenRowDelegate::shownName(const QString &text, const QList<int> &positions)
{
    const QString shown = displayedFileName(text);
    if (shown == text)
        return {text, positions};
    const QList<qsizetype> starts = graphemeStarts(text);
    QString out;
    QList<int> moved;
    int shownGraphemes = 0;
    for (qsizetype g = 0; g + 1 < starts.size(); ++g) {
        // Escaping one grapheme at a time tells how long each became. If the second of three turns
        // into four characters, position 1 becomes 1, 2, 3 and 4, and position 2 becomes 5. The
        // joined pieces are returned rather than `shown`, so the positions belong to the very text
        // they were counted in.
        const QString piece = displayedFileName(QStringView(text).sliced(starts[g], starts[g + 1] - starts[g]));
        const int count = int(graphemeStarts(piece).size() - 1);
        if (positions.contains(int(g))) {
            for (int k = 0; k < count; ++k)
                moved.append(shownGraphemes + k);
        }
        out += piece;
        shownGraphemes += count;
    }
    return {out, moved};
}

void QuickOpenRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The index has to come straight from the rows model; with a proxy model in between the cast
    // fails and nothing is painted.
    const auto *rows = qobject_cast<const QuickOpenRowsModel *>(index.model());
    if (!rows)
        return;
    QuickOpenModel &model = rows->quickOpenModel();
    const QuickOpenCandidate &row = rows->candidate(index.row());
    const QPalette &palette = option.palette;
    const QRect rect = option.rect;
    painter->save();
    // The selected row is asked of the quick-open model, not read from the option's state, because
    // the view's own selection is switched off.
    if (index.row() == model.selectedIndex()) {
        QColor selected = palette.color(QPalette::Highlight);
        selected.setAlphaF(0.25f);
        painter->fillRect(rect, selected);
    }
    const QColor secondary = secondaryColor(palette);
    // QRect::center() rounds down, which the added 1 makes up for: in a row 40 high starting at 0
    // the centre is 19, the icon begins at 12, and 12 pixels stay free above and below.
    const QRect iconRect(rect.left() + horizontalPadding, rect.center().y() - iconSize / 2 + 1, iconSize, iconSize);
    sourceIcon(int(row.source), secondary).paint(painter, iconRect);

    const int textLeft = iconRect.right() + 1 + 8;
    const int textWidth = std::max(0, rect.right() - horizontalPadding - textLeft);
    const QFont nameFont = option.font;
    const QFont pathFont = captionFont(option.font);
    const int nameHeight = QFontMetrics(nameFont).height();
    const int pathHeight = QFontMetrics(pathFont).height();
    const int top = rect.top() + (rect.height() - nameHeight - 1 - pathHeight) / 2;

    const QList<int> matched = model.highlightIndices(row);
    const QString rawName = fileName(row.url);
    // How many graphemes of the path text stand before the name, counting on the text ending with
    // it. "~/docs/a.txt" has 12 and "a.txt" has 5, so 7 are taken off and position 7 becomes 0 in
    // the name. A negative difference leaves the name without emphasis.
    const qsizetype d = (graphemeStarts(row.pathText).size() - 1) - (graphemeStarts(rawName).size() - 1);
    QList<int> rawNamePositions;
    for (int p : matched) {
        if (d >= 0 && p >= d)
            rawNamePositions.append(int(p - d));
    }
    // Names that are not UTF-8, or hold control characters, show escaped.
    const auto [name, namePositions] = shownName(rawName, rawNamePositions);
    const auto [pathText, positions] = shownName(row.pathText, matched);
    const QColor accent = accentColor(palette);
    QFont boldName = nameFont;
    boldName.setBold(true);
    // Measured in bold because emphasised characters are drawn bold and wider; the plain font's
    // width could let the end run out of the row. The cut is at the end, so positions before it
    // need no moving.
    const QString shownName = QFontMetrics(boldName).elidedText(name, Qt::ElideRight, textWidth);
    drawHighlighted(painter, QRect(textLeft, top, textWidth, nameHeight), shownName, namePositions, nameFont,
                    palette.color(QPalette::Text), accent);

    QFont boldPath = pathFont;
    boldPath.setBold(true);
    const auto [shownPath, pathPositions] = elideHead(pathText, positions, QFontMetrics(boldPath), textWidth);
    drawHighlighted(painter, QRect(textLeft, top + nameHeight + 1, textWidth, pathHeight), shownPath, pathPositions,
                    pathFont, secondary, accent);
    painter->restore();
}

QSize QuickOpenRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Has to add up the same parts as paint(): the name line, 1 pixel between, and the caption
    // line. Heights of 17 and 14 give 32, and 44 with the padding.
    const int height = QFontMetrics(option.font).height() + 1 + QFontMetrics(captionFont(option.font)).height();
    return QSize(option.rect.width(), height + 2 * verticalPadding);
}

} // namespace tandro
