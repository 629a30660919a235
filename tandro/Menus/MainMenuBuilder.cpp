#include "tandro/Menus/MainMenuBuilder.h"

#include "TandroKit/Foundation/Strings.h"
#include "tandro/Git/GitComparisonBaseResolver.h"
#include "tandro/Viewer/ViewerDisplayMode.h"
#include "tandro/Windows/ViewerMenuValidator.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace tandro {

namespace {

const char *const commandProperty = "mainMenuCommand";

QMenu *addMenu(QMenuBar &bar, const char *titleKey)
{
    QMenu *menu = bar.addMenu(localized(titleKey));
    menu->setObjectName(QLatin1String(titleKey));
    return menu;
}

QAction *addItem(QMenu &menu, const char *titleKey, const QList<QKeySequence> &keys = {})
{
    QAction *item = menu.addAction(localized(titleKey));
    item->setObjectName(QLatin1String(titleKey));
    item->setShortcuts(keys);
    // The keys work wherever the focus is in the window, also while the
    // menu bar is exported to the desktop's own.
    item->setShortcutContext(Qt::WindowShortcut);
    return item;
}

QAction *addCommand(QMenu &menu, const char *titleKey, MainMenuCommand command, const QList<QKeySequence> &keys = {})
{
    QAction *item = addItem(menu, titleKey, keys);
    setMainMenuCommand(*item, command);
    return item;
}

QAction *addViewerCommand(QMenu &menu, const char *titleKey, ViewerCommand command,
                          const QList<QKeySequence> &keys = {}, std::optional<int> tag = std::nullopt)
{
    QAction *item = addItem(menu, titleKey, keys);
    ViewerMenuValidator::assign(*item, command, tag);
    return item;
}

QKeySequence ctrl(Qt::Key key)
{
    return QKeySequence(Qt::CTRL | key);
}

QKeySequence ctrlShift(Qt::Key key)
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | key);
}

// The other platform's control and command keys together.
QKeySequence metaCtrl(Qt::Key key)
{
    return QKeySequence(Qt::META | Qt::CTRL | key);
}

void addFileMenu(QMenuBar &bar, const std::function<bool(MainMenuCommand)> &offers)
{
    QMenu &menu = *addMenu(bar, "menu.file.title");
    if (offers(MainMenuCommand::newTab))
        addCommand(menu, "menu.file.newTab", MainMenuCommand::newTab, {ctrl(Qt::Key_T)});
    if (offers(MainMenuCommand::open))
        addCommand(menu, "menu.file.open", MainMenuCommand::open, {ctrl(Qt::Key_O)});
    if (offers(MainMenuCommand::quickOpen))
        addCommand(menu, "menu.file.quickOpen", MainMenuCommand::quickOpen, {ctrl(Qt::Key_P)});
    menu.addSeparator();
    for (const char *name : {MainMenuBuilder::openRecentMenu, MainMenuBuilder::recentRepositoriesMenu}) {
        QMenu *submenu = menu.addMenu(localized(name));
        submenu->setObjectName(QLatin1String(name));
        submenu->menuAction()->setObjectName(QLatin1String(name));
    }
    menu.addSeparator();
    addCommand(menu, "menu.file.close", MainMenuCommand::close, {ctrl(Qt::Key_W)});
    menu.addSeparator();
    // Ctrl+P is quick open's.
    addViewerCommand(menu, "menu.file.print", ViewerCommand::printDocument, {ctrlShift(Qt::Key_P)});
    if (offers(MainMenuCommand::quit)) {
        menu.addSeparator();
        addCommand(menu, "menu.file.quit", MainMenuCommand::quit, {ctrl(Qt::Key_Q)});
    }
}

void addEditMenu(QMenuBar &bar, const std::function<bool(MainMenuCommand)> &offers)
{
    QMenu &menu = *addMenu(bar, "menu.edit.title");
    addCommand(menu, "menu.edit.undo", MainMenuCommand::undo, {ctrl(Qt::Key_Z)});
    addCommand(menu, "menu.edit.redo", MainMenuCommand::redo, {ctrlShift(Qt::Key_Z)});
    menu.addSeparator();
    addCommand(menu, "menu.edit.cut", MainMenuCommand::cut, {ctrl(Qt::Key_X)});
    addCommand(menu, "menu.edit.copy", MainMenuCommand::copy, {ctrl(Qt::Key_C)});
    addCommand(menu, "menu.edit.paste", MainMenuCommand::paste, {ctrl(Qt::Key_V)});
    addCommand(menu, "menu.edit.delete", MainMenuCommand::deleteSelection);
    addCommand(menu, "menu.edit.selectAll", MainMenuCommand::selectAll, {ctrl(Qt::Key_A)});
    menu.addSeparator();
    addViewerCommand(menu, "menu.edit.find", ViewerCommand::find, {ctrl(Qt::Key_F)});
    // F3 and Shift+F3 as well, as this desktop's other applications have them.
    addViewerCommand(menu, "menu.edit.findNext", ViewerCommand::findNext, {ctrl(Qt::Key_G), QKeySequence(Qt::Key_F3)});
    addViewerCommand(menu, "menu.edit.findPrevious", ViewerCommand::findPrevious,
                     {ctrlShift(Qt::Key_G), QKeySequence(Qt::SHIFT | Qt::Key_F3)});
    menu.addSeparator();
    addViewerCommand(menu, "menu.edit.jump", ViewerCommand::documentJump, {ctrlShift(Qt::Key_F)});
    if (offers(MainMenuCommand::settings)) {
        menu.addSeparator();
        addCommand(menu, "menu.app.settings", MainMenuCommand::settings, {QKeySequence(Qt::CTRL | Qt::Key_Comma)});
    }
}

