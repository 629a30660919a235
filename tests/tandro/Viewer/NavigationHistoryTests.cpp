/*
 * Checks the back and forward history and the input that steps through it. The history tests push
 * entries, move by offsets and rename files, then compare the list and the current index. The
 * button, swipe and key tests feed synthetic input and collect what the signals report: negative
 * offsets go back, positive ones forward. The monitors are tried on two pages within one top-level
 * window, because they must act for their own page alone. They react between start and stop.
 */
#include "tandro/Viewer/NavigationHistory.h"
#include "tandro/ViewerViews/HistoryButtonView.h"
#include "tandro/ViewerViews/SlideKeyMonitor.h"
#include "tandro/ViewerViews/SwipeHistoryMonitor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

using namespace tandro;

namespace {

HistoryEntry fileEntry(const QString &directory, const QString &file)
{
    return HistoryEntry{directory, file, HistoryPresentation::file(file)};
}

HistoryEntry folderEntry(const QString &directory)
{
    return HistoryEntry{directory, std::nullopt, HistoryPresentation::folder()};
}

// An entry without a file is listed by its directory, so one list of strings can describe both
// kinds.
QStringList files(const QList<HistoryEntry> &entries)
{
    QStringList names;
    for (const HistoryEntry &entry : entries)
        names << entry.file.value_or(entry.directory);
    return names;
}

} // namespace

// An empty history has index -1, and even a move by 0 finds no entry there.
TEST(NavigationHistory, PushMoveAndTheTwoLists)
{
    NavigationHistory history;
    EXPECT_EQ(history.currentIndex(), -1);
    EXPECT_EQ(history.move(0), std::nullopt);
    const HistoryEntry a = fileEntry("/d", "/d/a"), b = fileEntry("/d", "/d/b"), c = fileEntry("/d", "/d/c");
    history.push(a);
    history.push(b);
    history.push(c);
    // The back list runs from the nearest entry to the oldest, so the position in it gives the
    // size of the step.
    EXPECT_EQ(files(history.backEntries()), QStringList({"/d/b", "/d/a"}));
    EXPECT_TRUE(history.forwardEntries().isEmpty());

    // Back two steps: forward lists the rest, nearest first.
    ASSERT_EQ(history.move(-2), a);
    EXPECT_TRUE(history.backEntries().isEmpty());
    EXPECT_EQ(files(history.forwardEntries()), QStringList({"/d/b", "/d/c"}));

    // A move that leaves the list answers none and stays put.
    EXPECT_EQ(history.move(-1), std::nullopt);
    EXPECT_EQ(history.move(3), std::nullopt);
    EXPECT_EQ(history.currentIndex(), 0);

    // Pushing the current place again keeps the forward entries.
    history.push(fileEntry("/d/", "/d/./a"));
    // The paths "/d/" and "/d/./a" name the same place as the current entry, so the push adds
    // nothing and must not cut off b and c.
    EXPECT_EQ(history.entries().size(), 3);
    EXPECT_EQ(history.currentIndex(), 0);

    // Pushing somewhere new drops them.
    history.push(folderEntry("/e"));
    // The push happened at index 0, so b and c, which lay ahead, are replaced by the new folder.
    EXPECT_EQ(files(history.entries()), QStringList({"/d/a", "/e"}));
    EXPECT_EQ(history.currentIndex(), 1);
}

