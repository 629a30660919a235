/*
 * Tests the sidebar's widgets and the folder listing from outside: keys, clicks and model changes
 * go in, and the requests reaching a recording host, the rows, the tool tips and the painted
 * pixels are compared. Most list tests use ListFixture, which joins a temporary tree, the host, a
 * model and a view. The host only writes requests down, so after an "expand" or "collapse" the
 * rows stay as they were until the test lists new ones. Taking the record also empties it, so each
 * expectation covers just the steps since the one before. Tests that read pixels or click rows
 * show the view and wait until it is exposed first.
 */
#include "tests/tandro/Sidebar/SidebarFakes.h"

#include "TandroKit/Foundation/Strings.h"
#include "TandroKit/Loading/FileType.h"
#include "tandro/Desktop/DesktopServices.h"
#include "tandro/SidebarViews/FileListItemModel.h"
#include "tandro/SidebarViews/FileListRowDelegate.h"
#include "tandro/SidebarViews/FileListView.h"
#include "tandro/SidebarViews/FolderListingView.h"
#include "tandro/SidebarViews/SidebarContextMenu.h"
#include "tandro/SidebarViews/SidebarEmptyState.h"

#include "tandro/SidebarViews/SidebarHeaderControlsModel.h"
#include "tandro/SidebarViews/SidebarHeaderView.h"
#include "tandro/SidebarViews/SidebarKeyAction.h"
#include "tandro/SidebarViews/SidebarPathMenu.h"
#include "tandro/SidebarViews/SidebarSymbols.h"
#include "tests/tandro/Windows/WindowShots.h"
#include <QLabel>
#include <QTextDocument>

#include <QAbstractItemModelTester>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace tandro;
using namespace tandro::test;

namespace {

using Kind = SidebarKeyAction::Kind;
using Target = SidebarKeyAction::Target;
// Short names for the case tables. The tests call their SampleTree `t` or `tree_`, so that it does
// not hide this `tree`.
constexpr auto drill = SidebarLayoutMode::drillDown;
constexpr auto tree = SidebarLayoutMode::tree;

// Turns each request into one line of text, so a test can compare both the order and the arguments
// of several requests with a single list.
class RecordingHost final : public QObject, public FileListViewHost {
public:
    void fileListDidSelectFile(const QString &path) override { calls << "file " + path; }
    void fileListDidSelectFolder(const QString &path) override { calls << "folder " + path; }
    void fileListDidRequestNavigation(const QString &folder) override { calls << "navigate " + folder; }
    void fileListDidRequestOpenElsewhere(const QString &path, OpenDisposition disposition) override
    {
        // The disposition is written as its number. In the expectations below 1 is a new tab, 2 a
        // new window and 3 slide mode, so reordering the enum changes these texts.
        calls << QString("open %1 %2").arg(path).arg(int(disposition));
    }
    void fileListDidRequestExpand(const FileListEntry &entry) override { calls << "expand " + entry.url; }
    void fileListDidRequestCollapse(const FileListEntry &entry) override { calls << "collapse " + entry.url; }
    void fileListDidRequestDisplayChange(const SidebarDisplayChange &change) override
    {
        calls << QString("display %1").arg(int(change.kind));
    }
    GitComparisonTarget comparisonTarget() const override { return GitComparisonTarget::parentBranch; }
    void fileListDidRequestComparisonTarget(GitComparisonTarget target) override
    {
        calls << QString("target %1").arg(int(target));
    }
    QStringList take()
    {
        // Draining first lets requests that were posted rather than made directly arrive, so they
        // count towards the step that caused them and not the next one.
        drainMainLoop();
        QStringList out = calls;
        calls.clear();
        return out;
    }
    QStringList calls;
};

} // namespace

TEST(SidebarKeyAction, KeyTable)
{
    // The first field says whether the selected row is a file, the second whether a folder is
    // expanded. A missing target in the table below means that nothing is selected.
    const Target file{true, false};
    const Target collapsed{false, false};
    const Target open{false, true};
    const auto ctrl = Qt::ControlModifier;
    const auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    struct Case {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::optional<Target> target;
        SidebarLayoutMode mode;
        SidebarKeyAction expected;
    };
    // The same key can mean different things by row and layout. Right expands a collapsed folder
    // in the tree, while its partner L goes into the folder in the list; Return on a folder
    // already open in the tree steps to the next row. Left in the tree first collapses, then
    // selects the parent. Control changes some keys and not others: Ctrl+Up leaves the folder,
    // Ctrl+Down still selects, and Ctrl with Left or Right is ignored.
    const std::vector<Case> cases{
        {"j", Qt::Key_J, {}, file, drill, SidebarKeyAction::of(Kind::selectNext)},
        {"Ctrl-j still selects", Qt::Key_J, ctrl, file, drill, SidebarKeyAction::of(Kind::selectNext)},
        {"Ctrl-Down selects", Qt::Key_Down, ctrl, file, drill, SidebarKeyAction::of(Kind::selectNext)},
        {"Ctrl-Up goes up", Qt::Key_Up, ctrl, file, tree, SidebarKeyAction::of(Kind::navigateToParent)},
        {"k", Qt::Key_K, {}, std::nullopt, drill, SidebarKeyAction::of(Kind::selectPrevious)},
        {"Up", Qt::Key_Up, {}, file, tree, SidebarKeyAction::of(Kind::selectPrevious)},
        {"Ctrl-Return folder", Qt::Key_Return, ctrl, collapsed, drill,
         SidebarKeyAction::openFile(OpenDisposition::newTab)},
        {"Ctrl-Shift-Return", Qt::Key_Return, ctrlShift, file, drill,
         SidebarKeyAction::openFile(OpenDisposition::newWindow)},
        {"Ctrl-Return without selection", Qt::Key_Return, ctrl, std::nullopt, drill,
         SidebarKeyAction::of(Kind::ignored)},
        {"Ctrl-Right", Qt::Key_Right, ctrl, file, drill, SidebarKeyAction::of(Kind::ignored)},
        {"Ctrl-Left", Qt::Key_Left, ctrl, file, drill, SidebarKeyAction::of(Kind::ignored)},
        {"Return on a file", Qt::Key_Return, {}, file, tree, SidebarKeyAction::openFile(OpenDisposition::currentTab)},
        {"l on a drill-down folder", Qt::Key_L, {}, collapsed, drill, SidebarKeyAction::of(Kind::navigateInto)},
        {"Right on a collapsed tree folder", Qt::Key_Right, {}, collapsed, tree, SidebarKeyAction::of(Kind::expand)},
        {"Return on an open tree folder", Qt::Key_Return, {}, open, tree, SidebarKeyAction::of(Kind::selectNext)},
        {"Return without selection", Qt::Key_Return, {}, std::nullopt, tree, SidebarKeyAction::of(Kind::ignored)},
        {"h in the list", Qt::Key_H, {}, std::nullopt, drill, SidebarKeyAction::of(Kind::navigateToParent)},
        {"Left on an open tree folder", Qt::Key_Left, {}, open, tree, SidebarKeyAction::of(Kind::collapse)},
        {"Left on a collapsed tree folder",
         Qt::Key_Left,
         {},
         collapsed,
         tree,
         SidebarKeyAction::of(Kind::selectParent)},
        {"Left on a file in the tree", Qt::Key_Left, {}, file, tree, SidebarKeyAction::of(Kind::selectParent)},
        {"Backspace", Qt::Key_Backspace, {}, file, tree, SidebarKeyAction::of(Kind::navigateToParent)},
        {"any other key", Qt::Key_X, {}, file, tree, SidebarKeyAction::of(Kind::ignored)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SidebarKeyAction::action(c.key, c.modifiers, c.target, c.mode), c.expected) << c.name;

    // A double click differs from Return in one case: on an open tree folder it collapses the
    // folder, where Return selects the next row.
    EXPECT_EQ(SidebarKeyAction::doubleClickAction(file, tree), SidebarKeyAction::openFile(OpenDisposition::currentTab));
    EXPECT_EQ(SidebarKeyAction::doubleClickAction(collapsed, drill), SidebarKeyAction::of(Kind::navigateInto));
    EXPECT_EQ(SidebarKeyAction::doubleClickAction(collapsed, tree), SidebarKeyAction::of(Kind::expand));
    EXPECT_EQ(SidebarKeyAction::doubleClickAction(open, tree), SidebarKeyAction::of(Kind::collapse));

    // The catalog is the text shown to the user, so its keys have to be changed together with the
    // table above. Its order is checked too.
    QStringList rows;
    for (const auto &item : SidebarShortcutCatalog::items())
        rows << SidebarShortcutCatalog::keyText(item);
    EXPECT_EQ(rows, QStringList({"Down / J", "Up / K", "Right / L / Return", "Left / H", "Ctrl+Up / Backspace",
                                 "Ctrl+Return", "Ctrl+Shift+Return"}));
}

// A file whose type has no icon of its own is drawn as an outline that
// stands out from the row, never as a page filled with its own colour (a
// white sheet on a dark list).
TEST(FileListRowDelegate, GenericFileIconIsAnOutlineOnLightAndDarkRows)
{
    const QString path = QStringLiteral("/nowhere/notes.md");
    // With an icon from the theme the outline is not what gets drawn, so there would be nothing to
    // test.
    if (!Desktop::ownFileTypeIcon(path).isNull())
        GTEST_SKIP() << "the icon theme has its own icon for the type";
    const FileListEntry entry = FileListEntry::make(path, FileListEntry::Kind::file);
    FileListRowDelegate delegate({});
    struct Case {
        const char *name;
        QColor base, text;
        bool selected;
    };
    const QList<Case> cases{
        {"light", QColor(255, 255, 255), QColor(0, 0, 0), false},
        {"dark", QColor(40, 40, 40), QColor(235, 235, 235), false},
        {"dark selected", QColor(40, 40, 40), QColor(235, 235, 235), true},
    };
    for (const Case &c : cases) {
        // The colours are set on the option itself, so the result does not depend on the palette
        // of the desktop the test runs on.
        QStyleOptionViewItem option;
        option.palette.setColor(QPalette::Base, c.base);
        option.palette.setColor(QPalette::Text, c.text);
        option.palette.setColor(QPalette::Highlight, QColor(10, 132, 255));
        option.palette.setColor(QPalette::HighlightedText, Qt::white);
        if (c.selected)
            option.state |= QStyle::State_Selected;
        // The image is filled with the colour the row is expected to have, and the pixels are then
        // measured against that colour.
        const QColor background = c.selected ? QColor(10, 132, 255) : c.base;
        QImage image(200, 24, QImage::Format_ARGB32);
        image.fill(background);
        QPainter painter(&image);
        delegate.paintNameCell(&painter, option, entry, image.rect());
        painter.end();

        // The image is 24 pixels high, so its middle is at 12 and the icon starts half its size
        // above that. At depth 0 it begins where the disclosure zone would.
        const QRect icon(FileListRowDelegate::disclosureStart(0), 12 - FileListRowDelegate::iconSize / 2,
                         FileListRowDelegate::iconSize, FileListRowDelegate::iconSize);
        // An outline leaves the middle of the icon untouched; a filled page would cover this
        // pixel.
        EXPECT_EQ(image.pixelColor(icon.center()), background) << c.name;
        // Lightness runs from 0 to 255. The icon's strongest pixel has to differ from the row by
        // more than 60, so an outline nearly the colour of the row fails, be it too dark on a dark
        // row or too light on a light one.
        int strongest = 0;
        for (int y = icon.top(); y <= icon.bottom(); ++y) {
            for (int x = icon.left(); x <= icon.right(); ++x)
                strongest = std::max(strongest, std::abs(image.pixelColor(x, y).lightness() - background.lightness()));
        }
        EXPECT_GT(strongest, 60) << c.name;
    }
}

// A name of a kind that does not open is dimmed, but not on the selection:
// faded text on the highlight colour was hard to read.
TEST(FileListRowDelegate, ADimmedNameIsDrawnFullStrengthWhenSelected)
{
    FileListRowDelegate delegate({});
    // How far the name's strongest pixel stands from the row's background.
    const auto nameContrast = [&](const QString &path, bool selected) {
        QStyleOptionViewItem option;
        option.palette.setColor(QPalette::Base, Qt::white);
        option.palette.setColor(QPalette::Text, Qt::black);
        option.palette.setColor(QPalette::Highlight, QColor(10, 132, 255));
        option.palette.setColor(QPalette::HighlightedText, Qt::white);
        if (selected)
            option.state |= QStyle::State_Selected;
        const QColor background = selected ? QColor(10, 132, 255) : QColor(Qt::white);
        QImage image(300, 24, QImage::Format_ARGB32);
        image.fill(background);
        QPainter painter(&image);
        delegate.paintNameCell(&painter, option, FileListEntry::make(path, FileListEntry::Kind::file), image.rect());
        painter.end();
        // Starts past the icon and a gap of 6 pixels, so that the icon's strokes are not taken for
        // the name's.
        const int nameLeft = FileListRowDelegate::disclosureStart(0) + FileListRowDelegate::iconSize + 6;
        int strongest = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = nameLeft; x < image.width(); ++x)
                strongest = std::max(strongest, std::abs(image.pixelColor(x, y).lightness() - background.lightness()));
        }
        return strongest;
    };
    const QString unsupported = QStringLiteral("/r/a.zip");
    const QString supported = QStringLiteral("/r/a.md");
    // Should this type ever become one that opens, both names would be drawn alike and the
    // comparison below would mean nothing, so the test stops here first.
    ASSERT_FALSE(FileType::isSupported(unsupported));
    // Black on white can reach a difference of 255; the dimmed name has to stay more than 40 below
    // whatever the ordinary one reaches. On the selection the two may differ by up to 12, because
    // different letters leave different strongest pixels once their edges are smoothed.
    EXPECT_LT(nameContrast(unsupported, false) + 40, nameContrast(supported, false)) << "dimmed in an ordinary row";
    EXPECT_NEAR(nameContrast(unsupported, true), nameContrast(supported, true), 12) << "full strength when selected";
}

