#pragma once

#include "tandro/Git/GitFileStatus.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRectF>
#include <QSize>
#include <QString>

#include <optional>

class QPainter;

namespace tandro {

// The mark at the end of a sidebar row: a coloured letter for a changed file,
// a bullet for a folder with changes below it, and a dot before it when a
// second kind of change is present.
namespace GitStatusBadge {

enum class Tint { staged, unstaged, untracked, branchModified };

struct Appearance {
    QChar character;
    Tint tint = Tint::staged;
    std::optional<Tint> accent; // the dot; none: no dot
    QString descriptionKey;     // tooltip and accessible name
    friend bool operator==(const Appearance &, const Appearance &) = default;
};

std::optional<Appearance> appearance(const GitFileStatus &status);
std::optional<Appearance> appearanceForFolder(const GitFolderStatus &status);

// Green, orange, the palette's secondary text and blue, in shades that read
// on the palette's light or dark base.
QColor color(Tint tint, const QPalette &palette);

// The character's font: 10 pixels, semibold, monospaced.
QFont font();
// What the badge takes: the dot and 2 points of space when there is an
// accent, then the character.
QSize size(const Appearance &appearance);
// Draws the badge centred in `rect`, in its tints, or all in `ink` where the
// tints would not read (a selected row).
void paint(QPainter &painter, const Appearance &appearance, const QRectF &rect, const QPalette &palette,
           std::optional<QColor> ink = std::nullopt);

constexpr int dotSize = 4;
constexpr int spacing = 2;

} // namespace GitStatusBadge

} // namespace tandro