TEST(NavigationHistory, PresentationsAndEntriesCompareByResolvedPath)
{
    QTemporaryDir dir;
    // The temporary directory may itself lie behind a link. With the canonical root, the links
    // made below are the ones that matter.
    const QString root = QDir(dir.path()).canonicalPath();
    QDir().mkpath(root + "/real");
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement. The file must exist for the link to resolve.
    QFile(root + "/real/a.md").open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(root + "/real/a.md", root + "/link.md"));
    ASSERT_TRUE(QFile::link(root + "/real", root + "/folderlink"));

    EXPECT_TRUE(HistoryPresentation::file(root + "/link.md")
                    .isSamePresentation(HistoryPresentation::file(root + "/real/a.md")));
    EXPECT_TRUE(HistoryPresentation::folder().isSamePresentation(HistoryPresentation::folder()));
    EXPECT_TRUE(HistoryPresentation::folder(root + "/folderlink")
                    .isSamePresentation(HistoryPresentation::folder(root + "/real")));
    // A folder presentation without a path stays distinct from one that names a folder.
    EXPECT_FALSE(HistoryPresentation::folder().isSamePresentation(HistoryPresentation::folder(root + "/real")));
    // The path is the same in both, so the kind of presentation must count too.
    EXPECT_FALSE(
        HistoryPresentation::file(root + "/real").isSamePresentation(HistoryPresentation::folder(root + "/real")));

    EXPECT_EQ(fileEntry(root + "/folderlink", root + "/link.md"), fileEntry(root + "/real", root + "/real/a.md"));
    EXPECT_FALSE(fileEntry(root + "/real", root + "/real/a.md") == folderEntry(root + "/real"));
    // Directory and presentation agree here; the file alone makes the entries differ.
    EXPECT_FALSE((HistoryEntry{root, std::nullopt, HistoryPresentation::folder()}) ==
                 (HistoryEntry{root, root + "/real/a.md", HistoryPresentation::folder()}));

    // Remapping follows the resolved path and leaves other places alone.
    const QString key = root + "/real/a.md";
    // The entry holds the link while the key holds the real file, so comparing plain strings would
    // miss this rename.
    EXPECT_EQ(HistoryPresentation::file(root + "/link.md").remapping(key, "/new.md"),
              HistoryPresentation::file("/new.md"));
    EXPECT_EQ(HistoryPresentation::file("/other.md").remapping(key, "/new.md"), HistoryPresentation::file("/other.md"));
    EXPECT_EQ(HistoryPresentation::folder().remapping(key, "/new.md"), HistoryPresentation::folder());
}

// Entries that become equal neighbours are merged, and the current index moves with its entry.
// With a, b, a at index 1, renaming a to b gives b, b, b, which shrinks to one entry at index 0.
// Renaming a to c leaves c, b, c, where the equal entries are not neighbours and all three stay.
TEST(NavigationHistory, RenameRewritesEntriesAndMergesNeighbours)
{
    struct Case {
        const char *name;
        QList<HistoryEntry> entries;
        int current;
        QString from, to;
        QStringList expectedFiles;
        int expectedCurrent;
    };
    const HistoryEntry a = fileEntry("/x/dir", "/x/dir/a"), b = fileEntry("/x/dir", "/x/dir/b");
    const Case cases[] = {
        {"rename a to c", {a, b, a}, 1, "/x/dir/a", "/x/dir/c", {"/x/dir/c", "/x/dir/b", "/x/dir/c"}, 1},
        {"rename a onto b collapses all three", {a, b, a}, 1, "/x/dir/a", "/x/dir/b", {"/x/dir/b"}, 0},
        {"unrelated rename keeps the list",
         {a, b, a},
         2,
         "/x/dir/z",
         "/x/dir/y",
         {"/x/dir/a", "/x/dir/b", "/x/dir/a"},
         2},
        {"empty history", {}, -1, "/x/dir/a", "/x/dir/c", {}, -1},
    };
    for (const Case &c : cases) {
        NavigationHistory history;
        for (const HistoryEntry &entry : c.entries)
            history.push(entry);
        // Pushing leaves the last entry current, so the test walks back to the wanted index. With
        // an empty history both sides are -1 and no move is made.
        while (history.currentIndex() > c.current)
            history.move(-1);
        history.renameOccurred(c.from, c.to);
        EXPECT_EQ(files(history.entries()), c.expectedFiles) << c.name;
        EXPECT_EQ(history.currentIndex(), c.expectedCurrent) << c.name;
    }
}

// In the first entry the directory is the file's own folder, so it moves to "/x/new" along with
// the file. In the second the directory is another folder, so just the file path is rewritten.
TEST(NavigationHistory, RenameMovesTheFolderAndTheShownFile)
{
    NavigationHistory history;
    history.push(HistoryEntry{"/x/old", "/x/old/a.md", HistoryPresentation::file("/x/old/a.md")});
    history.push(HistoryEntry{"/x/other", "/x/old/a.md", HistoryPresentation::folder("/x/other")});
    history.renameOccurred("/x/old/a.md", "/x/new/b.md");
    ASSERT_EQ(history.entries().size(), 2);
    EXPECT_EQ(history.entries()[0].directory, "/x/new");
    EXPECT_EQ(history.entries()[0].file, "/x/new/b.md");
    EXPECT_EQ(history.entries()[0].presentation, HistoryPresentation::file("/x/new/b.md"));
    // The sidebar showed another folder: it stays, and so does the listing.
    EXPECT_EQ(history.entries()[1].directory, "/x/other");
    EXPECT_EQ(history.entries()[1].file, "/x/new/b.md");
    EXPECT_EQ(history.entries()[1].presentation, HistoryPresentation::folder("/x/other"));
    EXPECT_EQ(history.currentIndex(), 1);
}