// Symbols are drawn once per look and then shared; each name, size, scale
// and colour still gets a drawing of its own.
TEST(SidebarSymbols, EachNameSizeScaleAndColourKeepsItsOwnDrawing)
{
    struct Case {
        const char *name;
        int size;
        QColor color;
        qreal scale;
    };
    // The first case is the reference and each later one differs from it in a single respect:
    // scale, size, colour, transparency or name. If one of these were left out of what identifies
    // a drawing, a case would get another's pixmap.
    const QList<Case> cases{
        {"folder", 12, QColor(0, 0, 0), 1.0},     {"folder", 12, QColor(0, 0, 0), 2.0},
        {"folder", 16, QColor(0, 0, 0), 1.0},     {"folder", 12, QColor(220, 0, 0), 1.0},
        {"folder", 12, QColor(0, 0, 0, 90), 1.0}, {"arrow.triangle.branch", 12, QColor(0, 0, 0), 1.0},
        {"folder", 12, QColor(0, 0, 0), 1.5},
    };
    // Paints the symbol directly, without asking for the shared pixmap, as the picture to compare
    // with. The image has size times scale pixels, so 12 at scale 1.5 gives 18 by 18, while the
    // painter keeps working in units of 12 by 12.
    const auto drawn = [](const Case &c) {
        QImage image(QSize(c.size, c.size) * c.scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(c.scale);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        SidebarSymbols::paint(painter, QString::fromLatin1(c.name), QRectF(0, 0, c.size, c.size), c.color);
        painter.end();
        return image;
    };
    // The second round asks for the same looks after the others have been drawn, so a drawing that
    // replaced an earlier one would show up here.
    for (int round = 0; round < 2; ++round) {
        for (const Case &c : cases) {
            const QPixmap pixmap = SidebarSymbols::pixmap(QString::fromLatin1(c.name), c.size, c.color, c.scale);
            const std::string what = std::string(c.name) + " " + std::to_string(c.size) + " " +
                                     c.color.name(QColor::HexArgb).toStdString() + " x" + std::to_string(c.scale);
            EXPECT_EQ(pixmap.devicePixelRatio(), c.scale) << what;
            // Images of different formats do not compare equal, so the pixmap is converted to the
            // format the reference was painted in.
            EXPECT_EQ(pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), drawn(c)) << what;
        }
    }
}

TEST(SidebarPathMenu, AncestorsNearestFirstUpToHomeOrTheRoot)
{
    SampleTree t;
    // The name annex begins with ann, the home folder's name. A plain comparison of the beginnings
    // would take it for a folder inside home.
    for (const char *folder : {"ann/p/q", "annex/p"})
        QDir().mkpath(t.path(folder));
    QFile::link(t.path("ann/p"), t.path("outside-link"));
    const QString home = t.path("ann");
    // The folder itself is not among its ancestors, and home is the last one offered.
    EXPECT_EQ(SidebarPathMenu::ancestors(t.path("ann/p/q"), home), QStringList({t.path("ann/p"), home}));
    EXPECT_TRUE(SidebarPathMenu::ancestors(home, home).isEmpty());
    // Outside home the way up ends at the file system's root.
    EXPECT_EQ(SidebarPathMenu::ancestors("/srv/repo", home), QStringList({"/srv", "/"}));
    EXPECT_TRUE(SidebarPathMenu::ancestors("/", home).isEmpty());
    // Only the two ends are compared, because how many folders lie between them depends on where
    // the system keeps temporary files.
    const QStringList outside = SidebarPathMenu::ancestors(t.path("annex/p"), home);
    ASSERT_FALSE(outside.isEmpty());
    EXPECT_EQ(outside.first(), t.path("annex"));
    EXPECT_EQ(outside.last(), QStringLiteral("/"));
    // Reached through a link into home: tested resolved, offered as reached.
    QFile::link(t.path("ann/p"), t.path("ann/link"));
    EXPECT_EQ(SidebarPathMenu::ancestors(t.path("ann/link/q"), home), QStringList({t.path("ann/link"), home}));
}

// A folder that could not be listed says why over its warning sign.
TEST(FileListRowDelegate, FailedFolderWarningExplainsItself)
{
    FileListEntry failed = folderRow("/r/locked", 1, SidebarDisclosureState::expandedFailed());
    // The middle of the disclosure zone of a row at depth 1, where the warning sign stands. Adding
    // 40 leaves the zone and lands on the name.
    const int sign = FileListRowDelegate::disclosureStart(1) + FileListRowDelegate::disclosureWidth / 2;
    EXPECT_EQ(FileListRowDelegate::toolTip(failed, sign), localized("folder.enumerationFailed"));
    EXPECT_EQ(FileListRowDelegate::toolTip(failed, sign + 40), QStringLiteral("locked")) << "the name elsewhere";
    // An expanded folder that listed without failure gives its name at the very same place, so the
    // explanation depends on the failure and not on the position alone.
    const FileListEntry open = folderRow("/r/open", 1, SidebarDisclosureState::expanded());
    EXPECT_EQ(FileListRowDelegate::toolTip(open, sign), QStringLiteral("open"));
}

