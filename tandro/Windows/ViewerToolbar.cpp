/*
 * Builds a window's toolbar and keeps its controls in step with the state of the commands behind
 * them. A click goes to the host as a command, and refreshToolbarState then asks the host for the
 * command states and lets each item's apply function write them into its control, so what a button
 * shows comes from the host and not from the click. The sidebar button stands apart: it emits a
 * signal and reads its state from the sidebar, and so it also works without a host. Icons are
 * painted from symbol names kept as a property on each button, which lets a palette change redraw
 * them.
 */
#include "tandro/Windows/ViewerToolbar.h"

#include "TandroKit/Foundation/Strings.h"
#include "tandro/Git/GitComparisonBaseResolver.h"
#include "tandro/ViewerViews/HistoryButtonView.h"
#include "tandro/Windows/ViewerMenuValidator.h"
#include "tandro/Windows/ViewerWindowCommands.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace tandro {

// These strings are the controls' object names and the keys that control() looks up.
// refreshToolbarState and applyHistoryState also branch on them, so each must stay unique.
const QString ViewerToolbarController::backItem = QStringLiteral("historyBack");
const QString ViewerToolbarController::forwardItem = QStringLiteral("historyForward");
const QString ViewerToolbarController::lineNumbersItem = QStringLiteral("lineNumbers");
const QString ViewerToolbarController::modeToggleItem = QStringLiteral("modeToggle");
const QString ViewerToolbarController::diffItem = QStringLiteral("diff");
const QString ViewerToolbarController::diffLayoutItem = QStringLiteral("diffLayout");
const QString ViewerToolbarController::bookmarkItem = QStringLiteral("bookmark");
const QString ViewerToolbarController::sidebarItem = QStringLiteral("toggleSidebar");