TEST(HistoryButtonView, MenuListsEntriesWithOffsetsInItsDirection)
{
    HistoryButtonView button;
    // Without entries there is no menu at all, so callers must expect null.
    EXPECT_EQ(button.makeMenu(), nullptr);
    button.setEntries({fileEntry("/p/docs", "/p/docs/a.md"), folderEntry("/p/src"),
                       HistoryEntry{"/p", std::nullopt, HistoryPresentation::folder("/p/lib")}});
    QList<int> taken;
    QObject::connect(&button, &HistoryButtonView::navigationRequested, [&](int offset) { taken << offset; });
    // The entries stay the same while the direction changes. An item's offset is its place,
    // counted from 1, times the direction: the third item gives -3 and then 3.
    for (int direction : {-1, 1}) {
        button.setPrimaryOffset(direction);
        std::unique_ptr<QMenu> menu = button.makeMenu();
        ASSERT_NE(menu, nullptr);
        const QList<QAction *> actions = menu->actions();
        ASSERT_EQ(actions.size(), 3);
        // A file is labelled with its name and its folder's name. A folder presentation that names
        // a path is labelled by that path, so the third item reads "lib" although its directory is
        // "/p".
        EXPECT_EQ(actions[0]->text(), QString::fromUtf8("a.md \u2014 docs"));
        EXPECT_EQ(actions[1]->text(), "src");
        EXPECT_EQ(actions[2]->text(), "lib");
        actions[2]->trigger();
    }
    EXPECT_EQ(taken, QList<int>({-3, 3}));
}

TEST(HistoryButtonView, ClickStepsAndLongPressOpensTheMenu)
{
    QWidget window;
    // The window is the parent and deletes the button, so the test does not.
    auto *button = new HistoryButtonView(&window);
    button->setGeometry(10, 10, 40, 30);
    button->setPrimaryOffset(1);
    button->setEntries({folderEntry("/p/src")});
    QList<int> taken;
    QObject::connect(button, &HistoryButtonView::navigationRequested, [&](int offset) { taken << offset; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QTest::mouseClick(button, Qt::LeftButton);
    // A click reports the primary offset itself, here 1.
    EXPECT_EQ(taken, QList<int>({1}));

    QTest::mousePress(button, Qt::LeftButton);
    // No release is sent after the press, so the button must open the menu on its own while it is
    // held; the wait allows two seconds for that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() != nullptr; }, 2000));
    QMenu *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().size(), 1);
    menu->close();
    EXPECT_EQ(taken, QList<int>({1})); // the long press did not step

    button->setEnabled(false);
    QTest::mouseClick(button, Qt::LeftButton);
    // A disabled button reports nothing, so the list still holds the one step from the first
    // click.
    EXPECT_EQ(taken, QList<int>({1}));
}

// The sums over the whole gesture decide, and they do so at its end. The horizontal sum must reach
// 40 and be larger than the vertical one. Updates of (50, -10) and (0, -39) give 50 against 49 and
// go back; (40, 40) is a tie and does nothing. Moves of 60 and -30 leave 30, which is too little.
TEST(SwipeAccumulator, NavigatesOnlyOnAWideEnoughHorizontalGesture)
{
    struct Case {
        const char *name;
        QList<QPointF> updates;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"39 points right", {{20, 0}, {19, 0}}, std::nullopt},
        {"40 points right goes back", {{20, 0}, {20, 0}}, -1},
        {"40 points left goes forward", {{-25, 0}, {-15, 0}}, 1},
        {"equal vertical motion wins", {{40, 40}}, std::nullopt},
        {"more horizontal than vertical", {{50, -10}, {0, -39}}, -1},
        {"back and forth cancels out", {{60, 0}, {-30, 0}}, std::nullopt},
    };
    for (const Case &c : cases) {
        SwipeAccumulator accumulator;
        EXPECT_EQ(accumulator.handle(Qt::ScrollBegin, 0, 0), std::nullopt);
        for (const QPointF &delta : c.updates)
            EXPECT_EQ(accumulator.handle(Qt::ScrollUpdate, delta.x(), delta.y()), std::nullopt);
        EXPECT_EQ(accumulator.handle(Qt::ScrollEnd, 0, 0), c.expected) << c.name;
        // The end clears the sum, so nothing carries over into a later gesture.
        EXPECT_EQ(accumulator.horizontal(), 0.0);
    }
    // Without phases (mouse wheels, momentum) nothing adds up or navigates.
    SwipeAccumulator wheel;
    EXPECT_EQ(wheel.handle(Qt::NoScrollPhase, 500, 0), std::nullopt);
    EXPECT_EQ(wheel.handle(Qt::ScrollMomentum, 500, 0), std::nullopt);
    EXPECT_EQ(wheel.horizontal(), 0.0);
    // A new gesture starts from zero.
    SwipeAccumulator restarted;
    restarted.handle(Qt::ScrollUpdate, 30, 0);
    restarted.handle(Qt::ScrollBegin, 0, 0);
    restarted.handle(Qt::ScrollUpdate, 30, 0);
    // Without the reset at the begin the two updates would add up to 60 and go back; with it 30
    // remains, below the limit.
    EXPECT_EQ(restarted.handle(Qt::ScrollEnd, 0, 0), std::nullopt);
}