TEST(SidebarEmptyState, ReasonPriority)
{
    // Has a repository root but no changed file. In the contexts below, a status being there at
    // all is what makes the changed-files filter count.
    GitStatusResult result;
    result.repositoryRoot = "/r";
    const auto status = SidebarGitStatus::make(result);
    using R = SidebarEmptyState::Reason;
    struct Case {
        const char *name;
        SidebarEmptyContext context;
        std::optional<R> expected;
    };
    // The last two fields say whether the listing failed and whether one has arrived. Until one
    // has arrived there is no reason to show, even with the failure flag set. After that failure
    // comes first, then both filters together, then either one, and a folder that is simply empty
    // comes last. A name filter of a single blank still counts as a filter.
    const std::vector<Case> cases{
        {"nothing listed yet", {status, "x", "p", true, false}, std::nullopt},
        {"failure beats the filters", {status, "x", "p", true, true}, R::enumerationFailed},
        {"both filters", {status, "x", "p", false, true}, R::bothFilters},
        {"changed files only", {status, "", "p", false, true}, R::changedFilesOnly},
        {"name filter, blanks count", {std::nullopt, " ", "p", false, true}, R::nameFilter},
        {"empty", {std::nullopt, "", "p", false, true}, R::empty},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SidebarEmptyState::reason(c.context), c.expected) << c.name;
    // The text for an empty folder is its name, and letters outside ASCII pass through unchanged.
    EXPECT_EQ(SidebarEmptyState::description(R::empty, {std::nullopt, "", "Überall", false, true}), "Überall");
    // An empty folder's placard names it as it is: escaped, never markup.
    const QString hostile = QString::fromUtf8("<h1>big</h1>\u202Eevil");
    EXPECT_EQ(SidebarEmptyState::description(R::empty, {std::nullopt, "", hostile, false, true}),
              "<h1>big</h1><U+202E>evil");
    // Escaping the control character is not enough, because a label left to guess the format would
    // draw the tags as a heading. The label that shows the name therefore has to be set to plain
    // text.
    SidebarEmptyState placard;
    placard.setContext({std::nullopt, "", hostile, false, true});
    for (const QLabel *label : placard.findChildren<QLabel *>()) {
        if (label->text().contains("big")) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }
    // With both filters on the placard uses the name filter's symbol, not one of its own.
    EXPECT_EQ(SidebarEmptyState::symbolName(R::bothFilters), SidebarEmptyState::symbolName(R::nameFilter));

    // Outside the status's repository the changed-files filter is not active.
    FileListModel model("/elsewhere", {}, std::nullopt,
                        SidebarDisplaySettings{false, true, drill, SortOrder::foldersFirst});
    // Records an empty listing. Without it the answer would be no reason at all, as in the first
    // case of the table.
    model.setEntries({}, "/elsewhere", false);
    model.setGitStatus(status);
    EXPECT_EQ(SidebarEmptyState::reason(SidebarEmptyContext::of(model)), R::empty);
}

TEST(SidebarHeaderControlsModel, ControlsFollowTheState)
{
    using Inputs = SidebarHeaderControlsModel::Inputs;
    // Compares the controls by the number of their kind. In the lists below 1 is changed files
    // only, 2 the name filter and 3 the overflow menu.
    const auto kinds = [](const QList<SidebarHeaderControl> &controls) {
        QList<int> out;
        for (const auto &c : controls)
            out << int(c.kind);
        return out;
    };
    Inputs drillDown;
    SidebarHeaderControlsModel m = SidebarHeaderControlsModel::make(drillDown);
    // The image shows the layout in use, while the help text names the one a click switches to.
    EXPECT_EQ(m.leading.front().systemImage, "list.bullet");
    EXPECT_EQ(m.leading.front().helpKey, "sidebar.layout.tree");
    EXPECT_EQ(kinds(m.trailing), (QList<int>{1, 2, 3})) << "shown before the lookup answers";

    Inputs treeLayout;
    treeLayout.settings.layoutMode = tree;
    treeLayout.settings.showHiddenFiles = true;
    treeLayout.hasFilterText = true;
    // A lookup that has answered "plain folder" removes the changed-files control. Above, with no
    // answer yet, it was still shown.
    treeLayout.baseDirectory = BaseDirectoryDescriptor{BaseDirectoryDescriptor::Kind::plainFolder, "/p"};
    m = SidebarHeaderControlsModel::make(treeLayout);
    EXPECT_EQ(m.leading.front().systemImage, "list.bullet.indent");
    EXPECT_EQ(m.leading.front().helpKey, "sidebar.layout.drillDown");
    EXPECT_EQ(kinds(m.trailing), (QList<int>{2, 3})) << "no changed-files control outside a repository";
    // Without the changed-files control the name filter moves to index 0, and the overflow menu to
    // index 1.
    EXPECT_EQ(m.trailing[0].systemImage, "line.3.horizontal.decrease.circle.fill");
    EXPECT_TRUE(m.trailing[0].isAccented);
    EXPECT_TRUE(m.trailing[1].isAccented) << "hidden files shown";
    // Item 2 is checked because hidden files are shown, item 0 because the sort order was left at
    // its default.
    EXPECT_TRUE(m.overflowItems[2].isChecked);
    EXPECT_TRUE(m.overflowItems[0].isChecked);
    // A repository that cannot be used is treated like a plain folder: there is no status to
    // filter by.
    treeLayout.baseDirectory->kind = BaseDirectoryDescriptor::Kind::unusableRepository;
    EXPECT_EQ(kinds(SidebarHeaderControlsModel::make(treeLayout).trailing), (QList<int>{2, 3}));

    Inputs degraded;
    degraded.settings.showChangedFilesOnly = true;
    degraded.resolution = GitComparisonResolution{"abc", "main", false, true, "origin/main"};
    m = SidebarHeaderControlsModel::make(degraded);
    // No base directory is set here, so the changed-files control is back at index 0. The filter
    // is on, so its help text offers to turn it off.
    EXPECT_EQ(m.trailing[0].helpKey, "sidebar.changedFilesOnly.hide");
    // The ref compared, not a name that reads as the local branch.
    EXPECT_EQ(m.degradedComparisonBranch, "origin/main");
    EXPECT_TRUE(m.comparisonDetail().last().contains("origin/main"));
    EXPECT_EQ(m.comparisonDetail().size(), 2);
    EXPECT_FALSE(m.comparisonItems.contains(GitComparisonTarget::defaultBranch));
    // Comparing with the default branch is offered only when the parent branch is a different one;
    // otherwise the menu would have two entries for one comparison.
    degraded.resolution->parentDiffersFromDefault = true;
    EXPECT_TRUE(
        SidebarHeaderControlsModel::make(degraded).comparisonItems.contains(GitComparisonTarget::defaultBranch));
}

namespace {

struct ListFixture {
    // Home is the folder above p, so p has a parent to go up to. Tests of the way up rely on this.
    explicit ListFixture(SidebarDisplaySettings settings = {})
        : model(tree_.path("p"), {}, std::nullopt, settings),
          view(&model, WeakInterface<FileListViewHost>(&delegate), tree_.path(""))
    {
        view.resize(320, 400);
    }
    // Replaces the rows as if a listing of p had just ended. They need not exist on disk, and the
    // drain lets the list take them over before the test looks at it.
    void list(std::vector<FileListEntry> rows)
    {
        model.setEntries(std::move(rows), tree_.path("p"), false);
        drainMainLoop();
    }
    // Gives a point in the viewport: x counts from the row's left edge and y is the row's middle.
    // The row is looked up at the time of the call, so after new rows are listed the same number
    // can mean another entry.
    QPoint at(int row, int x)
    {
        const QRect rect = view.list()->visualRect(view.list()->itemModel()->index(row));
        return QPoint(rect.left() + x, rect.center().y());
    }
    void click(int row, int x, Qt::KeyboardModifiers modifiers = {})
    {
        // Sent to the viewport, because that is the child widget on which an item view receives
        // its mouse events, and visualRect uses its coordinates.
        QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, modifiers, at(row, x));
    }
    // C++ builds members in this order and destroys them in reverse. The view is given the
    // addresses of the model and the host and the model starts from the tree's path, so the view
    // has to stay last.
    SampleTree tree_;
    RecordingHost delegate;
    FileListModel model;
    FileListView view;
};

} // namespace

TEST(SidebarListWidget, NamesWithLayoutControlsShowThemVisibly)
{
    // "\u202Eevil-rtl.md" showed as "dm.ltr-live" and could pass for another
    // name; the row, its tooltip and its accessible text show the control.
    ListFixture f;
    const QString p = f.tree_.path("p");
    // A name that is not UTF-8 shows its odd byte, not U+FFFD.
    f.list({fileRow(p + QStringLiteral("/\u202Eevil-rtl.md")),
            fileRow(p + QStringLiteral("/bad") + QChar(0xdcff) + QStringLiteral("name.md"))});
    const QModelIndex row = f.view.list()->itemModel()->index(0);
    const QModelIndex odd = f.view.list()->itemModel()->index(1);
    // The same text goes to the eye, to the tool tip and to a screen reader. In the second name
    // the character 0xDCFF stands for a byte that could not be decoded: 0xDCFF less 0xDC00 is
    // 0xFF, shown as \xFF.
    for (const int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::AccessibleTextRole)}) {
        EXPECT_EQ(row.data(role).toString(), QStringLiteral("<U+202E>evil-rtl.md")) << role;
        EXPECT_EQ(odd.data(role).toString(), QStringLiteral("bad\\xFFname.md")) << role;
    }
    // A name that looks like markup is no heading or link in its tool tip.
    f.list({fileRow(p + QStringLiteral("/<h1>big <a href=x>link.md"))});
    // Qt draws a tool tip that looks like markup as rich text. Reading the tip as HTML and taking
    // its plain text back returns the name unchanged only if its angle brackets were escaped.
    QTextDocument tip;
    tip.setHtml(f.view.list()->itemModel()->index(0).data(Qt::ToolTipRole).toString());
    EXPECT_EQ(tip.toPlainText(), "<h1>big <a href=x>link.md");
}

