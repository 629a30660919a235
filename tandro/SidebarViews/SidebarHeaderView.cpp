/*
 * Draws the sidebar's header: a chip for the base directory, the current folder with a menu of its
 * parents, the control buttons and the filter field. The view listens to the model's signals and
 * redraws from the model's state. Filter changes are written straight to the model's transient
 * state, while display settings, navigation and comparison targets are requested from the host.
 * rebuild() refreshes everything; rebuildFilterAndControls() is the part that suffices for a
 * keystroke, and it replaces the buttons just when their description has changed.
 */
#include "tandro/SidebarViews/SidebarHeaderView.h"

#include "TandroKit/Files/FileNameDisplay.h"
#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/Strings.h"
#include "tandro/Desktop/DesktopServices.h"
#include "tandro/Desktop/ShownName.h"
#include "tandro/Git/GitComparisonBaseResolver.h"
#include "tandro/SidebarViews/FileListRowDelegate.h"
#include "tandro/SidebarViews/SidebarPathMenu.h"
#include "tandro/SidebarViews/SidebarSymbols.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace tandro {

// The label's own text is set as well, since QLabel derives its size hints from it; painting uses
// m_fullText.
void ElidedLabel::setFullText(const QString &text)
{
    m_fullText = text;
    setText(text);
    updateGeometry();
    update();
}

// QLabel would ask for the width of the whole text, and a long name would then keep the sidebar
// from getting narrower. 24 px lets the layout shrink the label, and the painting elides.
QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(24, QLabel::minimumSizeHint().height());
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    // Elided anew at each paint, so a resize needs no handling of its own. Cutting the middle
    // keeps the start and the end of the name readable.
    const QString shown = fontMetrics().elidedText(m_fullText, Qt::ElideMiddle, width());
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

namespace {

QColor secondaryColor(const QPalette &palette)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.6);
    return color;
}

// The part after the last slash: "/home/user/src" gives "src". For "/" nothing is left after the
// slash, and an empty path has no name either; both are shown as "/".
QString folderName(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = slash < 0 ? path : path.mid(slash + 1);
    return name.isEmpty() ? QStringLiteral("/") : displayedFileName(name);
}

// The header's symbols sit in buttons of this size, so their icons line up
// with the rows' icons (8 px in) and trailing chevrons (8 px from the end).
constexpr int controlSize = 22;
// The space between a button's edge and its icon. With an icon of 16 px it would be (22 - 16) / 2
// = 3.
constexpr int controlInset = (controlSize - FileListRowDelegate::iconSize) / 2;
// Margin plus inset add up to the rows' margin: with a row margin of 8 and an inset of 3 the
// margin is 5, and the icon starts at 5 + 3 = 8.
constexpr int edgeMargin = FileListRowDelegate::rowMargin - controlInset;

constexpr int pathPadding = 3;     // inside the hover background, each side
constexpr int pathChevronGap = 3;  // between the name and the chevron
constexpr int pathChevronSize = 8; // the menu's chevron

} // namespace

SidebarPathButton::SidebarPathButton(QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setAttribute(Qt::WA_Hover);
    // It gives up width before the controls beside it do.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Measuring, eliding and painting all use this font. If one of them used the plain font(), the
// semi-bold name would be cut off or the chevron misplaced.
QFont SidebarPathButton::nameFont() const
{
    QFont bold = font();
    bold.setWeight(QFont::DemiBold);
    return bold;
}

void SidebarPathButton::setFolder(const QString &path, const QString &name)
{
    m_path = path;
    setText(name);
    updateGeometry();
    update();
}

// The width left for the name. A 100 px button with a menu has 100 - 6 - 11 = 83, without one 94.
// A button narrower than its padding gets 0, never a negative width.
int SidebarPathButton::nameRoom() const
{
    const int chevron = menu() ? pathChevronGap + pathChevronSize : 0;
    return std::max(0, width() - 2 * pathPadding - chevron);
}

QString SidebarPathButton::shownName() const
{
    return QFontMetrics(nameFont()).elidedText(text(), Qt::ElideMiddle, nameRoom());
}

// The full path is given when the name had to be elided, the menu's help when there is a menu.
// With neither the text is empty and event() shows no tooltip.
QString SidebarPathButton::toolTipText() const
{
    QStringList lines;
    if (menu())
        lines.append(localized("sidebar.path.menu.help"));
    if (shownName() != text())
        lines.append(m_path);
    return lines.join(QLatin1Char('\n'));
}

// The reverse of nameRoom(), with one pixel to spare: a 60 px name with a menu asks for 60 + 6 +
// 11 + 1 = 78, which leaves room for 61, so the name is not elided at its preferred width.
QSize SidebarPathButton::sizeHint() const
{
    const QFontMetrics metrics(nameFont());
    const int chevron = menu() ? pathChevronGap + pathChevronSize : 0;
    return QSize(metrics.horizontalAdvance(text()) + 2 * pathPadding + chevron + 1, metrics.height() + 6);
}

QSize SidebarPathButton::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    // A short name keeps its full width; a longer one may be squeezed down to 48 px.
    return QSize(std::min(hint.width(), 48), hint.height());
}