namespace {

// Two "windows" (tab pages) side by side in one top-level window.
struct TwoPages {
    // The layout hands both pages to the top-level window, and the controls are children of their
    // pages, so the raw pointers need no delete and are valid as long as this object. The field is
    // moved down so that it does not start on top of the button.
    TwoPages()
    {
        auto *layout = new QVBoxLayout(&topLevel);
        first = new QWidget;
        second = new QWidget;
        first->setMinimumSize(200, 100);
        second->setMinimumSize(200, 100);
        firstButton = new QPushButton("first", first);
        secondButton = new QPushButton("second", second);
        field = new QLineEdit(first);
        field->move(0, 40);
        layout->addWidget(first);
        layout->addWidget(second);
        topLevel.show();
        topLevel.activateWindow();
        // EXPECT is used because an ASSERT returns from its function, which a constructor does not
        // allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&topLevel));
    }

    // The event goes to the native window rather than to the page, so Qt routes it by position as
    // it does real input. The point (50, 50) is inside either page, whose minimum size is 200 by
    // 100. The window must have been shown, or there is no window handle.
    void sendWheel(QWidget *page, Qt::ScrollPhase phase, QPoint pixelDelta)
    {
        const QPointF local = page->mapTo(&topLevel, QPoint(50, 50));
        QWheelEvent event(local, topLevel.mapToGlobal(local), pixelDelta, pixelDelta * 2, Qt::NoButton, Qt::NoModifier,
                          phase, false);
        QApplication::sendEvent(topLevel.windowHandle(), &event);
    }

    QWidget topLevel;
    QWidget *first;
    QWidget *second;
    QPushButton *firstButton;
    QPushButton *secondButton;
    QLineEdit *field;
};

} // namespace