TEST(SidebarListWidget, TapAndDoubleTapRules)
{
    SidebarDisplaySettings settings;
    settings.layoutMode = tree;
    ListFixture f(settings);
    const QString p = f.tree_.path("p");
    // The host does not carry out what is asked, so a stays collapsed, c stays expanded and x.md
    // stays row 3 throughout the test.
    f.list({folderRow(p + "/a", 0, SidebarDisclosureState::collapsed()),
            folderRow(p + "/c", 0, SidebarDisclosureState::expanded()), fileRow(p + "/c/c1.md", 1),
            fileRow(p + "/x.md")});
    f.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.view));

    // The chevron of a collapsed folder at x = 16 * depth + 8 expands it.
    f.click(0, 8);
    EXPECT_EQ(f.delegate.take(), QStringList({"expand " + p + "/a"}));
    // The chevron belongs to the folder's disclosure alone, so clicking it does not select the
    // row.
    EXPECT_FALSE(f.model.selection());
    // Two pixels from the middle of the chevron are still inside its zone; the next click, at 20,
    // is not.
    f.click(1, 10);
    EXPECT_EQ(f.delegate.take(), QStringList({"collapse " + p + "/c"}));
    // Just past the chevron is a row tap: selects and reports.
    f.click(0, 20);
    EXPECT_EQ(f.delegate.take(), QStringList({"folder " + p + "/a"}));
    EXPECT_EQ(f.model.selection(), p + "/a");
    f.click(0, 40);
    EXPECT_EQ(f.delegate.take(), QStringList({"folder " + p + "/a"})) << "an unchanged row reports again";

    // Ctrl-click opens elsewhere and leaves the selection alone.
    f.click(3, 60, Qt::ControlModifier);
    EXPECT_EQ(f.delegate.take(), QStringList({"open " + p + "/x.md 1"}));
    f.click(3, 60, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f.delegate.take(), QStringList({"open " + p + "/x.md 2"}));
    EXPECT_EQ(f.model.selection(), p + "/a");
    // The list's own current row is checked next to the model's selection, since Qt's handling of
    // a click could move the one without the other.
    EXPECT_EQ(f.view.list()->selectionModel()->currentIndex().row(), 0);
    // A modifier with no meaning here does nothing at all: it neither opens the file nor falls
    // back to a plain click.
    f.click(3, 60, Qt::MetaModifier);
    EXPECT_TRUE(f.delegate.take().isEmpty());

    // Double clicks: a file opens, a tree folder toggles; the chevron zone none.
    f.view.list()->handleDoubleTap(f.model.entries()[3], 60);
    EXPECT_EQ(f.delegate.take(), QStringList({"file " + p + "/x.md"}));
    // Called directly with an x, because a real double click begins with an ordinary press and
    // would add a row tap to the record.
    f.view.list()->handleDoubleTap(f.model.entries()[0], 60);
    EXPECT_EQ(f.delegate.take(), QStringList({"expand " + p + "/a"}));
    f.view.list()->handleDoubleTap(f.model.entries()[0], 10);
    EXPECT_TRUE(f.delegate.take().isEmpty());

    // A selection set to the same resolved path reports nothing.
    f.view.list()->commitSelection(p + "/./a");
    EXPECT_TRUE(f.delegate.take().isEmpty());
    // A path that really differs is reported, so the silence just before came from comparing the
    // paths and not from commitSelection being mute.
    f.view.list()->commitSelection(p + "/x.md");
    EXPECT_EQ(f.delegate.take(), QStringList({"file " + p + "/x.md"}));
}

// With changed files only, a new selection makes the model build a fresh
// snapshot at once, and the list's rows with it: the clicked row must not be
// read from the rows it replaced (AddressSanitizer saw that read freed
// memory). Folder a shows only for a deleted file, so the filter hides its
// children and rewrites its disclosure into a row of the snapshot's own.
TEST(SidebarListWidget, PlainClickSurvivesTheRowsItReplaces)
{
    SidebarDisplaySettings settings;
    settings.layoutMode = tree;
    settings.showChangedFilesOnly = true;
    ListFixture f(settings);
    const QString p = f.tree_.path("p");
    // Neither a nor a1.md is changed itself. Folder a is kept because gone.md, which is no longer
    // on disk, lies in it; a1.md has no status and is filtered out.
    GitStatusResult result;
    result.repositoryRoot = p;
    result.statuses.insert(p + "/a/gone.md", GitFileStatus{std::nullopt, GitFileStatus::Change::deleted, false, {}});
    result.statuses.insert(p + "/x.md", modified());
    f.model.setGitStatus(SidebarGitStatus::make(result));
    f.list(
        {folderRow(p + "/a", 0, SidebarDisclosureState::expanded()), fileRow(p + "/a/a1.md", 1), fileRow(p + "/x.md")});
    f.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.view));
    SidebarListWidget &list = *f.view.list();
    // Three rows went in and two remain, so the snapshot differs from the entries, which is the
    // situation this test needs.
    ASSERT_EQ(list.itemModel()->rowCount(), 2);
    ASSERT_EQ(list.itemModel()->entryAt(0)->url, p + "/a");

    f.click(0, 40);
    EXPECT_EQ(f.delegate.take(), QStringList({"folder " + p + "/a"}));
    EXPECT_EQ(f.model.selection(), p + "/a");

    // The same through the tap itself, given the list's own row.
    list.handleRowTap(*list.itemModel()->entryAt(1), {});
    EXPECT_EQ(f.delegate.take(), QStringList({"file " + p + "/x.md"}));
    // The argument refers to a row inside the snapshot that this very tap replaces. handleRowTap
    // therefore has to take what it needs from the row before it changes the selection.
    list.handleRowTap(*list.itemModel()->entryAt(0), {});
    EXPECT_EQ(f.delegate.take(), QStringList({"folder " + p + "/a"}));
}

// A right click shows the row's menu and opens nothing: the list's own
// press would make the row current, which opens its file.
TEST(SidebarListWidget, RightClickShowsTheRowsMenuAndOpensNothing)
{
    ListFixture f;
    const QString p = f.tree_.path("p");
    f.list({folderRow(p + "/a"), fileRow(p + "/x.md"), fileRow(p + "/y.md")});
    f.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.view));
    SidebarListWidget &list = *f.view.list();
    // Selects x.md first, so the test can tell a selection left alone from one that was never
    // made.
    f.click(1, 60);
    EXPECT_EQ(f.delegate.take(), QStringList({"file " + p + "/x.md"}));

    // The context menu event is sent by hand between press and release, so the test does not
    // depend on which of the two the platform opens menus on.
    QTest::mousePress(list.viewport(), Qt::RightButton, {}, f.at(2, 60));
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, f.at(2, 60), list.viewport()->mapToGlobal(f.at(2, 60)));
    QApplication::sendEvent(list.viewport(), &menuEvent);
    QTest::mouseRelease(list.viewport(), Qt::RightButton, {}, f.at(2, 60));
    EXPECT_TRUE(f.delegate.take().isEmpty());
    EXPECT_EQ(f.model.selection(), p + "/x.md");
    EXPECT_EQ(list.selectionModel()->currentIndex().row(), 1);

    // This line is reached while the menu is open, so the menu must be shown without an event loop
    // of its own; a blocking one would keep sendEvent from returning.
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    // While its menu is open the right-clicked row is outlined in the
    // selection colour, though another row is selected.
    const QRect row = list.visualRect(list.model()->index(2, 0));
    // Looks at one pixel, 2 in from the row's left edge at half its height, where the outline
    // runs. The differences in red, green and blue are added up, and a sum below 60 of a possible
    // 765 counts as the selection colour, which leaves room for smoothing. Each call takes a new
    // picture, so the state after closing the menu is seen too.
    const auto outlined = [&] {
        const QImage shot = list.viewport()->grab().toImage();
        const QColor edge = shot.pixelColor(row.left() + 2, row.center().y());
        const QColor highlight = list.palette().color(QPalette::Active, QPalette::Highlight);
        return std::abs(edge.red() - highlight.red()) + std::abs(edge.green() - highlight.green()) +
                   std::abs(edge.blue() - highlight.blue()) <
               60;
    };
    EXPECT_TRUE(outlined());
    if (const QString shots = qEnvironmentVariable("TANDRO_SIDEBAR_SHOTS"); !shots.isEmpty())
        list.viewport()->grab().save(shots + QStringLiteral("/menu-row.png"));
    // Found by its text and not by position, so adding an item to the menu does not break this
    // test.
    QAction *newTab = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == localized("sidebar.context.openInNewTab"))
            newTab = action;
    }
    ASSERT_TRUE(newTab);
    newTab->trigger();
    EXPECT_EQ(f.delegate.take(), QStringList({"open " + p + "/y.md 1"})) << "the menu is the right-clicked row's";
    menu->close();
    // Closing the menu has to take the outline away, or two rows would go on looking chosen.
    EXPECT_FALSE(outlined());
}