// Paints the whole button without QToolButton's own drawing, so the style adds no frame or menu
// arrow.
void SidebarPathButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette().color(QPalette::WindowText);
    // Without a menu a click does nothing, so the button then shows no hover or pressed background
    // and looks like a label.
    if (menu() && (underMouse() || isDown())) {
        QColor fill = ink;
        fill.setAlphaF(isDown() ? 0.14 : 0.08);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
    }
    painter.setFont(nameFont());
    painter.setPen(ink);
    const QRect nameRect(pathPadding, 0, nameRoom(), height());
    painter.drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft, shownName());
    if (menu()) {
        // The chevron follows the name as drawn, not the button's right edge, so it stays next to
        // a short name in a wide button.
        const int shownWidth = QFontMetrics(nameFont()).horizontalAdvance(shownName());
        const QRectF chevron(pathPadding + shownWidth + pathChevronGap, (height() - pathChevronSize) / 2.0 + 0.5,
                             pathChevronSize, pathChevronSize);
        SidebarSymbols::paint(painter, QStringLiteral("chevron.down"), chevron, secondaryColor(palette()));
    }
}

// The tooltip is worked out on request because it depends on the current width. Returning true
// keeps QToolButton from handling the event with its own stored tooltip.
bool SidebarPathButton::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const QString tip = toolTipText();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), tip, this);
        return true;
    }
    return QToolButton::event(event);
}

// The model must not be null here, as its signals are connected directly; the methods called later
// do check m_model. The widgets have to exist before applyPalette() and rebuild() at the end,
// which use them.
SidebarHeaderView::SidebarHeaderView(FileListModel *model, WeakInterface<FileListViewHost> delegate, QString home,
                                     QWidget *parent)
    : QWidget(parent), m_model(model), m_delegate(std::move(delegate)), m_home(std::move(home))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(edgeMargin, 6, edgeMargin, 6);
    column->setSpacing(2);

    m_chip = new QWidget(this);
    auto *chipRow = new QHBoxLayout(m_chip);
    // The chip's symbol is centred over the rows' icons and its name starts
    // where theirs do.
    chipRow->setContentsMargins(controlInset, 0, 0, 0);
    chipRow->setSpacing(6);
    m_chipIcon = new QLabel(m_chip);
    m_chipIcon->setFixedWidth(FileListRowDelegate::iconSize);
    m_chipIcon->setAlignment(Qt::AlignCenter);
    m_chipName = new ElidedLabel(m_chip);
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_chipName->setFont(caption);
    chipRow->addWidget(m_chipIcon);
    chipRow->addWidget(m_chipName, 1);
    column->addWidget(m_chip);
    // Under the chip, where its name starts.
    m_chipNote = new QLabel(this);
    m_chipNote->setFont(caption);
    m_chipNote->setWordWrap(true);
    // Inset, icon width and the chip row's spacing of 6; a change to that spacing has to be made
    // here too.
    m_chipNote->setContentsMargins(controlInset + FileListRowDelegate::iconSize + 6, 0, 0, 2);
    m_chipNote->hide();
    column->addWidget(m_chipNote);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0); // the folder name then starts where the rows' names do
    m_leading = new QHBoxLayout;
    m_leading->setSpacing(2);
    m_trailing = new QHBoxLayout;
    m_trailing->setSpacing(2);
    m_pathButton = new SidebarPathButton(this);
    row->addLayout(m_leading);
    row->addWidget(m_pathButton, 0);
    row->addStretch(1);
    row->addLayout(m_trailing);
    column->addLayout(row);

    m_filterField = new QLineEdit(this);
    m_filterField->setPlaceholderText(localized("sidebar.filter.placeholder"));
    m_filterField->setClearButtonEnabled(true);
    // Lets eventFilter() see Escape before the field does.
    m_filterField->installEventFilter(this);
    m_filterField->hide();
    column->addWidget(m_filterField);
    // textEdited is emitted for the user's edits and not for setText(), so text that
    // rebuildFilterAndControls() copies from the model is not sent back to it.
    connect(m_filterField, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_model)
            m_model->transient().setFilterText(text);
    });

    connect(&model->display(), &SidebarDisplayState::settingsChanged, this, &SidebarHeaderView::rebuild);
    // A keystroke in the filter changes neither the folder nor its path.
    connect(&model->transient(), &SidebarTransientState::filterTextChanged, this,
            &SidebarHeaderView::rebuildFilterAndControls);
    connect(&model->transient(), &SidebarTransientState::filterActiveChanged, this,
            &SidebarHeaderView::rebuildFilterAndControls);
    connect(model, &FileListModel::gitStatusChanged, this, &SidebarHeaderView::rebuild);
    connect(model, &FileListModel::baseDirectoryChanged, this, &SidebarHeaderView::rebuild);
    connect(model, &FileListModel::currentDirectoryChanged, this, &SidebarHeaderView::rebuild);
    applyPalette();
    rebuild();
}

