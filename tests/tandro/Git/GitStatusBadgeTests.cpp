#include "tandro/Git/GitStatusBadge.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace tandro;
using Tint = GitStatusBadge::Tint;
using Appearance = GitStatusBadge::Appearance;
using Change = GitFileStatus::Change;

TEST(GitStatusBadge, FileBadges)
{
    struct Case {
        const char *name;
        GitFileStatus status;
        std::optional<Appearance> expected;
    };
    const Case cases[] = {
        {"untracked wins over everything",
         {Change::added, Change::modified, true, Change::modified},
         Appearance{'?', Tint::untracked, std::nullopt, "sidebar.gitStatus.untracked"}},
        {"staged only",
         {Change::modified, std::nullopt, false, std::nullopt},
         Appearance{'M', Tint::staged, std::nullopt, "sidebar.gitStatus.staged"}},
        {"staged added and edited again",
         {Change::added, Change::modified, false, std::nullopt},
         Appearance{'A', Tint::staged, Tint::unstaged, "sidebar.gitStatus.stagedAndUnstaged"}},
        {"deleted in the working tree",
         {std::nullopt, Change::deleted, false, std::nullopt},
         Appearance{'D', Tint::unstaged, std::nullopt, "sidebar.gitStatus.unstaged"}},
        {"working tree hides the branch change",
         {std::nullopt, Change::deleted, false, Change::modified},
         Appearance{'D', Tint::unstaged, std::nullopt, "sidebar.gitStatus.unstaged"}},
        // A change still to commit shows its own letter, as git status
        // does, and hides the branch change, even on a file the branch added.
        {"added on the branch, edited in the working tree",
         {std::nullopt, Change::modified, false, Change::added},
         Appearance{'M', Tint::unstaged, std::nullopt, "sidebar.gitStatus.unstaged"}},
        {"added on the branch, edited and staged",
         {Change::modified, std::nullopt, false, Change::added},
         Appearance{'M', Tint::staged, std::nullopt, "sidebar.gitStatus.staged"}},
        {"added on the branch, edited, staged and edited again",
         {Change::modified, Change::modified, false, Change::added},
         Appearance{'M', Tint::staged, Tint::unstaged, "sidebar.gitStatus.stagedAndUnstaged"}},
        {"modified on the branch and edited",
         {std::nullopt, Change::modified, false, Change::modified},
         Appearance{'M', Tint::unstaged, std::nullopt, "sidebar.gitStatus.unstaged"}},
        {"staged hides the branch change",
         {Change::renamed, std::nullopt, false, Change::added},
         Appearance{'R', Tint::staged, std::nullopt, "sidebar.gitStatus.staged"}},
        {"branch only",
         {std::nullopt, std::nullopt, false, Change::added},
         Appearance{'A', Tint::branchModified, std::nullopt, "sidebar.gitStatus.branchModified"}},
        {"nothing", {}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GitStatusBadge::appearance(c.status), c.expected) << c.name;
}

TEST(GitStatusBadge, FolderBadges)
{
    const QChar bullet(0x2022);
    const QString key = "sidebar.gitStatus.folderChanges";
    struct Case {
        const char *name;
        GitFolderStatus status;
        std::optional<Appearance> expected;
    };
    const Case cases[] = {
        {"nothing", {}, std::nullopt},
        {"staged and untracked", {true, false, true, false}, Appearance{bullet, Tint::staged, Tint::untracked, key}},
        {"all four", {true, true, true, true}, Appearance{bullet, Tint::staged, Tint::unstaged, key}},
        {"untracked only", {false, false, true, false}, Appearance{bullet, Tint::untracked, std::nullopt, key}},
        {"unstaged and branch",
         {false, true, false, true},
         Appearance{bullet, Tint::unstaged, Tint::branchModified, key}},
        {"branch only", {false, false, false, true}, Appearance{bullet, Tint::branchModified, std::nullopt, key}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GitStatusBadge::appearanceForFolder(c.status), c.expected) << c.name;
}

TEST(GitStatusBadge, DrawsTheDotBeforeTheLetterInTintsThatRead)
{
    const Appearance plain{'M', Tint::unstaged, std::nullopt, "sidebar.gitStatus.unstaged"};
    const Appearance dotted{'A', Tint::staged, Tint::unstaged, "sidebar.gitStatus.stagedAndUnstaged"};
    EXPECT_EQ(GitStatusBadge::size(dotted).width(),
              GitStatusBadge::size(plain).width() + GitStatusBadge::dotSize + GitStatusBadge::spacing);

    // The dot sits left of the letter in the accent's colour.
    const QSize size = GitStatusBadge::size(dotted);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const QPalette standard;
    {
        QPainter painter(&image);
        GitStatusBadge::paint(painter, dotted, QRectF(QPointF(0, 0), size), standard);
    }
    const QColor accent = GitStatusBadge::color(Tint::unstaged, standard);
    const QRgb centre = image.pixel(GitStatusBadge::dotSize / 2, image.height() / 2);
    EXPECT_LT(std::abs(qRed(centre) - accent.red()) + std::abs(qGreen(centre) - accent.green()), 90);

    // Tints differ from each other in light and dark palettes.
    for (const QColor base : {QColor(Qt::white), QColor(30, 30, 30)}) {
        QPalette palette;
        palette.setColor(QPalette::Base, base);
        QSet<QRgb> colours;
        for (Tint tint : {Tint::staged, Tint::unstaged, Tint::untracked, Tint::branchModified})
            colours.insert(GitStatusBadge::color(tint, palette).rgb());
        EXPECT_EQ(colours.size(), 4);
    }
}