// Rows carry the git status badge: the staged letter wins with a dot for the
// unstaged change, a folder shows a bullet, and the badge says in its
// tooltip and the row's accessible description what it means.
TEST(SidebarListWidget, RowsShowTheGitStatusBadge)
{
    using Change = GitFileStatus::Change;
    using Tint = GitStatusBadge::Tint;
    ListFixture f;
    const QString p = f.tree_.path("p");
    GitStatusResult result;
    result.repositoryRoot = p;
    // The fields are the staged change, the unstaged change, whether the file is untracked, and
    // the change made on the branch. x.md is thus added to the index and edited again since, y.md
    // is untracked and z.md is deleted without being staged. Nothing is recorded for w.md, which
    // gets no badge.
    result.statuses.insert(p + "/x.md", GitFileStatus{Change::added, Change::modified, false, {}});
    result.statuses.insert(p + "/y.md", GitFileStatus{std::nullopt, std::nullopt, true, {}});
    result.statuses.insert(p + "/z.md", GitFileStatus{std::nullopt, Change::deleted, false, {}});
    result.statuses.insert(p + "/a/s.md", GitFileStatus{Change::modified, std::nullopt, false, {}});
    result.statuses.insert(p + "/a/u.md", GitFileStatus{std::nullopt, std::nullopt, true, {}});
    // Added on the branch, then edited: as `git status` says, ".M".
    result.statuses.insert(p + "/v.md", GitFileStatus{std::nullopt, Change::modified, false, Change::added});
    f.model.setGitStatus(SidebarGitStatus::make(result));
    f.list({folderRow(p + "/a"), fileRow(p + "/w.md"), fileRow(p + "/x.md"), fileRow(p + "/y.md"), fileRow(p + "/z.md"),
            fileRow(p + "/v.md")});
    f.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.view));
    test::shootWindowLightAndDark(f.view, "sidebar-badges");
    SidebarListWidget &list = *f.view.list();
    const QImage shot = list.viewport()->grab().toImage();
    const QPalette palette = list.palette();
    // Whether some pixel of `area` has (nearly) the colour.
    const auto shows = [&](const QRect &area, const QColor &color) {
        // A pixel matches when its red, green and blue together differ by less than 40, since
        // smoothed glyphs rarely hold the exact tint.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                        std::abs(c.blue() - color.blue()) <
                    40)
                    return true;
            }
        return false;
    };

    struct Case {
        int row;
        std::optional<GitStatusBadge::Appearance> badge;
        const char *description;
    };
    // A badge is its character, its tint, the tint of the dot if there is one, and the key of its
    // description. Row 0 combines what lies in folder a: s.md is staged, which sets the bullet's
    // tint, and u.md is untracked, which sets the dot's. In row 2 the letter A comes from the
    // staged side of x.md and the dot from its unstaged edit.
    const std::vector<Case> cases{
        {0, GitStatusBadge::Appearance{QChar(0x2022), Tint::staged, Tint::untracked, "sidebar.gitStatus.folderChanges"},
         "sidebar.gitStatus.folderChanges"},
        {1, std::nullopt, nullptr},
        {2, GitStatusBadge::Appearance{'A', Tint::staged, Tint::unstaged, "sidebar.gitStatus.stagedAndUnstaged"},
         "sidebar.gitStatus.stagedAndUnstaged"},
        {3, GitStatusBadge::Appearance{'?', Tint::untracked, std::nullopt, "sidebar.gitStatus.untracked"},
         "sidebar.gitStatus.untracked"},
        {4, GitStatusBadge::Appearance{'D', Tint::unstaged, std::nullopt, "sidebar.gitStatus.unstaged"},
         "sidebar.gitStatus.unstaged"},
        {5, GitStatusBadge::Appearance{'M', Tint::unstaged, std::nullopt, "sidebar.gitStatus.unstaged"},
         "sidebar.gitStatus.unstaged"},
    };
    for (const Case &c : cases) {
        const FileListEntry &entry = *list.itemModel()->entryAt(c.row);
        const QModelIndex index = list.itemModel()->index(c.row);
        const QRect cell = list.visualRect(index);
        const QString description = c.description ? localized(c.description) : QString();
        // A row without a badge has an empty description, so a screen reader says nothing about
        // git for it.
        EXPECT_EQ(index.data(Qt::AccessibleDescriptionRole).toString(), description) << entry.name().toStdString();
        if (!c.badge) {
            // Points at the right end of the row, where a badge would be. With none there the tip
            // is the ordinary one, the entry's name.
            EXPECT_EQ(static_cast<FileListRowDelegate *>(list.itemDelegate())
                          ->toolTipAt(entry, cell,
                                      QPoint(cell.right() - FileListRowDelegate::rowMargin - 2, cell.center().y())),
                      entry.name());
            continue;
        }
        const QRect mark = FileListRowDelegate::badgeRect(entry, cell, *c.badge);
        // The tooltip shown over the mark says what it means.
        QHelpEvent help(QEvent::ToolTip, mark.center(), list.viewport()->mapToGlobal(mark.center()));
        // Sending the help event straight to the viewport avoids waiting for the pointer to rest
        // on the mark.
        QApplication::sendEvent(list.viewport(), &help);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QToolTip::text() == description; }, 2000))
            << entry.name().toStdString() << ": " << QToolTip::text().toStdString();
        // Asks for the tip to go before the next case; rows 4 and 5, one after the other, expect
        // the same words.
        QToolTip::hideText();
        // The character in its tint, and the dot (drawn first) in the accent's;
        // the untracked grey is too faint in a thin glyph to be told apart.
        if (c.badge->tint != Tint::untracked) {
            EXPECT_TRUE(shows(mark, GitStatusBadge::color(c.badge->tint, palette))) << entry.name().toStdString();
        }
        // Only the strip at the left where the dot is drawn is searched, one pixel wider than the
        // dot. Otherwise a letter of a similar colour could pass for it.
        if (c.badge->accent && *c.badge->accent != Tint::untracked) {
            EXPECT_TRUE(shows(QRect(mark.left(), mark.top(), GitStatusBadge::dotSize + 1, mark.height()),
                              GitStatusBadge::color(*c.badge->accent, palette)))
                << entry.name().toStdString();
        }
    }
}

TEST(SidebarListWidget, DrillDownFoldersHaveNoChevronZone)
{
    ListFixture f;
    const QString p = f.tree_.path("p");
    f.list({folderRow(p + "/a"), fileRow(p + "/x.md")});
    // The chevron's middle in a tree row at depth 0. A drill-down row has no disclosure, so the
    // same place is an ordinary part of the row.
    EXPECT_FALSE(SidebarListWidget::disclosureAction(f.model.entries()[0], 8));
    f.view.list()->handleRowTap(f.model.entries()[0], {});
    EXPECT_EQ(f.delegate.take(), QStringList({"folder " + p + "/a"}));
    // Even at that x a double click goes into the folder. In the tree, a double click there does
    // nothing.
    f.view.list()->handleDoubleTap(f.model.entries()[0], 8);
    EXPECT_EQ(f.delegate.take(), QStringList({"navigate " + p + "/a"}));
}

TEST(SidebarListWidget, KeysMoveAndRequest)
{
    ListFixture f;
    const QString p = f.tree_.path("p");
    f.list({folderRow(p + "/a"), fileRow(p + "/x.md")});
    SidebarListWidget &list = *f.view.list();
    // handleKey returns whether the key did something. It is false for a key without a meaning and
    // for a move that has nowhere to go.
    EXPECT_TRUE(list.handleKey(Qt::Key_Down, {}));
    EXPECT_EQ(f.model.selection(), p + "/a") << "nothing selected: the first row";
    EXPECT_TRUE(list.handleKey(Qt::Key_J, {}));
    EXPECT_EQ(f.model.selection(), p + "/x.md");
    EXPECT_FALSE(list.handleKey(Qt::Key_Down, {})) << "no wrap-around";
    EXPECT_TRUE(list.handleKey(Qt::Key_Return, {}));
    EXPECT_TRUE(list.handleKey(Qt::Key_Return, Qt::ControlModifier));
    EXPECT_TRUE(list.handleKey(Qt::Key_Up, {}));
    EXPECT_TRUE(list.handleKey(Qt::Key_Return, {}));
    // Six requests from eight keys so far or fewer: Down selects a, J selects x.md, Return opens
    // it, Ctrl+Return opens it in a new tab, Up selects a again and the last Return goes into it.
    // The Down at the last row adds nothing.
    EXPECT_EQ(f.delegate.take(), QStringList({"folder " + p + "/a", "file " + p + "/x.md", "file " + p + "/x.md",
                                              "open " + p + "/x.md 1", "folder " + p + "/a", "navigate " + p + "/a"}));
    // Left in the list: to the parent inside home; at home there is none.
    EXPECT_TRUE(list.handleKey(Qt::Key_Left, {}));
    EXPECT_EQ(f.delegate.take(), QStringList({"navigate " + parentPath(p)}));
    // Home itself is now the listed folder, so there is no parent to offer, although the disk has
    // one.
    f.model.setCurrentDirectory(parentPath(p));
    EXPECT_FALSE(list.handleKey(Qt::Key_Left, {}));
    EXPECT_FALSE(list.handleKey(Qt::Key_X, {}));
}

TEST(SidebarListWidget, TreeKeysCollapseThenSelectTheParent)
{
    SidebarDisplaySettings settings;
    settings.layoutMode = tree;
    ListFixture f(settings);
    const QString p = f.tree_.path("p");
    f.list({folderRow(p + "/c", 0, SidebarDisclosureState::expanded()),
            folderRow(p + "/c/d", 1, SidebarDisclosureState::expanded()), fileRow(p + "/c/d/e.md", 2)});
    SidebarListWidget &list = *f.view.list();
    f.model.setSelection(p + "/c/d");
    EXPECT_TRUE(list.handleKey(Qt::Key_Left, {}));
    EXPECT_EQ(f.delegate.take(), QStringList({"collapse " + p + "/c/d"}));
    // The host did not collapse anything, so the collapsed rows are listed by hand here, as they
    // would look once the request was carried out.
    f.list({folderRow(p + "/c", 0, SidebarDisclosureState::expanded()),
            folderRow(p + "/c/d", 1, SidebarDisclosureState::collapsed())});
    // The same key on the same folder, now collapsed, moves the selection from depth 1 to the row
    // at depth 0 above it.
    EXPECT_TRUE(list.handleKey(Qt::Key_Left, {}));
    EXPECT_EQ(f.model.selection(), p + "/c");
    f.list({folderRow(p + "/c", 0, SidebarDisclosureState::collapsed())});
    EXPECT_FALSE(list.handleKey(Qt::Key_Left, {})) << "depth 0 has no parent row";
    EXPECT_TRUE(list.handleKey(Qt::Key_Return, {}));
    // The record still holds "folder" from the move to the parent two steps back, because nothing
    // was taken in between. The Left that failed left no trace.
    EXPECT_EQ(f.delegate.take(), QStringList({"folder " + p + "/c", "expand " + p + "/c"}));
}