// Collects the inputs from the model and the host. If either is gone its inputs keep their
// defaults, so a model can still be made.
SidebarHeaderControlsModel SidebarHeaderView::controlsModel() const
{
    SidebarHeaderControlsModel::Inputs inputs;
    if (m_model) {
        inputs.settings = m_model->display().settings();
        if (m_model->gitStatus())
            inputs.resolution = m_model->gitStatus()->comparison;
        inputs.baseDirectory = m_model->baseDirectory();
        inputs.hasFilterText = !m_model->transient().filterText().isEmpty();
        inputs.isFilterActive = m_model->transient().isFilterActive();
    }
    if (FileListViewHost *delegate = m_delegate.get())
        inputs.comparisonTarget = delegate->comparisonTarget();
    return SidebarHeaderControlsModel::make(inputs);
}

// Closing the filter also clears its text; otherwise a field no longer in sight would go on hiding
// rows.
void SidebarHeaderView::toggleFilter()
{
    if (!m_model)
        return;
    SidebarTransientState &transient = m_model->transient();
    if (transient.isFilterActive()) {
        transient.setFilterActive(false);
        transient.setFilterText(QString());
    } else {
        transient.setFilterActive(true);
    }
}

// Escape closes and clears the filter as toggleFilter() does. Returning true stops the key here,
// so the field does not handle it as well.
bool SidebarHeaderView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_filterField && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && m_model) {
        m_model->transient().setFilterActive(false);
        m_model->transient().setFilterText(QString());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The change is only asked for: nothing is altered here, and the header redraws when the display
// state signals settingsChanged.
void SidebarHeaderView::requestDisplayChange(const SidebarDisplayChange &change)
{
    if (FileListViewHost *delegate = m_delegate.get())
        delegate->fileListDidRequestDisplayChange(change);
}

void SidebarHeaderView::select(SidebarHeaderControl::Kind kind)
{
    switch (kind) {
    case SidebarHeaderControl::Kind::layoutMode:
        requestDisplayChange(SidebarDisplayChange::toggleLayoutMode());
        break;
    case SidebarHeaderControl::Kind::changedFilesOnly:
        requestDisplayChange(SidebarDisplayChange::toggleChangedFilesOnly());
        break;
    case SidebarHeaderControl::Kind::filter:
        toggleFilter();
        break;
    // Nothing to do: the button opens its menu by itself through InstantPopup.
    case SidebarHeaderControl::Kind::overflow:
        break;
    }
}

QToolButton *SidebarHeaderView::makeButton(const SidebarHeaderControl &control, const QStringList &detail)
{
    auto *button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setIconSize(QSize(FileListRowDelegate::iconSize, FileListRowDelegate::iconSize));
    button->setFixedSize(controlSize, controlSize);
    const QColor accent = palette().color(QPalette::Highlight);
    // The symbols are drawn in fixed colours taken from the palette now, which is why
    // changeEvent() has the buttons made again. An invalid QColor stands for no accent.
    button->setIcon(
        SidebarSymbols::icon(control.systemImage, secondaryColor(palette()), control.isAccented ? accent : QColor()));
    QStringList tip{localized(control.helpKey)};
    tip += detail;
    button->setToolTip(ShownName::toolTip(tip.join(QLatin1Char('\n'))));
    button->setProperty("controlKind", int(control.kind));
    // Copied for the lambda, since the control belongs to a list that is gone by the time of a
    // click.
    const auto kind = control.kind;
    connect(button, &QToolButton::clicked, this, [this, kind] { select(kind); });
    return button;
}

void SidebarHeaderView::applyPalette()
{
    QPalette chipPalette = m_chipName->palette();
    chipPalette.setColor(QPalette::WindowText, secondaryColor(palette()));
    m_chipName->setPalette(chipPalette);
    m_chipNote->setPalette(chipPalette);
}

void SidebarHeaderView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The path button is checked because a palette change may come while the constructor is still
    // creating the widgets.
    if (event->type() != QEvent::PaletteChange || !m_pathButton)
        return;
    // A new desktop theme: the dimmed texts and the drawn symbols take its
    // colours.
    applyPalette();
    // The controls model holds no colours, so it would compare equal and the buttons would keep
    // their old symbols. Clearing the flag forces new ones.
    m_hasShown = false;
    rebuild();
}