namespace {

// The symbol a button currently shows is stored under this property. setToggle compares against it
// and repaintIcons redraws from it.
const char *const symbolProperty = "toolbarSymbol";

// The commands whose state the controls show (the comparison targets name
// the diff's in its tool tip).
const QList<Command> &shownCommands()
{
    // refreshToolbarState matches the host's answers to this list by index. A command an apply
    // function reads but that is not listed here would come out as a default CommandState.
    static const QList<Command> commands{Command::toggleLineNumbers,
                                         Command::showRendered,
                                         Command::showSource,
                                         Command::toggleDiff,
                                         Command::toggleDiffLayout,
                                         Command::toggleBookmark,
                                         Command::compareWithParentBranch,
                                         Command::compareWithDefaultBranch,
                                         Command::compareWithHead};
    return commands;
}
// The coordinates in drawSymbol are written for this size; changing the number alone would resize
// the pixmap but not the drawing in it.
const int iconSize = 18;

// The glyph of a symbol in an 18×18 box.
void drawSymbol(QPainter &p, const QString &symbol, const QColor &color)
{
    QPen pen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // Shapes are outlines unless a branch sets a brush, as the filled bookmark does. A symbol that
    // matches no branch draws nothing and leaves a transparent icon.
    p.setBrush(Qt::NoBrush);
    if (symbol == QLatin1String("chevron.left")) {
        p.drawPolyline(QPolygonF{{11, 4}, {6, 9}, {11, 14}});
    } else if (symbol == QLatin1String("chevron.right")) {
        // The left chevron mirrored about the box's middle, x becoming 18 - x: 11 turns into 7 and
        // 6 into 12.
        p.drawPolyline(QPolygonF{{7, 4}, {12, 9}, {7, 14}});
    } else if (symbol == QLatin1String("sidebar.left")) {
        p.drawRoundedRect(QRectF(2.5, 3.5, 13, 11), 2, 2);
        p.drawLine(QPointF(7, 3.5), QPointF(7, 14.5));
        p.setPen(QPen(color, 1.2, Qt::SolidLine, Qt::RoundCap));
        for (qreal y : {6.5, 8.5, 10.5})
            p.drawLine(QPointF(4, y), QPointF(5.5, y));
    } else if (symbol == QLatin1String("list.number")) {
        QFont font = QApplication::font();
        font.setPixelSize(6);
        font.setBold(true);
        p.setFont(font);
        // The rows sit at y = 4.5, 9 and 13.5. Each digit's box is 7 high and starts 3.5 above its
        // row, which centres the digit on the line beside it.
        for (int i = 0; i < 3; ++i) {
            const qreal y = 4.5 + i * 4.5;
            p.drawText(QRectF(1, y - 3.5, 5, 7), Qt::AlignCenter, QString::number(i + 1));
            p.drawLine(QPointF(8, y), QPointF(16, y));
        }
    } else if (symbol == QLatin1String("doc.richtext")) {
        QPainterPath page;
        page.moveTo(4, 2.5);
        page.lineTo(11, 2.5);
        page.lineTo(14.5, 6);
        page.lineTo(14.5, 15.5);
        page.lineTo(4, 15.5);
        page.closeSubpath();
        p.drawPath(page);
        p.setPen(QPen(color, 1.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6.5, 8), QPointF(12, 8));
        p.drawLine(QPointF(6.5, 10.5), QPointF(12, 10.5));
        p.drawLine(QPointF(6.5, 13), QPointF(10, 13));
    } else if (symbol == QLatin1String("chevron.left.forwardslash.chevron.right")) {
        p.drawPolyline(QPolygonF{{6, 5}, {2, 9}, {6, 13}});
        p.drawPolyline(QPolygonF{{12, 5}, {16, 9}, {12, 13}});
        p.drawLine(QPointF(10.5, 4), QPointF(7.5, 14));
    } else if (symbol == QLatin1String("plus.forwardslash.minus")) {
        p.drawLine(QPointF(5, 2.5), QPointF(5, 8.5));
        p.drawLine(QPointF(2, 5.5), QPointF(8, 5.5));
        p.drawLine(QPointF(13.5, 3), QPointF(4.5, 15));
        p.drawLine(QPointF(10, 12.5), QPointF(16, 12.5));
    } else if (symbol == QLatin1String("rectangle.split.2x1")) {
        p.drawRoundedRect(QRectF(2.5, 3.5, 13, 11), 2, 2);
        p.drawLine(QPointF(9, 3.5), QPointF(9, 14.5));
    } else if (symbol == QLatin1String("bookmark") || symbol == QLatin1String("bookmark.fill")) {
        QPainterPath mark;
        mark.moveTo(5, 2.5);
        mark.lineTo(13, 2.5);
        mark.lineTo(13, 15.5);
        mark.lineTo(9, 12);
        mark.lineTo(5, 15.5);
        mark.closeSubpath();
        // Both bookmarks share one path, so switching between them changes the fill and not the
        // outline.
        if (symbol == QLatin1String("bookmark.fill"))
            p.setBrush(color);
        p.drawPath(mark);
    }
}

QString toggleSymbolOf(const QWidget *control)
{
    // A null control and a button without the property both give an empty string, which callers
    // take as having no symbol.
    return control ? control->property(symbolProperty).toString() : QString();
}

// A toggle's button, checked or not, showing `symbol`.
void setToggle(QToolButton *button, const QString &symbol, bool on)
{
    // setChecked does not emit clicked, the signal the commands hang on, so refreshing a button
    // cannot run its command again.
    button->setChecked(on);
    // The icon is replaced only when the symbol differs, for instance from bookmark to
    // bookmark.fill. The property changes along with it, so that a later repaint draws the current
    // glyph.
    if (toggleSymbolOf(button) != symbol) {
        button->setProperty(symbolProperty, symbol);
        button->setIcon(ToolbarSymbols::icon(symbol, *button));
    }
}

} // namespace