TEST(SidebarListWidget, EmptyStateAndFocus)
{
    ListFixture f;
    // Asked for before the view has been shown. The request has to wait until the list can take
    // the focus, and must then be used up, which the check below confirms.
    f.model.tableFocuser().requestFocus();
    f.list({});
    f.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.view));
    drainMainLoop();
    EXPECT_FALSE(f.model.tableFocuser().isFocusPending());
    // The filter is set before the row arrives. x.md does not contain "zzz", so the list is empty
    // although the folder is not.
    f.model.transient().setFilterText("zzz");
    f.list({fileRow(f.tree_.path("p/x.md"))});
    const auto *placard = f.view.list()->findChild<SidebarEmptyState *>();
    ASSERT_TRUE(placard);
    EXPECT_EQ(placard->shownReason(), SidebarEmptyState::Reason::nameFilter);
    // The placard lies over the list, so clicks have to pass through it to the widget below.
    EXPECT_TRUE(placard->testAttribute(Qt::WA_TransparentForMouseEvents));
    f.model.transient().setFilterText("");
    // Checked without draining the main loop: the placard goes within the call that clears the
    // text.
    EXPECT_FALSE(placard->isVisible());
}

// The placard reads the filters too: switching changed-files-only or typing
// a name into an empty list, with no new rows to reset it, must redraw it.
TEST(SidebarListWidget, ThePlacardFollowsTheFilters)
{
    ListFixture f;
    f.list({});
    GitStatusResult result;
    // The root lies above p, so p is inside the repository and the changed-files filter can take
    // effect. With a root elsewhere the reason would stay "empty".
    result.repositoryRoot = f.tree_.path("");
    f.model.setGitStatus(SidebarGitStatus::make(result));
    f.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.view));
    const auto *placard = f.view.list()->findChild<SidebarEmptyState *>();
    ASSERT_TRUE(placard);
    using R = SidebarEmptyState::Reason;
    EXPECT_EQ(placard->shownReason(), R::empty);
    // Changes one setting in a copy and puts the whole set back, so the others keep their values.
    const auto changedOnly = [&](bool on) {
        SidebarDisplaySettings settings = f.model.display().settings();
        settings.showChangedFilesOnly = on;
        f.model.display().setSettings(settings);
        drainMainLoop();
    };
    const auto type = [&](const QString &text) {
        f.model.transient().setFilterText(text);
        drainMainLoop();
    };
    changedOnly(true);
    EXPECT_EQ(placard->shownReason(), R::changedFilesOnly);
    type("zzz");
    EXPECT_EQ(placard->shownReason(), R::bothFilters);
    test::shootWindowLightAndDark(f.view, "placard-both-filters");
    // Its symbol follows a switch between light and dark while it shows.
    const auto symbolColour = [&] {
        // Returns the first fully opaque pixel. Pixels at smoothed edges are partly transparent
        // and would not give the exact colour.
        for (const QLabel *label : placard->findChildren<QLabel *>()) {
            const QImage image = label->pixmap().toImage();
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) == 255)
                        return QColor(image.pixel(x, y)).rgb();
        }
        return QColor().rgb();
    };
    // The palette belongs to the whole application, so the old one is kept and put back. The check
    // in between is an EXPECT, which lets the test go on to the restoring line even when it fails.
    const QPalette before = QApplication::palette();
    QPalette switched = before;
    switched.setColor(QPalette::PlaceholderText, QColor(0x12, 0x9a, 0x34));
    QApplication::setPalette(switched);
    drainMainLoop();
    EXPECT_EQ(symbolColour(), QColor(0x12, 0x9a, 0x34).rgb());
    QApplication::setPalette(before);
    // With the text still "zzz", turning one filter off has to leave the other as the reason.
    changedOnly(false);
    EXPECT_EQ(placard->shownReason(), R::nameFilter);
    type("");
    EXPECT_EQ(placard->shownReason(), R::empty);
    EXPECT_TRUE(placard->isVisible());
}

TEST(SidebarListWidget, AKeystrokeThatShowsTheSameRowsKeepsTheirLayout)
{
    // Laying out a long list again costs more than a frame; a keystroke that
    // leaves the very rows on show must not, nor lose the selection.
    ListFixture f({.layoutMode = tree});
    const QString p = f.tree_.path("p");
    f.list({folderRow(p + "/docs", 0, SidebarDisclosureState::expanded()), fileRow(p + "/docs/notes.md", 1),
            fileRow(p + "/readme.md"), fileRow(p + "/notes.txt")});
    // readme.md is filtered out by some of the steps below and comes back in the last one, which
    // shows whether the selection outlives its row.
    f.model.setSelection(p + "/readme.md");
    f.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.view));
    FileListItemModel *items = f.view.list()->itemModel();
    // Watches the model throughout and aborts the test when its signals and its contents disagree,
    // which is the risk in updating rows without a reset.
    QAbstractItemModelTester tester(items, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(items, &QAbstractItemModel::modelReset);
    struct Step {
        QString text;
        bool resets;
        QStringList shown;
        bool firstMatches; // folders kept for a child are shown but do not match
    };
    // Steps build on one another, and a reset is expected only where the shown rows or the placard
    // change. "e" occurs in the three file names, and docs stays for the sake of notes.md, so the
    // rows are those from before and no reset is due. "E" finds the same, as case does not matter.
    // "not" drops readme.md and "note" changes nothing more. "notes.t" leaves notes.txt alone, and
    // docs goes because its child no longer matches.
    const std::vector<Step> steps{
        {"e", false, {"docs", "notes.md", "readme.md", "notes.txt"}, false},
        {"E", false, {"docs", "notes.md", "readme.md", "notes.txt"}, false},
        {"not", true, {"docs", "notes.md", "notes.txt"}, false},
        {"note", false, {"docs", "notes.md", "notes.txt"}, false},
        {"notes.t", true, {"notes.txt"}, true},
        {"zzz", true, {}, false},
        {"zzzz", true, {}, false}, // the placard names the new text
        {"", true, {"docs", "notes.md", "readme.md", "notes.txt"}, true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.text.toStdString());
        const qsizetype before = resets.size();
        f.model.transient().setFilterText(step.text);
        drainMainLoop();
        // Asks only whether there was a reset, not how many.
        EXPECT_EQ(resets.size() > before, step.resets);
        QStringList shown;
        for (int row = 0; row < items->rowCount(); ++row)
            shown.append(items->entryAt(row)->name());
        EXPECT_EQ(shown, step.shown);
        if (!shown.isEmpty()) {
            // Row 0 is docs in most steps: on show, but not itself a match until the text is empty
            // and no filter applies.
            EXPECT_EQ(items->snapshot().isMatchingAt(0), step.firstMatches);
        }
        // When readme.md is filtered out indexOf gives -1, which is also the row of an invalid
        // index, so the one comparison covers both cases. In the last step the row is 2 again: the
        // selection was kept while its row was hidden.
        const int selected = int(shown.indexOf("readme.md"));
        EXPECT_EQ(f.view.list()->currentIndex().row(), selected);
        if (selected >= 0) {
            EXPECT_TRUE(f.view.list()->visualRect(items->index(selected)).isValid());
        }
    }
}

TEST(SidebarListWidget, ANameFilterThatHidesEveryRowSaysSo)
{
    // Only rows are filtered: a file inside a collapsed folder is not one,
    // so a name that only it has empties the list, and the placard says why.
    for (const SidebarLayoutMode layout : {tree, drill}) {
        SCOPED_TRACE(int(layout));
        SidebarDisplaySettings settings;
        settings.layoutMode = layout;
        ListFixture f(settings);
        const QString p = f.tree_.path("p");
        // In the tree a folder that can be opened has a disclosure state, in the list it has none.
        // Both layouts are tried because the filter must behave alike in them.
        f.list({folderRow(p + "/docs", 0,
                          layout == tree ? std::optional(SidebarDisclosureState::collapsed()) : std::nullopt),
                fileRow(p + "/readme.md")});
        f.view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.view));
        const auto *placard = f.view.list()->findChild<SidebarEmptyState *>();
        ASSERT_TRUE(placard);
        EXPECT_FALSE(placard->isVisible());

        f.view.header()->toggleFilter();
        drainMainLoop();
        // Typed into the field itself, so the way from the header through the model to the list is
        // covered, and not just the model.
        QTest::keyClicks(f.view.header()->filterField(), "inner");
        drainMainLoop();
        EXPECT_EQ(f.view.list()->itemModel()->rowCount(), 0);
        EXPECT_EQ(placard->shownReason(), SidebarEmptyState::Reason::nameFilter);
        EXPECT_TRUE(placard->isVisible());
        EXPECT_EQ(placard->geometry(), f.view.list()->viewport()->rect()) << "over the whole list";

        f.view.header()->toggleFilter(); // hidden and cleared
        drainMainLoop();
        // Hiding the field clears its text, so both rows are back without any new listing.
        EXPECT_EQ(f.view.list()->itemModel()->rowCount(), 2);
        EXPECT_FALSE(placard->isVisible());
    }
}