void SidebarHeaderView::rebuildChip()
{
    const std::optional<BaseDirectoryDescriptor> base = m_model ? m_model->baseDirectory() : std::nullopt;
    // Without a base directory the chip is hidden, and the rest of this method, which reads the
    // base, is skipped.
    m_chip->setVisible(base.has_value());
    const bool note = base && base->workingTreeOnly;
    m_chipNote->setVisible(note);
    m_chipNote->setText(note ? localized("sidebar.baseDirectory.workingTreeOnly") : QString());
    if (!base)
        return;
    const bool plain = base->kind == BaseDirectoryDescriptor::Kind::plainFolder;
    m_chipIcon->setPixmap(
        SidebarSymbols::pixmap(plain ? QStringLiteral("folder") : QStringLiteral("arrow.triangle.branch"), 12,
                               secondaryColor(palette()), devicePixelRatioF()));
    m_chipName->setFullText(base->name());
    // Three cases: repository, plain folder, and any other kind as an unusable repository. The
    // last shares the branch symbol with the first, so the tooltip is what tells them apart.
    const char *kindKey = base->kind == BaseDirectoryDescriptor::Kind::repository
                              ? "sidebar.baseDirectory.gitRepository"
                          : plain ? "sidebar.baseDirectory.plainFolder"
                                  : "sidebar.baseDirectory.unusableRepository";
    QStringList tip{localized("sidebar.baseDirectory.caption"), localized(kindKey),
                    displayedFileName(nativeBackedFileURL(base->path))};
    if (note)
        tip << localized("sidebar.baseDirectory.workingTreeOnly");
    m_chip->setToolTip(ShownName::toolTip(tip.join(QLatin1Char('\n'))));
}

void SidebarHeaderView::rebuildPathMenu()
{
    const QString directory = m_model ? m_model->currentDirectory() : QString();
    const QStringList parents = SidebarPathMenu::ancestors(directory, m_home);
    delete m_pathButton->menu();
    // With no ancestors to offer, removing the menu also removes the chevron, the hover background
    // and the menu's help, which all depend on menu().
    if (parents.isEmpty()) {
        m_pathButton->setMenu(nullptr);
        m_pathButton->setFolder(directory, folderName(directory));
        return;
    }
    auto *menu = new QMenu(m_pathButton);
    for (const QString &parent : parents) {
        menu->addAction(Desktop::fileTypeIcon(parent, true), folderName(parent), this, [this, parent] {
            if (FileListViewHost *delegate = m_delegate.get())
                delegate->fileListDidRequestNavigation(parent);
        });
    }
    // The menu is set before the folder: setFolder() has the layout ask for the size again, and
    // sizeHint() adds room for the chevron only if there is a menu.
    m_pathButton->setMenu(menu);
    m_pathButton->setFolder(directory, folderName(directory));
}

void SidebarHeaderView::rebuild()
{
    rebuildChip();
    rebuildPathMenu();
    rebuildFilterAndControls();
}