void addViewMenu(QMenuBar &bar, const std::function<bool(MainMenuCommand)> &offers)
{
    QMenu &menu = *addMenu(bar, "menu.view.title");
    addViewerCommand(menu, "menu.view.actualSize", ViewerCommand::resetZoom, {ctrl(Qt::Key_0)});
    // Ctrl+= too: the plus sign needs Shift on most keyboards.
    addViewerCommand(menu, "menu.view.zoomIn", ViewerCommand::zoomIn, {ctrl(Qt::Key_Plus), ctrl(Qt::Key_Equal)});
    addViewerCommand(menu, "menu.view.zoomOut", ViewerCommand::zoomOut, {ctrl(Qt::Key_Minus)});
    menu.addSeparator();

    // One item per mode segment: Ctrl+1 rendered (tag 1), Ctrl+2 source (tag 2).
    // Radio items: one side is shown at a time (validation sets which).
    auto *modes = new QActionGroup(&menu);
    const QList<ViewerDisplayMode> segments{ViewerDisplayMode::rendered, ViewerDisplayMode::source};
    for (int index = 0; index < segments.size(); ++index) {
        const char *key = isSourceMode(segments[index]) ? "menu.view.showSource" : "menu.view.showRendered";
        modes->addAction(addViewerCommand(menu, key, ViewerCommand::selectDisplayMode,
                                          {ctrl(Qt::Key(Qt::Key_1 + index))}, index + 1));
    }
    addViewerCommand(menu, "menu.view.showDiff", ViewerCommand::toggleDiff, {ctrl(Qt::Key_3)});
    addViewerCommand(menu, "menu.view.diffSideBySide", ViewerCommand::toggleDiffLayout, {ctrl(Qt::Key_Backslash)});
    QMenu *targets = menu.addMenu(localized("menu.view.comparisonTarget"));
    targets->setObjectName(QStringLiteral("menu.view.comparisonTarget"));
    targets->menuAction()->setObjectName(QStringLiteral("menu.view.comparisonTarget"));
    auto *targetGroup = new QActionGroup(targets);
    for (const GitComparisonTarget target :
         {GitComparisonTarget::parentBranch, GitComparisonTarget::defaultBranch, GitComparisonTarget::head}) {
        QAction *item = targets->addAction(ComparisonTargetPresentation::title(target));
        targetGroup->addAction(item);
        item->setObjectName(
            QStringLiteral("menu.view.comparisonTarget.%1").arg(ComparisonTargetPresentation::menuItemTag(target)));
        ViewerMenuValidator::assign(*item, ViewerCommand::selectComparisonTarget,
                                    ComparisonTargetPresentation::menuItemTag(target));
    }
    addViewerCommand(menu, "menu.view.toggleSource", ViewerCommand::toggleSourceView, {ctrl(Qt::Key_U)});
    addViewerCommand(menu, "menu.view.showLineNumbers", ViewerCommand::toggleLineNumbers, {ctrl(Qt::Key_L)});
    menu.addSeparator();
    addViewerCommand(menu, "menu.view.toggleSidebar", ViewerCommand::toggleSidebar, {ctrl(Qt::Key_S)});
    addViewerCommand(menu, "menu.view.focusSidebar", ViewerCommand::focusSidebar, {ctrl(Qt::Key_Left)});
    addViewerCommand(menu, "menu.view.focusContent", ViewerCommand::focusContentSurface, {ctrl(Qt::Key_Right)});
    menu.addSeparator();
    addViewerCommand(menu, "menu.view.goBack", ViewerCommand::goBack, {ctrl(Qt::Key_BracketLeft)});
    addViewerCommand(menu, "menu.view.goForward", ViewerCommand::goForward, {ctrl(Qt::Key_BracketRight)});
    menu.addSeparator();
    // The sidebar's display settings, also while it is collapsed. Hidden
    // files says Show or Hide; the other two carry a check mark.
    const auto addSidebarSetting = [&](const char *key, MainMenuCommand command, Qt::Key letter, bool checkable) {
        if (offers(command))
            addCommand(menu, key, command, {metaCtrl(letter)})->setCheckable(checkable);
    };
    addSidebarSetting("menu.view.showHiddenFiles", MainMenuCommand::toggleHiddenFiles, Qt::Key_H, false);
    addSidebarSetting("menu.view.showChangedFilesOnly", MainMenuCommand::toggleChangedFilesOnly, Qt::Key_G, true);
    addSidebarSetting("menu.view.sidebarTreeLayout", MainMenuCommand::toggleSidebarTreeLayout, Qt::Key_T, true);
    addCommand(menu, "menu.view.enterFullScreen", MainMenuCommand::toggleFullScreen, {metaCtrl(Qt::Key_F)})
        ->setCheckable(true);
}