// Taking the focus with no row chosen (a tab whose file is not listed, a
// blank tab's sidebar) must not choose, and so open, the first row.
TEST(SidebarListWidget, TakingTheFocusOpensNothing)
{
    ListFixture f;
    const QString p = f.tree_.path("p");
    f.list({fileRow(p + "/x.md"), fileRow(p + "/y.md")});
    f.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.view));
    SidebarListWidget &list = *f.view.list();
    // A widget has the focus only while its window is active, so the window is activated first.
    f.view.activateWindow();
    // On a focus change like this one, Qt's item views make the first row current when none is. In
    // this list a current row gets selected and its file opened, so that default has to be held
    // back.
    list.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.hasFocus(); }, 2000));
    drainMainLoop();
    EXPECT_TRUE(f.delegate.take().isEmpty());
    EXPECT_FALSE(f.model.selection());
    EXPECT_FALSE(list.currentIndex().isValid());

    // The first arrow key then chooses the first row.
    EXPECT_TRUE(list.handleKey(Qt::Key_Down, {}));
    EXPECT_EQ(f.delegate.take(), QStringList({"file " + p + "/x.md"}));

    // A chosen row stays chosen across a focus change and reports nothing new.
    list.clearFocus();
    // This time there is a current row. It must neither be lost nor be reported a second time,
    // which would open its file again.
    list.setFocus(Qt::TabFocusReason);
    drainMainLoop();
    EXPECT_TRUE(f.delegate.take().isEmpty());
    EXPECT_EQ(f.model.selection(), p + "/x.md");
}

TEST(SidebarContextMenu, ItemsForFilesAndFolders)
{
    SampleTree t;
    RecordingHost delegate;
    FileListModel model(t.path("p"), {}, std::nullopt, SidebarDisplaySettings{});
    // Builds the menu without a parent, so the unique_ptr owns it. The drain comes before the look
    // at copyRemoteLink, so that posted work has had its chance to enable the item.
    const auto titles = [&](const FileListEntry &entry) {
        std::unique_ptr<QMenu> menu(
            SidebarContextMenu::build(entry, &model, WeakInterface<FileListViewHost>(&delegate), nullptr));
        QStringList out;
        for (QAction *action : menu->actions())
            out << action->text();
        drainMainLoop();
        const QAction *remote = menu->findChild<QAction *>("copyRemoteLink");
        EXPECT_FALSE(remote && remote->isEnabled()) << "no repository here";
        return out;
    };
    const QStringList file = titles(fileRow(t.path("p/x.md")));
    EXPECT_EQ(file,
              QStringList({localized("sidebar.context.copy"), localized("sidebar.context.openInNewTab"),
                           localized("sidebar.context.openInNewWindow"), localized("sidebar.context.openInSlideMode"),
                           localized("sidebar.context.copyPath"), localized("sidebar.context.copyRemoteLink"),
                           localized("sidebar.context.revealInFinder")}));
    const QStringList folder = titles(folderRow(t.path("p/a")));
    // Slide mode is for files. A folder has the other six of the seven items.
    EXPECT_FALSE(folder.contains(localized("sidebar.context.openInSlideMode")));
    EXPECT_EQ(folder.size(), 6);

    std::unique_ptr<QMenu> menu(SidebarContextMenu::build(fileRow(t.path("p/x.md")), &model,
                                                          WeakInterface<FileListViewHost>(&delegate), nullptr));
    // Items are addressed by their position in the list above: 3 is slide mode, 4 copies the path
    // and 0 copies the file.
    menu->actions()[3]->trigger();
    EXPECT_EQ(delegate.take(), QStringList({"open " + t.path("p/x.md") + " 3"}));
    menu->actions()[4]->trigger();
    // The copied path is relative to the folder the sidebar lists, so a file directly in p gives
    // just its name.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "x.md");
    menu->actions()[0]->trigger();
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    // Copying the file puts two forms on the clipboard: a file URL, which a file manager can
    // paste, and the full path as text for an editor.
    EXPECT_EQ(data->urls(), QList<QUrl>({QUrl::fromLocalFile(t.path("p/x.md"))}));
    EXPECT_EQ(data->text(), t.path("p/x.md"));
}

TEST(SidebarHeaderView, FilterToggleAndEscape)
{
    SampleTree t;
    RecordingHost delegate;
    FileListModel model(t.path("p"), {}, std::nullopt, SidebarDisplaySettings{});
    SidebarHeaderView header(&model, WeakInterface<FileListViewHost>(&delegate), t.path(""));
    header.toggleFilter();
    EXPECT_TRUE(model.transient().isFilterActive());
    model.transient().setFilterText("md");
    header.toggleFilter();
    EXPECT_FALSE(model.transient().isFilterActive());
    EXPECT_TRUE(model.transient().filterText().isEmpty()) << "hiding never leaves a filter on";
    header.toggleFilter();
    model.transient().setFilterText("md");
    // Escape in the field has to do the same as the toggle: close the filter and clear its text. A
    // filter left on without its field would hide rows with nothing to show why.
    QTest::keyClick(header.filterField(), Qt::Key_Escape);
    EXPECT_FALSE(model.transient().isFilterActive());
    EXPECT_TRUE(model.transient().filterText().isEmpty());
}

TEST(SidebarHeaderView, FilterKeystrokesLeaveThePathMenuAlone)
{
    // Each keystroke made the folder's path menu again, its icons read anew.
    SampleTree t;
    RecordingHost delegate;
    FileListModel model(t.path("p"), {}, std::nullopt, SidebarDisplaySettings{});
    SidebarHeaderView header(&model, WeakInterface<FileListViewHost>(&delegate), t.path(""));
    auto *button = header.findChild<SidebarPathButton *>();
    ASSERT_TRUE(button);
    // A QPointer turns null when its menu is deleted. A plain pointer could compare equal to a new
    // menu that happened to be created at the same place in memory.
    const QPointer<QMenu> menu = button->menu();
    ASSERT_TRUE(menu) << "p has its home above it";
    header.toggleFilter();
    // The last text is empty, so the field has to follow the model back to empty as well.
    for (const char *typed : {"m", "md", ""})
        model.transient().setFilterText(QString::fromLatin1(typed));
    EXPECT_EQ(button->menu(), menu.data());
    EXPECT_EQ(header.filterField()->text(), QString()) << "the field still follows the model";
    // Closing the filter changes the header's layout but not the folder, so the menu still has to
    // be the same one.
    header.toggleFilter();
    EXPECT_EQ(button->menu(), menu.data());
}

// A repository whose objects cannot be read says so once, under the chip,
// for as long as the sidebar shows it.
TEST(SidebarHeaderView, ARepositoryReadInPartHasItsNote)
{
    SampleTree t;
    RecordingHost delegate;
    FileListModel model(t.path("p"), {}, std::nullopt, SidebarDisplaySettings{});
    SidebarHeaderView header(&model, WeakInterface<FileListViewHost>(&delegate), t.path(""));
    const QString text = localized("sidebar.baseDirectory.workingTreeOnly");
    // Counts the labels that are not explicitly hidden. isVisible() would not do here, as it is
    // false for each child of a header that is never shown.
    const auto notes = [&] {
        int shown = 0;
        for (const QLabel *label : header.findChildren<QLabel *>())
            shown += !label->isHidden() && label->text() == text;
        return shown;
    };
    EXPECT_EQ(notes(), 0);
    // The third field marks a repository of which only the working tree can be read. It is false
    // when left out, so the descriptor below, for the same folder, has to take the note away.
    model.setBaseDirectory(BaseDirectoryDescriptor{BaseDirectoryDescriptor::Kind::repository, t.path("p"), true});
    EXPECT_EQ(notes(), 1);
    model.setBaseDirectory(BaseDirectoryDescriptor{BaseDirectoryDescriptor::Kind::repository, t.path("p")});
    EXPECT_EQ(notes(), 0);
}

// The sort orders in the header's menu are one choice: radio items of one
// exclusive group; showing hidden files stays a check box of its own.
TEST(SidebarHeaderView, SortOrdersAreRadioItems)
{
    SampleTree t;
    RecordingHost delegate;
    FileListModel model(t.path("p"), {}, std::nullopt, SidebarDisplaySettings{});
    SidebarHeaderView header(&model, WeakInterface<FileListViewHost>(&delegate), t.path(""));
    QMenu *menu = nullptr;
    // Leaves out the comparison button's menu. Where several other buttons have one, the last
    // found is kept; the check for three items below confirms that it is the right one.
    for (QToolButton *button : header.findChildren<QToolButton *>())
        if (button->menu() && button->accessibleName() != localized("menu.view.comparisonTarget"))
            menu = button->menu();
    ASSERT_TRUE(menu);
    QList<QAction *> items;
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            items.append(action);
    ASSERT_EQ(items.size(), 3);
    // Both orders have to share one exclusive group, so that checking one clears the other.
    for (int i : {0, 1}) {
        ASSERT_TRUE(items[i]->actionGroup()) << i;
        EXPECT_EQ(items[i]->actionGroup(), items[0]->actionGroup());
        EXPECT_TRUE(items[i]->actionGroup()->isExclusive());
    }
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_FALSE(items[2]->actionGroup()) << "hidden files is a switch of its own";
    EXPECT_EQ(items[2]->text(), localized("menu.view.showHiddenFiles"));
    // Choosing an order changes nothing in the menu's own model; it goes to the host as a display
    // change, like the other display requests.
    items[1]->trigger();
    EXPECT_EQ(delegate.take(), QStringList({QString("display %1").arg(int(SidebarDisplayChange::Kind::setSortOrder))}));
}

