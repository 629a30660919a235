/*
 * Turns git status into a small badge and draws it. The two appearance functions reduce a file's
 * or folder's status to one character, a tint, an optional accent and a description key, or to
 * nothing when there is no change to show. Painting takes that value, measures it with the same
 * font and spacing that callers get from the size function, and looks up colours in the palette on
 * each call. No state is kept between calls.
 */
#include "tandro/Git/GitStatusBadge.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

namespace tandro {

using Tint = GitStatusBadge::Tint;
using Appearance = GitStatusBadge::Appearance;

std::optional<Appearance> GitStatusBadge::appearance(const GitFileStatus &status)
{
    // The order of these tests is the priority: untracked hides any other change, and a branch
    // change shows only when index and worktree have none.
    if (status.isUntracked)
        return Appearance{QLatin1Char('?'), Tint::untracked, std::nullopt,
                          QStringLiteral("sidebar.gitStatus.untracked")};
    if (status.indexChange && !status.worktreeChange)
        return Appearance{GitFileStatus::rawValue(*status.indexChange), Tint::staged, std::nullopt,
                          QStringLiteral("sidebar.gitStatus.staged")};
    // The letter comes from the index change alone; the worktree change shows only as the accent,
    // whatever its kind.
    if (status.indexChange && status.worktreeChange)
        return Appearance{GitFileStatus::rawValue(*status.indexChange), Tint::staged, Tint::unstaged,
                          QStringLiteral("sidebar.gitStatus.stagedAndUnstaged")};
    if (status.worktreeChange)
        return Appearance{GitFileStatus::rawValue(*status.worktreeChange), Tint::unstaged, std::nullopt,
                          QStringLiteral("sidebar.gitStatus.unstaged")};
    if (status.branchChange)
        return Appearance{GitFileStatus::rawValue(*status.branchChange), Tint::branchModified, std::nullopt,
                          QStringLiteral("sidebar.gitStatus.branchModified")};
    return std::nullopt;
}

std::optional<Appearance> GitStatusBadge::appearanceForFolder(const GitFolderStatus &status)
{
    // Append order is priority, and only the first two tints are used: unstaged, untracked and
    // branch changes together give an unstaged bullet with an untracked dot, and the branch change
    // is not shown.
    QList<Tint> present;
    if (status.hasStaged)
        present << Tint::staged;
    if (status.hasUnstaged)
        present << Tint::unstaged;
    if (status.hasUntracked)
        present << Tint::untracked;
    if (status.hasBranchModified)
        present << Tint::branchModified;
    if (present.isEmpty())
        return std::nullopt;
    return Appearance{QChar(0x2022), present[0], present.size() >= 2 ? std::optional<Tint>(present[1]) : std::nullopt,
                      QStringLiteral("sidebar.gitStatus.folderChanges")};
}

QColor GitStatusBadge::color(Tint tint, const QPalette &palette)
{
    // Lightness runs from 0 to 255, so 128 splits it in half.
    const bool dark = palette.color(QPalette::Base).lightness() < 128;
    switch (tint) {
    case Tint::staged:
        return dark ? QColor(0x3f, 0xb9, 0x50) : QColor(0x1a, 0x7f, 0x37);
    case Tint::unstaged:
        return dark ? QColor(0xf0, 0x88, 0x3e) : QColor(0xc2, 0x5e, 0x00);
    case Tint::untracked:
        return palette.color(QPalette::PlaceholderText);
    case Tint::branchModified:
        return dark ? QColor(0x58, 0xa6, 0xff) : QColor(0x09, 0x69, 0xda);
    }
    // Reached only by a value outside the enumerators.
    return palette.color(QPalette::Text);
}

QFont GitStatusBadge::font()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(10);
    font.setWeight(QFont::DemiBold);
    return font;
}

QSize GitStatusBadge::size(const Appearance &appearance)
{
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(appearance.character);
    // A character 6 wide with an accent takes 6 + 4 + 2 = 12.
    if (appearance.accent)
        width += dotSize + spacing;
    return QSize(width, std::max(metrics.height(), dotSize));
}

void GitStatusBadge::paint(QPainter &painter, const Appearance &appearance, const QRectF &rect, const QPalette &palette,
                           std::optional<QColor> ink)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont badgeFont = font();
    const QFontMetrics metrics(badgeFont);
    const QSize content = size(appearance);
    // In a rect 20 wide, content of 12 starts 4 in, and the character after its dot 10 in. Content
    // wider than the rect sticks out equally on both sides.
    qreal x = rect.left() + (rect.width() - content.width()) / 2.0;
    if (appearance.accent) {
        // Without a pen no outline widens the dot beyond dotSize.
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink.value_or(color(*appearance.accent, palette)));
        painter.drawEllipse(QRectF(x, rect.top() + (rect.height() - dotSize) / 2.0, dotSize, dotSize));
        x += dotSize + spacing;
    }
    painter.setFont(badgeFont);
    painter.setPen(ink.value_or(color(appearance.tint, palette)));
    const QRectF textRect(x, rect.top(), metrics.horizontalAdvance(appearance.character), rect.height());
    painter.drawText(textRect, Qt::AlignCenter, QString(appearance.character));
    painter.restore();
}

} // namespace tandro