QIcon ToolbarSymbols::icon(const QString &symbol, const QWidget &onWidget)
{
    // Shared by all toolbars and kept for the life of the process. Entries are not removed; a new
    // colour or pixel ratio simply adds another.
    static QHash<QString, QIcon> cache;
    const QPalette &palette = onWidget.palette();
    const QColor color = palette.color(QPalette::Active, QPalette::ButtonText);
    const QColor disabled = palette.color(QPalette::Disabled, QPalette::ButtonText);
    const qreal ratio = std::max<qreal>(1.0, onWidget.devicePixelRatioF());
    // Everything that changes the pixels has to be part of the key. A bookmark in black, with grey
    // when disabled, at ratio 2 gives "bookmark##000000/#808080@2", since name() brings its own
    // "#".
    const QString key = symbol + QLatin1Char('#') + color.name() + QLatin1Char('/') + disabled.name() +
                        QLatin1Char('@') + QString::number(ratio);
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    const auto draw = [&](const QColor &ink) {
        // At ratio 2 the pixmap is 36×36 device pixels but still measures 18×18 to the painter, so
        // the glyph coordinates hold at any ratio.
        QPixmap pixmap(QSize(iconSize, iconSize) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        // A new pixmap's contents are undefined until filled, and the glyph covers only part of
        // it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        drawSymbol(painter, symbol, ink);
        return pixmap;
    };
    QIcon icon;
    icon.addPixmap(draw(color), QIcon::Normal);
    // The style's greyed copy of a light glyph stays light on a dark theme.
    icon.addPixmap(draw(disabled), QIcon::Disabled);
    cache.insert(key, icon);
    return icon;
}

ViewerToolbarController::ViewerToolbarController(QWidget *window, ViewerToolbarHost *host, bool hasSidebar)
    : m_window(window), m_host(host), m_hasSidebar(hasSidebar)
{
    m_toolbar = new QToolBar;
    // The toolbar is created without a parent, so whoever takes it in owns both; deleting the
    // toolbar deletes this controller as its child.
    setParent(m_toolbar); // lives as long as its toolbar
    m_toolbar->setObjectName(QStringLiteral("ViewerToolbar"));
    m_toolbar->setAccessibleName(localized("windows.toolbar.accessibleName"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The window behind is the document's canvas; the bar keeps its own.
    m_toolbar->setAutoFillBackground(true);
    m_toolbar->setIconSize(QSize(iconSize, iconSize));
    // Needed to notice palette changes on the bar; see eventFilter.
    m_toolbar->installEventFilter(this);

    const auto addSpace = [this](bool flexible) {
        auto *space = new QWidget;
        if (flexible)
            space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        else
            space->setFixedWidth(12);
        m_toolbar->addWidget(space);
        // Spacers and separators enter the order as empty strings, so that its positions match
        // those on the bar.
        m_order.append(QString());
    };
    if (m_hasSidebar) {
        // No apply function here: the state comes from the sidebar and not from a command, and
        // refreshToolbarState handles this item by its identifier.
        addItem(sidebarItem, QStringLiteral("toolbar.sidebar"), Command::toggleSidebar, makeSidebarButton(), nullptr);
        m_toolbar->addSeparator();
        m_order.append(QString());
    }
    addItem(backItem, QStringLiteral("toolbar.back"), Command::goBack,
            makeHistoryButton(QStringLiteral("chevron.left"), -1), &ViewerToolbarController::applyHistoryState);
    addItem(forwardItem, QStringLiteral("toolbar.forward"), Command::goForward,
            makeHistoryButton(QStringLiteral("chevron.right"), 1), &ViewerToolbarController::applyHistoryState);
    // The expanding space takes up the spare width and pushes the items after it to the far end.
    addSpace(true);
    addItem(lineNumbersItem, QStringLiteral("menu.view.showLineNumbers"), Command::toggleLineNumbers,
            makeToggle(QStringLiteral("list.number"), Command::toggleLineNumbers),
            &ViewerToolbarController::applyLineNumbersState);
    // The group has no single command, so its tool tip is the plain label; each segment inside
    // names its own shortcut.
    addItem(modeToggleItem, QStringLiteral("toolbar.mode.group"), std::nullopt, makeModeSegments(),
            &ViewerToolbarController::applyModeState);
    addItem(diffItem, QStringLiteral("menu.view.showDiff"), Command::toggleDiff,
            makeToggle(QStringLiteral("plus.forwardslash.minus"), Command::toggleDiff),
            &ViewerToolbarController::applyDiffState);
    addItem(diffLayoutItem, QStringLiteral("menu.view.diffSideBySide"), Command::toggleDiffLayout,
            makeToggle(QStringLiteral("rectangle.split.2x1"), Command::toggleDiffLayout),
            &ViewerToolbarController::applyDiffLayoutState);
    addSpace(false);
    addItem(bookmarkItem, QStringLiteral("menu.bookmarks.add"), Command::toggleBookmark,
            makeToggle(QStringLiteral("bookmark"), Command::toggleBookmark),
            &ViewerToolbarController::applyBookmarkState);

    // The diff's comparison target: a menu beside the diff toggle.
    auto *diffButton = static_cast<QToolButton *>(control(diffItem));
    // This must come after the diff item is added, as the button is found through control(). The
    // button owns the menu, and the cast above relies on makeToggle building a QToolButton.
    auto *targets = new QMenu(diffButton);
    targets->setTitle(localized("menu.view.comparisonTarget"));
    targets->setToolTipsVisible(true);
    auto *targetGroup = new QActionGroup(targets);
    targets->addSection(localized("menu.view.comparisonTarget"));
    for (GitComparisonTarget target : allGitComparisonTargets) {
        const Command command = ViewerWindowCommands::comparisonCommand(target);
        QAction *action = targets->addAction(ComparisonTargetPresentation::title(target));
        setCommand(*action, command);
        targetGroup->addAction(action);
        connect(action, &QAction::triggered, this, [this, command] {
            if (m_host)
                m_host->perform(command);
        });
    }
    // Which targets make sense, and the chosen one, as the window says now.
    ViewerMenuValidator::validateOnShow(*targets, [self = QPointer<ViewerToolbarController>(this)] {
        // The guarded pointer turns null when the controller is destroyed, so the callback then
        // answers null instead of reading a dead object.
        return self ? static_cast<const CommandPerforming *>(self->m_host) : nullptr;
    });
    diffButton->setMenu(targets);
    // The arrow opens the menu while the rest of the button still toggles the diff.
    diffButton->setPopupMode(QToolButton::MenuButtonPopup);

    if (!m_host) {
        // A blank tab: everything but the sidebar stays disabled.
        for (Item &item : m_items) {
            if (item.identifier != sidebarItem)
                item.control->setEnabled(false);
        }
    }
    // Without a host the refresh skips the apply functions, so the items disabled just above stay
    // disabled and only the sidebar button is updated.
    refreshToolbarState();
}

ViewerToolbarController::~ViewerToolbarController() = default;

namespace {

// A button of the bar: flat until hovered, reached with Tab, its glyph drawn
// from the symbol in the palette's colours (redrawn on a theme change).
void setUpSymbolButton(QToolButton *button, const QString &symbol)
{
    button->setAutoRaise(true);
    // Focus comes by the Tab key only, so clicking a button leaves the keyboard where it was, for
    // example in the document.
    button->setFocusPolicy(Qt::TabFocus);
    button->setIconSize(QSize(iconSize, iconSize));
    button->setProperty(symbolProperty, symbol);
    button->setIcon(ToolbarSymbols::icon(symbol, *button));
}

} // namespace

void ViewerToolbarController::addItem(const QString &identifier, const QString &labelKey,
                                      std::optional<Command> command, QWidget *control,
                                      void (ViewerToolbarController::*applyState)(Item &, const States &))
{
    control->setObjectName(identifier);
    control->setAccessibleName(localized(labelKey));
    // A tool tip the control already carries is kept. Otherwise the label is used, with the
    // command's shortcut where there is a command.
    if (control->toolTip().isEmpty())
        control->setToolTip(command ? CommandTable::toolTip(localized(labelKey), *command) : localized(labelKey));
    m_toolbar->addWidget(control);
    // m_items drives lookup and refresh and holds real controls only, while m_order also has the
    // gaps between them.
    m_items.append(Item{identifier, labelKey, control, applyState});
    m_order.append(identifier);
}

QWidget *ViewerToolbarController::makeToggle(const QString &symbol, Command command)
{
    auto *button = new QToolButton;
    button->setCheckable(true);
    setUpSymbolButton(button, symbol);
    // Qt flips a checkable button before it emits clicked. Performing the command first and
    // refreshing afterwards replaces that flip with the state the host reports.
    connect(button, &QToolButton::clicked, this, [this, command] {
        if (m_host)
            m_host->perform(command);
        // The host refreshes the toolbar; a click without one must not leave
        // the button flipped.
        refreshToolbarState();
    });
    return button;
}

QWidget *ViewerToolbarController::makeHistoryButton(const QString &symbol, int offset)
{
    auto *button = new HistoryButtonView;
    button->setPrimaryOffset(offset);
    setUpSymbolButton(button, symbol);
    // Stays disabled until applyHistoryState finds somewhere to go; without a host that function
    // never runs.
    button->setEnabled(false);
    // The step count comes from the button, so one signal serves a single step as well as a jump
    // over several entries.
    connect(button, &HistoryButtonView::navigationRequested, this, [this](int steps) {
        if (m_host)
            m_host->navigateHistory(steps);
    });
    return button;
}

QWidget *ViewerToolbarController::makeModeSegments()
{
    auto *group = new QWidget;
    auto *layout = new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *buttons = new QButtonGroup(group);
    // Checking one segment unchecks the other, which is why applyModeState only ever checks a
    // button and never unchecks one.
    buttons->setExclusive(true);
    // Each button's id is its index in ModeSegments::modes. The click handler turns the id back
    // into a mode, and applyModeState relies on the buttons being created in that same order.
    int index = 0;
    for (ViewerDisplayMode mode : ModeSegments::modes) {
        const bool source = isSourceMode(mode);
        const QString label = localized(source ? "toolbar.mode.source" : "toolbar.mode.preview");
        const QString symbol =
            source ? QStringLiteral("chevron.left.forwardslash.chevron.right") : QStringLiteral("doc.richtext");
        auto *button = new QToolButton(group);
        button->setObjectName(source ? QStringLiteral("modeSource") : QStringLiteral("modePreview"));
        button->setCheckable(true);
        setUpSymbolButton(button, symbol);
        button->setToolTip(CommandTable::toolTip(label, ViewerWindowCommands::segmentCommand(mode)));
        button->setAccessibleName(label);
        buttons->addButton(button, index++);
        layout->addWidget(button);
    }
    connect(buttons, &QButtonGroup::idClicked, this, [this](int id) {
        // The range is tested before the cast to size_t, where a negative id would become a huge
        // index.
        if (id >= 0 && id < static_cast<int>(ModeSegments::modes.size()) && m_host)
            m_host->perform(ViewerWindowCommands::segmentCommand(ModeSegments::modes[static_cast<size_t>(id)]));
        // If the command did not change the mode, this checks the segment of the mode still in
        // force again.
        refreshToolbarState();
    });
    return group;
}

QWidget *ViewerToolbarController::makeSidebarButton()
{
    auto *button = new QToolButton;
    button->setCheckable(true);
    setUpSymbolButton(button, QStringLiteral("sidebar.left"));
    connect(button, &QToolButton::clicked, this, [this] {
        // The signal is emitted before the refresh, so a directly connected receiver has already
        // toggled the sidebar when its state is read back.
        emit sidebarToggleRequested();
        refreshToolbarState();
    });
    return button;
}

QStringList ViewerToolbarController::itemIdentifiers() const
{
    return m_order;
}

QWidget *ViewerToolbarController::control(const QString &identifier) const
{
    // Gives null for an unknown identifier, and for the empty string too, since spacers and
    // separators are not among the items.
    for (const Item &item : m_items) {
        if (item.identifier == identifier)
            return item.control;
    }
    return nullptr;
}

void ViewerToolbarController::refreshToolbarState()
{
    if (!m_window || !m_toolbar)
        return;
    States states;
    // Without a host the states stay empty, and the loop below then touches the sidebar button
    // alone.
    if (m_host) {
        const QList<CommandState> shown = m_host->commandStates(shownCommands());
        for (qsizetype i = 0; i < shown.size(); ++i)
            states.insert(shownCommands()[i], shown[i]);
    }
    for (Item &item : m_items) {
        if (item.identifier == sidebarItem) {
            // Checked means open. The resolved state also answers before the window is first
            // shown, with the state it will start in, so the button is right from the beginning.
            // Without a sidebar attached it stays unchecked.
            if (auto *button = qobject_cast<QToolButton *>(item.control))
                button->setChecked(m_sidebar && !m_sidebar->resolvedSidebarCollapsed());
            continue;
        }
        if (m_host && item.applyState)
            (this->*item.applyState)(item, states);
    }
}

bool ViewerToolbarController::eventFilter(QObject *watched, QEvent *event)
{
    // The buttons take the new palette after the toolbar: redraw once they have.
    if (watched == m_toolbar && event->type() == QEvent::PaletteChange)
        QTimer::singleShot(0, this, &ViewerToolbarController::repaintIcons);
    // The event is only observed here; passing it on lets the toolbar handle its own palette
    // change.
    return QObject::eventFilter(watched, event);
}

void ViewerToolbarController::repaintIcons()
{
    // The glyphs take the text colour: a theme change redraws them.
    for (QToolButton *button : m_toolbar->findChildren<QToolButton *>()) {
        // The search goes through nested children, so the mode segments are included. Tool buttons
        // without the property, such as the one Qt adds for items that do not fit, have no symbol
        // and keep their icon.
        const QString symbol = toggleSymbolOf(button);
        if (!symbol.isEmpty())
            button->setIcon(ToolbarSymbols::icon(symbol, *button));
    }
}

void ViewerToolbarController::applyHistoryState(Item &item, const States &)
{
    auto *button = qobject_cast<HistoryButtonView *>(item.control);
    if (!m_host || !button)
        return;
    const NavigationHistory &history = m_host->navigationHistory();
    const bool back = item.identifier == backItem;
    const int current = history.currentIndex();
    // With three entries, index 0 allows forward only, 1 allows both and 2 allows back only. A
    // negative index, meaning no current entry, disables both.
    const bool enabled = back ? current > 0 : current >= 0 && current < history.entries().size() - 1;
    button->setEnabled(enabled);
    button->setEntries(back ? history.backEntries() : history.forwardEntries());
    button->setToolTip(CommandTable::toolTip(localized(back ? "toolbar.back" : "toolbar.forward"),
                                             back ? Command::goBack : Command::goForward));
}

void ViewerToolbarController::applyModeState(Item &item, const States &states)
{
    if (!m_host || !item.control)
        return;
    // findChildren lists direct children in the order they were created, which is the order of
    // ModeSegments::modes, so index i means the same segment in both.
    const QList<QToolButton *> buttons = item.control->findChildren<QToolButton *>();
    // If the counts ever differ, the control is left as it is rather than pairing buttons with the
    // wrong modes or reading past the array.
    if (buttons.size() != static_cast<int>(ModeSegments::modes.size()))
        return;
    bool any = false;
    for (int i = 0; i < buttons.size(); ++i) {
        const CommandState state =
            states.value(ViewerWindowCommands::segmentCommand(ModeSegments::modes[static_cast<size_t>(i)]));
        buttons[i]->setEnabled(state.enabled);
        // A mode that is not checked needs no call, as the exclusive group clears the other
        // button. If no mode is reported as checked, the previous segment stays pressed.
        if (state.checked.value_or(false))
            buttons[i]->setChecked(true);
        any = any || state.enabled;
    }
    // Disabling the container disables its segments with it. The flags set on the segments above
    // are remembered and take effect once the container is enabled again.
    item.control->setEnabled(any);
}

void ViewerToolbarController::applyDiffState(Item &item, const States &states)
{
    auto *button = qobject_cast<QToolButton *>(item.control);
    if (!m_host || !button)
        return;
    const CommandState state = states.value(Command::toggleDiff);
    const QString title = state.title.value_or(QString());
    button->setEnabled(state.enabled);
    // The title comes from the host's state, so the spoken name follows the command's current
    // wording rather than the label given when the item was added.
    button->setAccessibleName(title);
    setToggle(button, QStringLiteral("plus.forwardslash.minus"), state.checked.value_or(false));
    // The target the diff compares against, from its checked item.
    QString target;
    for (GitComparisonTarget candidate : allGitComparisonTargets) {
        // The loop does not stop at a match, so the last checked target would win. With none
        // checked the name stays empty.
        if (states.value(ViewerWindowCommands::comparisonCommand(candidate)).checked.value_or(false))
            target = ComparisonTargetPresentation::title(candidate);
    }
    const QString key = CommandTable::shortcutText(Command::toggleDiff);
    // Put together by hand because the target goes inside the brackets with the shortcut: title T,
    // target B and shortcut K give "T (B, K)".
    button->setToolTip(title + QStringLiteral(" (") + target + QStringLiteral(", ") + key + QLatin1Char(')'));
}

void ViewerToolbarController::applyDiffLayoutState(Item &item, const States &states)
{
    auto *button = qobject_cast<QToolButton *>(item.control);
    if (!m_host || !button)
        return;
    const CommandState state = states.value(Command::toggleDiffLayout);
    // The enabled state is applied apart from the pressed look, which is worked out again on each
    // refresh; a checked layout therefore shows as pressed once the command is enabled again.
    button->setEnabled(state.enabled);
    // Disabled, it never looks pressed: the layout only matters where a diff can show.
    setToggle(button, QStringLiteral("rectangle.split.2x1"), state.enabled && state.checked.value_or(false));
}

void ViewerToolbarController::applyLineNumbersState(Item &item, const States &states)
{
    auto *button = qobject_cast<QToolButton *>(item.control);
    if (!m_host || !button)
        return;
    const CommandState state = states.value(Command::toggleLineNumbers);
    button->setEnabled(state.enabled);
    // As with the diff layout, the button looks pressed only while enabled: checked but disabled
    // shows as unpressed, without changing the setting itself.
    setToggle(button, QStringLiteral("list.number"), state.enabled && state.checked.value_or(false));
    const QString title = state.title.value_or(QString());
    button->setToolTip(CommandTable::toolTip(title, Command::toggleLineNumbers));
    button->setAccessibleName(title);
}

void ViewerToolbarController::applyBookmarkState(Item &item, const States &states)
{
    auto *button = qobject_cast<QToolButton *>(item.control);
    if (!m_host || !button)
        return;
    const CommandState state = states.value(Command::toggleBookmark);
    // One flag picks both the filled glyph and the pressed look, so the two cannot disagree.
    // Unlike line numbers it does not depend on the command being enabled, so an existing bookmark
    // still shows on a disabled button.
    const bool marked = state.checked.value_or(false);
    const QString title = state.title.value_or(QString());
    button->setEnabled(state.enabled);
    button->setAccessibleName(title);
    setToggle(button, marked ? QStringLiteral("bookmark.fill") : QStringLiteral("bookmark"), marked);
    button->setToolTip(CommandTable::toolTip(title, Command::toggleBookmark));
}

} // namespace tandro