// The folder's name in the header never runs past its button: too little
// room shortens it in the middle, keeping both ends, and the tool tip then
// carries the full path.
TEST(SidebarPathButton, ShortensTheNameInTheMiddleToItsWidth)
{
    const QString name = "an-unusually-long-folder-name-for-the-header";
    const QString path = "/home/ann/projects/" + name;
    for (const bool withMenu : {false, true}) {
        SidebarPathButton button;
        QMenu menu;
        menu.addAction("projects");
        if (withMenu)
            button.setMenu(&menu);
        button.setFolder(path, name);
        // The width at which the whole name fits. It is asked for after the menu is set, since a
        // button with a menu may need more room.
        const int full = button.sizeHint().width();
        // Two widths that fit the whole name and four that do not, down to the smallest the button
        // accepts.
        for (const int width : {full + 40, full, full - 10, 120, 70, button.minimumSizeHint().width()}) {
            SCOPED_TRACE(QString("menu %1, width %2").arg(withMenu).arg(width).toStdString());
            button.resize(width, button.sizeHint().height());
            const QString shown = button.shownName();
            const QStringList tip = button.toolTipText().split('\n', Qt::SkipEmptyParts);
            // The hint about the menu depends on there being one and not on the width. The full
            // path, below, is the other way round.
            EXPECT_EQ(tip.contains(localized("sidebar.path.menu.help")), withMenu);
            if (width >= full) {
                EXPECT_EQ(shown, name);
                EXPECT_FALSE(tip.contains(path));
                continue;
            }
            EXPECT_LT(shown.size(), name.size());
            EXPECT_TRUE(shown.contains(QChar(0x2026)));
            // What stands before the ellipsis has to be the beginning of the name and what follows
            // it the end. With "an-un…header", for example, "an-un" and "header" are checked
            // separately.
            EXPECT_TRUE(name.startsWith(shown.left(shown.indexOf(QChar(0x2026)))));
            EXPECT_TRUE(name.endsWith(shown.mid(shown.indexOf(QChar(0x2026)) + 1)));
            // At least one character is left at each end, even at the minimum width.
            EXPECT_TRUE(shown.startsWith(name.left(1)) && shown.endsWith(name.right(1)));
            EXPECT_TRUE(tip.contains(path));
        }
    }
}

TEST(FolderListingView, DerivedValuesAndTaggedListings)
{
    SampleTree t;
    const QString p = t.path("p");
    FolderListingView view;
    using Inputs = FolderListingView::Inputs;
    // Waiting for the sidebar: nothing at all.
    view.setInputs(Inputs{p, SortOrder::foldersFirst, false, {}, FolderListingSource::shared(std::nullopt), {}, 0});
    // No value means that nothing is known yet, which differs from an empty list: the header then
    // shows no count, not a count of zero.
    EXPECT_FALSE(view.displayedEntries());
    EXPECT_FALSE(view.itemCountHeader());

    // Shared rows are shown as they are; the open file is appended and then filtered.
    const SharedFolderListing shared{{folderRow(p + "/a"), fileRow(p + "/x.md")}, false};
    view.setInputs(Inputs{p, SortOrder::foldersFirst, false, {}, FolderListingSource::shared(shared), p + "/.env", 0});
    // .env is hidden and hidden files are off, yet it is listed because it is the open file. It
    // counts towards the 3 in the header as well.
    EXPECT_EQ(names(*view.displayedEntries()), QStringList({"a", "x.md", ".env"}));
    EXPECT_EQ(*view.itemCountHeader(), localized("folderListing.itemCount %lld").arg(3));
    view.setInputs(
        Inputs{p, SortOrder::foldersFirst, false, {"md", {}, {}}, FolderListingSource::shared(shared), p + "/.env", 0});
    // The filter "md" drops folder a, and .env too: being open gets a file into the list but not
    // past the filter.
    EXPECT_EQ(names(*view.displayedEntries()), QStringList({"x.md"}));

    // An own listing is tagged with its folder: another folder shows nothing
    // until its own listing arrives.
    view.setInputs(Inputs{p, SortOrder::foldersFirst, false, {}, FolderListingSource::ownListing(), {}, 0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.displayedEntries().has_value(); }, 5000));
    // Folders come first, and a link to a folder is sorted with them, while the link without a
    // target is sorted with the files. Both .cache and .env are left out as hidden.
    EXPECT_EQ(names(*view.displayedEntries()), QStringList({"a", "c", "link-to-a", "dangling", "x.md", "y.md"}));
    view.setInputs(Inputs{t.path("q"), SortOrder::foldersFirst, false, {}, FolderListingSource::ownListing(), {}, 0});
    // q's own listing may already be back, but p's rows never appear under q.
    if (const auto shown = view.displayedEntries()) {
        EXPECT_EQ(names(*shown), QStringList({"q1.md"}));
    }
    // A superseded run stores nothing: only the last folder's rows arrive.
    view.setInputs(Inputs{p, SortOrder::foldersFirst, false, {}, FolderListingSource::ownListing(), {}, 0});
    // Two requests with no turn of the main loop between them, so the listing of p is out of date
    // before its result can be taken over.
    view.setInputs(Inputs{t.path("q"), SortOrder::foldersFirst, false, {}, FolderListingSource::ownListing(), {}, 0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.displayedEntries().has_value(); }, 5000));
    // Gives a late result for p the chance to arrive; if it were stored, q's row would be
    // replaced.
    drainMainLoop();
    EXPECT_EQ(names(*view.displayedEntries()), QStringList({"q1.md"}));

    // A folder that cannot be read: the failure header.
    view.setInputs(
        Inputs{t.path("nowhere"), SortOrder::foldersFirst, false, {}, FolderListingSource::ownListing(), {}, 0});
    // A failed listing also ends the wait: it gives a value, and the header is what tells it from
    // an empty folder.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.displayedEntries().has_value(); }, 5000));
    EXPECT_EQ(*view.itemCountHeader(), localized("folder.enumerationFailed"));

    // Details arrive for every row; window activations are coalesced.
    view.setInputs(Inputs{p, SortOrder::foldersFirst, false, {}, FolderListingSource::ownListing(), {}, 0});
    // Rows come first and their details later, so waiting for the six rows alone would not be
    // enough.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return view.displayedEntries() && view.displayedEntries()->size() == 6 &&
                   view.metadata().contains(p + "/x.md");
        },
        5000));
    QStringList opened;
    // Files are recorded by their path alone and folders with a prefix, which shows which of the
    // two signals was sent.
    QObject::connect(&view, &FolderListingView::fileOpenRequested, [&](const QString &path) { opened << path; });
    QObject::connect(&view, &FolderListingView::folderOpenRequested,
                     [&](const QString &path) { opened << "folder " + path; });
    // The signal is emitted directly. Rows 0 and 4 are a and x.md in the order checked above, so a
    // change in sorting breaks this too.
    emit view.table()->doubleClicked(view.table()->model()->index(0, 0));
    emit view.table()->doubleClicked(view.table()->model()->index(4, 0));
    EXPECT_EQ(opened, QStringList({"folder " + p + "/a", p + "/x.md"}));
}

// The listing taking the keyboard focus chooses no row: nothing is current
// or selected until the user moves, and the first Down lands on the first row.
TEST(FolderListingView, TakingTheFocusChoosesNoRow)
{
    SampleTree t;
    const QString p = t.path("p");
    FolderListingView view;
    const SharedFolderListing shared{{folderRow(p + "/a"), fileRow(p + "/x.md"), fileRow(p + "/y.md")}, false};
    view.setInputs({p, SortOrder::foldersFirst, false, {}, FolderListingSource::shared(shared), {}, 0});
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTreeView *table = view.table();
    view.activateWindow();
    table->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->hasFocus(); }, 2000));
    EXPECT_FALSE(table->currentIndex().isValid());
    EXPECT_FALSE(table->selectionModel()->hasSelection());
    // Without a current row Down goes to row 0. Had the focus made the first row current without
    // showing it, this key would land on row 1.
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(table->currentIndex().row(), 0);
    EXPECT_TRUE(table->selectionModel()->isRowSelected(0, {}));

    // A row the user chose stays current when the focus leaves and returns.
    QTest::keyClick(table, Qt::Key_Down);
    table->clearFocus();
    table->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(table->currentIndex().row(), 1);
}

TEST(FolderListingView, SharesTheSidebarsFilteredTopLevelRows)
{
    SampleTree t;
    const QString p = t.path("p");
    SidebarDisplaySettings settings;
    settings.layoutMode = tree;
    FileListModel model(p, {}, std::nullopt, settings);
    model.setEntries(
        {folderRow(p + "/a", 0, SidebarDisclosureState::expanded()), fileRow(p + "/a/a1.md", 1), fileRow(p + "/x.md")},
        p, false);
    FolderListingView view;
    view.bindSidebar(&model, p);
    // a1.md is at depth 1, so it belongs to the sidebar's tree and not to this folder's listing.
    EXPECT_EQ(names(*view.displayedEntries()), QStringList({"a", "x.md"}));
    // The filter text is set in the sidebar's model and the listing follows within the call, with
    // no turn of the main loop.
    model.transient().setFilterText("x");
    EXPECT_EQ(names(*view.displayedEntries()), QStringList({"x.md"}));

    // The listing opens a folder and never expands one: whatever the
    // sidebar's tree shows of a folder, the listing draws no disclosure.
    model.transient().setFilterText("");
    // Tries folders in four states: expanded, collapsed, loading and expanded but empty. None of
    // them may leave a mark in the listing.
    model.setEntries({folderRow(p + "/a", 0, SidebarDisclosureState::expanded()), fileRow(p + "/a/a1.md", 1),
                      folderRow(p + "/b", 0, SidebarDisclosureState::collapsed()),
                      folderRow(p + "/c", 0, SidebarDisclosureState::loadingChildren()),
                      folderRow(p + "/d", 0, SidebarDisclosureState::expandedEmpty(false)), fileRow(p + "/x.md")},
                     p, false);
    // A missing listing becomes an empty list here, so the next line fails with a message and no
    // empty optional is read.
    const std::vector<FileListEntry> shown = view.displayedEntries().value_or(std::vector<FileListEntry>{});
    ASSERT_EQ(names(shown), QStringList({"a", "b", "c", "d", "x.md"}));
    for (const FileListEntry &row : shown)
        EXPECT_FALSE(row.disclosure) << row.name().toStdString();
}