void addBookmarksMenu(QMenuBar &bar, const std::function<bool(MainMenuCommand)> &offers)
{
    QMenu &menu = *addMenu(bar, MainMenuBuilder::bookmarksMenu);
    MainMenuBuilder::addBookmarkToggleItem(menu);
    if (offers(MainMenuCommand::showBookmarkManager))
        addCommand(menu, "menu.bookmarks.edit", MainMenuCommand::showBookmarkManager, {ctrlShift(Qt::Key_D)});
}

void addWindowMenu(QMenuBar &bar)
{
    QMenu &menu = *addMenu(bar, MainMenuBuilder::windowMenu);
    addCommand(menu, "menu.window.minimize", MainMenuCommand::minimize, {ctrl(Qt::Key_M)});
    addCommand(menu, "menu.window.zoom", MainMenuCommand::zoom);
    menu.addSeparator();
    addCommand(menu, "menu.window.showPreviousTab", MainMenuCommand::showPreviousTab);
    addCommand(menu, "menu.window.showNextTab", MainMenuCommand::showNextTab);
    addCommand(menu, "menu.window.moveTabToNewWindow", MainMenuCommand::moveTabToNewWindow);
    addCommand(menu, "menu.window.mergeAllWindows", MainMenuCommand::mergeAllWindows);
    menu.addSeparator();
    addCommand(menu, "menu.window.bringAllToFront", MainMenuCommand::bringAllToFront);
    // The windows themselves follow, listed each time the menu opens.
}

void addHelpMenu(QMenuBar &bar, const std::function<bool(MainMenuCommand)> &offers)
{
    QMenu &menu = *addMenu(bar, "menu.help.title");
    const auto add = [&](const char *key, MainMenuCommand command, const QList<QKeySequence> &keys = {}) {
        if (command == MainMenuCommand::keyboardShortcuts || offers(command))
            addCommand(menu, key, command, keys);
    };
    add("menu.help.featureOverview", MainMenuCommand::featureOverview);
    add("menu.help.keyboardShortcuts", MainMenuCommand::keyboardShortcuts);
    add("menu.help.aiIntegration", MainMenuCommand::aiIntegration);
    menu.addSeparator();
    add("menu.help.visitWebsite", MainMenuCommand::visitWebsite, {QKeySequence(Qt::CTRL | Qt::Key_Question)});
    add("menu.help.githubIssues", MainMenuCommand::reportIssue);
    add("menu.help.ossAcknowledgements", MainMenuCommand::acknowledgements);
    menu.addSeparator();
    add("menu.app.checkForUpdates", MainMenuCommand::checkForUpdates);
    add("menu.app.installCLI", MainMenuCommand::installCommandLineTool);
    menu.addSeparator();
    add("menu.app.about", MainMenuCommand::about);
}

void collect(const QMenu &menu, QList<QAction *> &into)
{
    for (QAction *item : menu.actions()) {
        into.append(item);
        if (item->menu())
            collect(*item->menu(), into);
    }
}

} // namespace

void setMainMenuCommand(QAction &item, MainMenuCommand command)
{
    item.setProperty(commandProperty, static_cast<int>(command));
}

std::optional<MainMenuCommand> mainMenuCommand(const QAction &item)
{
    const QVariant value = item.property(commandProperty);
    if (!value.isValid())
        return std::nullopt;
    return static_cast<MainMenuCommand>(value.toInt());
}

namespace MainMenuBuilder {

QMenuBar *build(const std::function<bool(MainMenuCommand)> &offers, QWidget *parent)
{
    auto *bar = new QMenuBar(parent);
    addFileMenu(*bar, offers);
    addEditMenu(*bar, offers);
    addViewMenu(*bar, offers);
    addBookmarksMenu(*bar, offers);
    addWindowMenu(*bar);
    addHelpMenu(*bar, offers);
    // Separators left at a menu's end by items the application lacks.
    for (QAction *top : bar->actions()) {
        if (QMenu *menu = top->menu()) {
            while (!menu->actions().isEmpty() && menu->actions().constLast()->isSeparator())
                menu->removeAction(menu->actions().constLast());
        }
    }
    return bar;
}

QAction *addBookmarkToggleItem(QMenu &menu)
{
    return addViewerCommand(menu, "menu.bookmarks.add", ViewerCommand::toggleBookmark, {ctrl(Qt::Key_D)});
}

QMenu *findMenu(const QMenuBar &bar, const char *objectName)
{
    return bar.findChild<QMenu *>(QLatin1String(objectName));
}

QList<QAction *> allItems(const QMenuBar &bar)
{
    QList<QAction *> items;
    for (QAction *top : bar.actions()) {
        if (top->menu())
            collect(*top->menu(), items);
    }
    return items;
}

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
