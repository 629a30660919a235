/*
 * Builds the application's menu bar and offers helpers to find and read its menus. Each menu is
 * filled from the command table: a command's row gives the title, the object name and the keys,
 * and the item carries the command itself. The caller's predicate decides which application
 * commands appear, and separators left at the end of a menu are removed once all menus are filled.
 * Object names are the untranslated title keys, with a tag added for comparison targets, so
 * lookups do not depend on the language.
 */
#include "tandro/Menus/MainMenuBuilder.h"

#include "TandroKit/Foundation/Strings.h"
#include "tandro/Git/GitComparisonBaseResolver.h"
#include "tandro/Windows/ViewerWindowCommands.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

namespace tandro {

namespace {

using Offers = std::function<bool(Command)>;

// The title key also becomes the object name, which is what findMenu searches for.
QMenu *addMenu(QMenuBar &bar, const char *titleKey)
{
    QMenu *menu = bar.addMenu(localized(titleKey));
    menu->setObjectName(QLatin1String(titleKey));
    return menu;
}

// Adds the item without asking whether the application offers the command; where that matters, the
// caller asks first.
QAction *addCommand(QMenu &menu, Command command)
{
    const CommandRow &row = CommandTable::row(command);
    QAction *item = menu.addAction(localized(row.titleKey));
    item->setObjectName(QLatin1String(row.titleKey));
    item->setShortcuts(row.keys);
    // The keys work wherever the focus is in the window, also while the
    // menu bar is exported to the desktop's own.
    item->setShortcutContext(Qt::WindowShortcut);
    setCommand(*item, command);
    return item;
}

// The commands in order; an application command the application lacks is
// left out.
void addCommands(QMenu &menu, std::initializer_list<Command> commands, const Offers &offers)
{
    // The predicate is asked about application commands only; a command of any other scope is
    // added in every case.
    for (const Command command : commands) {
        if (CommandTable::row(command).scope != CommandScope::application || offers(command))
            addCommand(menu, command);
    }
}

void addFileMenu(QMenuBar &bar, const Offers &offers)
{
    QMenu &menu = *addMenu(bar, "menu.file.title");
    addCommands(menu, {Command::newTab, Command::open, Command::quickOpen}, offers);
    menu.addSeparator();
    for (const char *name : {MainMenuBuilder::openRecentMenu, MainMenuBuilder::recentRepositoriesMenu}) {
        QMenu *submenu = menu.addMenu(localized(name));
        submenu->setObjectName(QLatin1String(name));
        // The action that opens the submenu gets the same name, since allItems returns actions and
        // not menus. findMenu still finds the submenu, because it looks for menus only.
        submenu->menuAction()->setObjectName(QLatin1String(name));
    }
    menu.addSeparator();
    addCommand(menu, Command::close);
    menu.addSeparator();
    addCommand(menu, Command::printDocument);
    // Asked here rather than in addCommands, so that the separator is added only together with its
    // item.
    if (offers(Command::quit)) {
        menu.addSeparator();
        addCommand(menu, Command::quit);
    }
}

void addEditMenu(QMenuBar &bar, const Offers &offers)
{
    QMenu &menu = *addMenu(bar, "menu.edit.title");
    addCommands(menu, {Command::undo, Command::redo}, offers);
    menu.addSeparator();
    addCommands(menu, {Command::cut, Command::copy, Command::paste, Command::deleteSelection, Command::selectAll},
                offers);
    menu.addSeparator();
    addCommands(menu, {Command::find, Command::findNext, Command::findPrevious}, offers);
    menu.addSeparator();
    addCommand(menu, Command::documentJump);
    if (offers(Command::settings)) {
        menu.addSeparator();
        addCommand(menu, Command::settings);
    }
}

void addViewMenu(QMenuBar &bar, const Offers &offers)
{
    QMenu &menu = *addMenu(bar, "menu.view.title");
    addCommands(menu, {Command::resetZoom, Command::zoomIn, Command::zoomOut}, offers);
    menu.addSeparator();

    // Radio items: one side is shown at a time (validation sets which).
    auto *modes = new QActionGroup(&menu);
    // Both items are added whatever the application offers, so the group always has its two
    // choices.
    for (const Command command : {Command::showRendered, Command::showSource})
        modes->addAction(addCommand(menu, command));
    addCommands(menu, {Command::toggleDiff, Command::toggleDiffLayout}, offers);
    QMenu *targets = menu.addMenu(localized("menu.view.comparisonTarget"));
    targets->setObjectName(QStringLiteral("menu.view.comparisonTarget"));
    targets->menuAction()->setObjectName(QStringLiteral("menu.view.comparisonTarget"));
    auto *targetGroup = new QActionGroup(targets);
    for (const GitComparisonTarget target : allGitComparisonTargets) {
        // addCommand names the item after its title key; the name set below replaces that with the
        // submenu's name and the target's tag.
        QAction *item = addCommand(*targets, ViewerWindowCommands::comparisonCommand(target));
        targetGroup->addAction(item);
        item->setObjectName(
            QStringLiteral("menu.view.comparisonTarget.%1").arg(ComparisonTargetPresentation::menuItemTag(target)));
    }
    addCommands(menu, {Command::toggleLineNumbers}, offers);
    menu.addSeparator();
    addCommands(menu, {Command::toggleSidebar, Command::focusSidebar, Command::focusContentSurface}, offers);
    menu.addSeparator();
    addCommands(menu, {Command::goBack, Command::goForward}, offers);
    menu.addSeparator();
    // The sidebar's display settings, also while it is collapsed.
    addCommands(menu,
                {Command::toggleHiddenFiles, Command::toggleChangedFilesOnly, Command::toggleSidebarTreeLayout,
                 Command::toggleFullScreen},
                offers);
}

void addBookmarksMenu(QMenuBar &bar, const Offers &offers)
{
    QMenu &menu = *addMenu(bar, MainMenuBuilder::bookmarksMenu);
    // Uses the public helper, so an item added elsewhere through it gets the same title, name and
    // keys as this one.
    MainMenuBuilder::addBookmarkToggleItem(menu);
    addCommands(menu, {Command::showBookmarkManager}, offers);
}

void addWindowMenu(QMenuBar &bar, const Offers &offers)
{
    QMenu &menu = *addMenu(bar, MainMenuBuilder::windowMenu);
    addCommands(menu, {Command::minimize, Command::zoom}, offers);
    menu.addSeparator();
    addCommands(menu,
                {Command::showPreviousTab, Command::showNextTab, Command::moveTabToNewWindow, Command::mergeAllWindows},
                offers);
    menu.addSeparator();
    addCommand(menu, Command::bringAllToFront);
    // The windows themselves follow, listed each time the menu opens.
}

void addHelpMenu(QMenuBar &bar, const Offers &offers)
{
    QMenu &menu = *addMenu(bar, "menu.help.title");
    addCommands(menu, {Command::featureOverview, Command::keyboardShortcuts, Command::aiIntegration}, offers);
    menu.addSeparator();
    addCommands(menu, {Command::visitWebsite, Command::reportIssue, Command::acknowledgements}, offers);
    menu.addSeparator();
    addCommands(menu, {Command::checkForUpdates, Command::installCommandLineTool}, offers);
    menu.addSeparator();
    addCommands(menu, {Command::about}, offers);
}

// Appends depth first: a submenu's own action comes right before the items in it. Separators are
// actions too and are included.
void collect(const QMenu &menu, QList<QAction *> &into)
{
    for (QAction *item : menu.actions()) {
        into.append(item);
        if (item->menu())
            collect(*item->menu(), into);
    }
}

} // namespace

namespace MainMenuBuilder {

// The predicate is called only during the build and is not kept, so later changes in what it
// answers do not alter the bar. The bar belongs to the parent; without one, the caller has to
// delete it.
QMenuBar *build(const std::function<bool(Command)> &offers, QWidget *parent)
{
    auto *bar = new QMenuBar(parent);
    addFileMenu(*bar, offers);
    addEditMenu(*bar, offers);
    addViewMenu(*bar, offers);
    addBookmarksMenu(*bar, offers);
    addWindowMenu(*bar, offers);
    addHelpMenu(*bar, offers);
    // Separators left at a menu's end by items the application lacks.
    for (QAction *top : bar->actions()) {
        if (QMenu *menu = top->menu()) {
            // A loop, since several can pile up: if the last three Help commands are left out, the
            // two separators before them both end the menu. The list is read again each time
            // because removal changes it. Submenus are not looked at.
            while (!menu->actions().isEmpty() && menu->actions().constLast()->isSeparator())
                menu->removeAction(menu->actions().constLast());
        }
    }
    return bar;
}

QAction *addBookmarkToggleItem(QMenu &menu)
{
    return addCommand(menu, Command::toggleBookmark);
}

// Searches at every depth, so submenus such as the recent files are found as well. Returns null
// when no menu has the name.
QMenu *findMenu(const QMenuBar &bar, const char *objectName)
{
    return bar.findChild<QMenu *>(QLatin1String(objectName));
}

// Lists what the menus hold, in menu order; the bar's own top-level actions are left out.
QList<QAction *> allItems(const QMenuBar &bar)
{
    QList<QAction *> items;
    for (QAction *top : bar.actions()) {
        if (top->menu())
            collect(*top->menu(), items);
    }
    return items;
}

// Removes the mnemonic marks from a menu title. An ampersand is skipped and the character after it
// is copied unexamined, so "A && &B" gives "A & B". One at the very end has nothing to mark and is
// kept.
QString plainTitle(const QString &title)
{
    QString plain;
    plain.reserve(title.size());
    for (qsizetype i = 0; i < title.size(); ++i) {
        if (title[i] == QLatin1Char('&') && i + 1 < title.size())
            ++i; // "&&" is one ampersand, "&F" is F
        plain.append(title[i]);
    }
    return plain;
}

} // namespace MainMenuBuilder

} // namespace tandro
