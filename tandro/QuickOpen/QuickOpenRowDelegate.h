#pragma once

#include <QAbstractListModel>
#include <QIcon>
#include <QStyledItemDelegate>

namespace tandro {

class QuickOpenModel;
struct QuickOpenCandidate;

// The model's rows as a list for the view; follows the model's changes.
class QuickOpenRowsModel final : public QAbstractListModel {
    Q_OBJECT

public:
    explicit QuickOpenRowsModel(QuickOpenModel &model, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    const QuickOpenCandidate &candidate(int row) const;
    QuickOpenModel &quickOpenModel() const { return m_model; }

private:
    QuickOpenModel &m_model;
};

// Paints one row: the source icon, the name line and the path line (cut at
// its head when too long), each with the matched characters emphasised.
class QuickOpenRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int horizontalPadding = 16;
    static constexpr int verticalPadding = 6;
    static constexpr int iconSize = 16;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The icon for a source (clock, bookmark, document): the icon theme's,
    // else drawn in `color`.
    static QIcon sourceIcon(int source, const QColor &color);
    // `text` elided at its head to `width`, and the grapheme positions
    // moved to the shown text (the ellipsis is one grapheme).
    static std::pair<QString, QList<int>> elideHead(const QString &text, const QList<int> &positions,
                                                    const QFontMetrics &metrics, int width);
    // `text` as the user is shown a file name (displayedFileName), and the
    // grapheme positions moved to it: a character shown as an escape has
    // its whole escape emphasised.
    static std::pair<QString, QList<int>> shownName(const QString &text, const QList<int> &positions);
};

} // namespace tandro