// Pointer input belongs to the page under it, key input to the page that holds the focus. One
// monitor watches the first page, and the same input on the second must add no offset.
TEST(SwipeHistoryMonitor, StepsOnSwipesBackButtonsAndAltArrowsInItsOwnWindow)
{
    TwoPages pages;
    QList<int> offsets;
    SwipeHistoryMonitor monitor(pages.first);
    QObject::connect(&monitor, &SwipeHistoryMonitor::navigationRequested, [&](int offset) { offsets << offset; });
    monitor.start();

    pages.sendWheel(pages.first, Qt::ScrollBegin, {});
    pages.sendWheel(pages.first, Qt::ScrollUpdate, {45, 3});
    pages.sendWheel(pages.first, Qt::ScrollEnd, {});
    // The same gesture over the other page is not this window's.
    pages.sendWheel(pages.second, Qt::ScrollBegin, {});
    pages.sendWheel(pages.second, Qt::ScrollUpdate, {-45, 0});
    pages.sendWheel(pages.second, Qt::ScrollEnd, {});
    // A sum of 45 to the right gives -1. The swipe over the second page would have added a 1.
    EXPECT_EQ(offsets, QList<int>({-1}));

    QTest::mouseClick(pages.topLevel.windowHandle(), Qt::ForwardButton, Qt::NoModifier,
                      pages.first->mapTo(&pages.topLevel, QPoint(150, 80)));
    QTest::mouseClick(pages.topLevel.windowHandle(), Qt::BackButton, Qt::NoModifier,
                      pages.second->mapTo(&pages.topLevel, QPoint(150, 80)));
    // The forward button over the first page adds 1; the back button over the second page adds
    // nothing.
    EXPECT_EQ(offsets, QList<int>({-1, 1}));

    // A key press has no position, so the focus decides which page it is for.
    pages.firstButton->setFocus();
    QTest::keyClick(pages.topLevel.windowHandle(), Qt::Key_Left, Qt::AltModifier);
    QTest::keyClick(pages.topLevel.windowHandle(), Qt::Key_Right, Qt::AltModifier);
    QTest::keyClick(pages.topLevel.windowHandle(), Qt::Key_Right); // no Alt: not a step
    pages.secondButton->setFocus();
    QTest::keyClick(pages.topLevel.windowHandle(), Qt::Key_Left, Qt::AltModifier);
    // Alt+Left and Alt+Right add -1 and 1. The plain arrow and the Alt+Left on the second page
    // leave no trace.
    EXPECT_EQ(offsets, QList<int>({-1, 1, -1, 1}));

    monitor.stop();
    // The focus returns to the watched page, so it is the stop, and not the focus, that keeps the
    // count at 4.
    pages.firstButton->setFocus();
    QTest::keyClick(pages.topLevel.windowHandle(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(offsets.size(), 4);
}

// Shift turns the space from next to previous. The keypad flag makes no difference to Down, while
// Control, Alt or Meta make a key ignored, which leaves such combinations to other shortcuts.
// While text is edited even a plain space is ignored.
TEST(SlideKeys, ActionTable)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool editing;
        SlideKeyAction expected;
    };
    const Case cases[] = {
        {Qt::Key_Space, Qt::NoModifier, false, SlideKeyAction::next},
        {Qt::Key_Space, Qt::ShiftModifier, false, SlideKeyAction::previous},
        {Qt::Key_Backspace, Qt::NoModifier, false, SlideKeyAction::previous},
        {Qt::Key_Up, Qt::NoModifier, false, SlideKeyAction::previous},
        {Qt::Key_Down, Qt::NoModifier, false, SlideKeyAction::next},
        {Qt::Key_Down, Qt::KeypadModifier, false, SlideKeyAction::next},
        {Qt::Key_Left, Qt::NoModifier, false, SlideKeyAction::ignored},
        {Qt::Key_A, Qt::NoModifier, false, SlideKeyAction::ignored},
        {Qt::Key_Space, Qt::ControlModifier, false, SlideKeyAction::ignored},
        {Qt::Key_Down, Qt::AltModifier, false, SlideKeyAction::ignored},
        {Qt::Key_Down, Qt::MetaModifier, false, SlideKeyAction::ignored},
        {Qt::Key_Space, Qt::NoModifier, true, SlideKeyAction::ignored},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SlideKeys::action(c.key, c.modifiers, c.editing), c.expected) << c.key;
}

// The monitor must see the keys before the focused widget does, because a space on a focused
// button would otherwise click it.
TEST(SlideKeyMonitor, ConsumesSlideKeysOfItsWindowUnlessTextIsEdited)
{
    TwoPages pages;
    QList<SlideKeyAction> moves;
    SlideKeyMonitor monitor(pages.first);
    QObject::connect(&monitor, &SlideKeyMonitor::moveRequested, [&](SlideKeyAction action) { moves << action; });
    monitor.start();
    int clicks = 0;
    QObject::connect(pages.firstButton, &QPushButton::clicked, [&] { ++clicks; });

    pages.firstButton->setFocus();
    QTest::keyClick(pages.topLevel.windowHandle(), Qt::Key_Space);
    QTest::keyClick(pages.topLevel.windowHandle(), Qt::Key_Up);
    EXPECT_EQ(moves, QList<SlideKeyAction>({SlideKeyAction::next, SlideKeyAction::previous}));
    EXPECT_EQ(clicks, 0); // the space never reached the focused button

    pages.field->setFocus();
    QTest::keyClick(pages.topLevel.windowHandle(), Qt::Key_Space);
    // The space is typed into the field, so the monitor passed it on instead of consuming it.
    EXPECT_EQ(pages.field->text(), " ");

    pages.secondButton->setFocus();
    QTest::keyClick(pages.topLevel.windowHandle(), Qt::Key_Down);
    // Down on the second page asks for no move, and neither did the space in the field, so the
    // count is still 2.
    EXPECT_EQ(moves.size(), 2);

    EXPECT_FALSE(SlideKeys::isEditingText(pages.firstButton));
    EXPECT_TRUE(SlideKeys::isEditingText(pages.field));
    // A read-only field takes no typing, so it does not count as editing even though it is a line
    // edit.
    pages.field->setReadOnly(true);
    EXPECT_FALSE(SlideKeys::isEditingText(pages.field));
}