void SidebarHeaderView::rebuildFilterAndControls()
{
    const bool filterActive = m_model && m_model->transient().isFilterActive();
    // Compared first because setText() moves the cursor to the end. While the user types in the
    // middle of the text both sides are equal, and the cursor stays.
    if (m_model && m_filterField->text() != m_model->transient().filterText())
        m_filterField->setText(m_model->transient().filterText());
    if (filterActive != m_filterField->isVisible()) {
        m_filterField->setVisible(filterActive);
        // Focus is taken as the field appears; while it stays on screen, later rebuilds leave the
        // focus where it is.
        if (filterActive)
            m_filterField->setFocus(Qt::OtherFocusReason);
    }

    const SidebarHeaderControlsModel controls = controlsModel();
    // Most keystrokes change nothing here: going from "a" to "ab" leaves hasFilterText true, so
    // the buttons stay. On the first run m_shown holds nothing drawn, hence the flag.
    if (m_hasShown && controls == m_shown)
        return;
    m_shown = controls;
    m_hasShown = true;
    for (QHBoxLayout *layout : {m_leading, m_trailing}) {
        // Later: the clicked button may be the one asking for this rebuild.
        while (QLayoutItem *item = layout->takeAt(0)) {
            if (QWidget *widget = item->widget()) {
                // deleteLater() acts once control is back in the event loop; hidden now, the old
                // button does not show among the new ones until then.
                widget->hide();
                widget->deleteLater();
            }
            // takeAt() hands the layout item to the caller, and deleting the item does not delete
            // its widget.
            delete item;
        }
    }
    for (const SidebarHeaderControl &control : controls.leading)
        m_leading->addWidget(makeButton(control, {}));
    for (const SidebarHeaderControl &control : controls.trailing) {
        if (control.kind == SidebarHeaderControl::Kind::changedFilesOnly) {
            const QStringList detail = controls.comparisonDetail();
            m_trailing->addWidget(makeButton(control, detail));
            // A narrow second button beside the toggle: the wide one switches the filter, this one
            // opens the choice of comparison target.
            auto *targets = new QToolButton(this);
            targets->setAutoRaise(true);
            targets->setPopupMode(QToolButton::InstantPopup);
            targets->setIcon(SidebarSymbols::icon(QStringLiteral("chevron.down"), secondaryColor(palette())));
            targets->setIconSize(QSize(8, 8));
            targets->setFixedSize(14, controlSize);
            // Removes the arrow Qt draws on a button with a menu, as the icon is already a
            // chevron.
            targets->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
            targets->setToolTip(ShownName::toolTip(detail.join(QLatin1Char('\n'))));
            targets->setAccessibleName(localized("menu.view.comparisonTarget"));
            targets->setAccessibleDescription(detail.join(QStringLiteral(". ")));
            auto *menu = new QMenu(targets);
            // An action group is exclusive by default, so the targets act as radio items.
            auto *group = new QActionGroup(menu);
            for (const GitComparisonTarget target : controls.comparisonItems) {
                QAction *action = menu->addAction(ComparisonTargetPresentation::title(target));
                action->setCheckable(true);
                action->setChecked(target == controls.comparisonTarget);
                group->addAction(action);
                connect(action, &QAction::triggered, this, [this, target] {
                    if (FileListViewHost *delegate = m_delegate.get())
                        delegate->fileListDidRequestComparisonTarget(target);
                });
            }
            // setMenu() does not take ownership; the menu is a child of the button and is deleted
            // along with it.
            targets->setMenu(menu);
            m_trailing->addWidget(targets);
        } else if (control.kind == SidebarHeaderControl::Kind::overflow) {
            QToolButton *more = makeButton(control, {});
            more->setPopupMode(QToolButton::InstantPopup);
            more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
            auto *menu = new QMenu(more);
            // The sort orders are one choice among several: radio items in a
            // group of their own, set apart from the hidden-files switch.
            auto *sortOrders = new QActionGroup(menu);
            sortOrders->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
            bool sortOrderBefore = false;
            for (const SidebarOverflowItem &item : controls.overflowItems) {
                const bool sortOrder = item.change.kind == SidebarDisplayChange::Kind::setSortOrder;
                // A separator goes where the sort orders end: with two orders followed by the
                // hidden-files entry, it comes before the third item.
                if (sortOrderBefore && !sortOrder)
                    menu->addSeparator();
                sortOrderBefore = sortOrder;
                QAction *action = menu->addAction(localized(item.titleKey));
                action->setCheckable(true);
                // The hidden-files entry stays out of the group; inside it, ticking that entry
                // would untick the sort order.
                if (sortOrder)
                    sortOrders->addAction(action);
                // Setting the tick emits toggled, not triggered, so building the menu requests no
                // change.
                action->setChecked(item.isChecked);
                // Every choice is passed on, also the ticked sort order.
                connect(action, &QAction::triggered, this,
                        [this, change = item.change] { requestDisplayChange(change); });
            }
            more->setMenu(menu);
            m_trailing->addWidget(more);
        } else {
            m_trailing->addWidget(makeButton(control, {}));
        }
    }
}

} // namespace tandro
