/*
 * Shows the folder listing and turns mouse and keyboard input into selections and requests to a
 * FileListViewHost. A chosen row is written to the FileListModel first and reported to the host
 * after; changes in the model come back through its signals and are mirrored into Qt's selection.
 * While m_syncing is set, changes of Qt's current row are not taken for the user's choice. Left
 * clicks on rows bypass QListView's own selection, and keys are offered to handleKey before the
 * base class. FileListView itself only stacks the header above the list.
 */
#include "tandro/SidebarViews/FileListView.h"

#include "TandroKit/Files/PathKey.h"
#include "tandro/SidebarViews/FileListItemModel.h"
#include "tandro/SidebarViews/FileListRowDelegate.h"
#include "tandro/SidebarViews/SidebarContextMenu.h"
#include "tandro/SidebarViews/SidebarEmptyState.h"
#include "tandro/SidebarViews/SidebarHeaderView.h"
#include "tandro/SidebarViews/SidebarPathMenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tandro {

namespace {

// The first field says whether the entry is a file, the second whether it is open; a row without a
// disclosure counts as closed.
SidebarKeyAction::Target targetOf(const FileListEntry &entry)
{
    return {!entry.isFolder(), entry.disclosure && entry.disclosure->isOpen()};
}

} // namespace

SidebarListWidget::SidebarListWidget(FileListModel *model, WeakInterface<FileListViewHost> delegate, QString home,
                                     QWidget *parent)
    : QListView(parent), m_model(model), m_delegate(std::move(delegate)), m_home(std::move(home)),
      m_items(new FileListItemModel(model, this)), m_emptyState(new SidebarEmptyState(viewport()))
{
    // This comes before the connections below: it creates the selection model they use, and the
    // view's own reset handling must run before the modelReset handler restores the selection.
    setModel(m_items);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setItemDelegate(new FileListRowDelegate(this, this));
    // Each tick only repaints the viewport; the delegate derives the arc's angle from the time of
    // day.
    m_spinner.setInterval(80);
    connect(&m_spinner, &QTimer::timeout, viewport(), qOverload<>(&QWidget::update));
    // A reset drops Qt's current row and selection, so both are restored from the model. Each
    // reset also decides anew whether the spinner has to run.
    connect(m_items, &QAbstractItemModel::modelReset, this, [this] {
        syncSelectionFromModel();
        updateEmptyState();
        if (m_items->hasLoadingRows())
            m_spinner.start();
        else
            m_spinner.stop();
    });
    // The item model was built earlier and connected to the same signal, so its snapshot is
    // already refreshed when the row is looked up here.
    connect(model, &FileListModel::selectionChanged, this, &SidebarListWidget::syncSelectionFromModel);
    // Everything the placard reads, so it is redrawn also when the rows stay
    // empty (no reset): the filters, the folder, the listing's outcome.
    for (auto signal : {&FileListModel::hasLoadedEntriesChanged, &FileListModel::didFailListingChanged,
                        &FileListModel::currentDirectoryChanged, &FileListModel::entriesDirectoryChanged,
                        &FileListModel::gitStatusChanged})
        connect(model, signal, this, &SidebarListWidget::updateEmptyState);
    connect(&model->display(), &SidebarDisplayState::settingsChanged, this, &SidebarListWidget::updateEmptyState);
    connect(&model->transient(), &SidebarTransientState::filterTextChanged, this, &SidebarListWidget::updateEmptyState);
    // Turns current-row changes made by QListView itself, for example by a key that handleKey left
    // to it, into selections.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (m_syncing || !current.isValid())
            return;
        if (const FileListEntry *entry = m_items->entryAt(current.row()))
            commitSelection(entry->url);
    });
    model->tableFocuser().setTable(this, this);
    syncSelectionFromModel();
    updateEmptyState();
}

const FileListEntry *SidebarListWidget::entry(int row) const
{
    return m_items->entryAt(row);
}

std::optional<GitFileStatus> SidebarListWidget::fileStatus(const FileListEntry &entry) const
{
    return m_items->fileStatus(entry);
}

std::optional<GitFolderStatus> SidebarListWidget::folderStatus(const FileListEntry &entry) const
{
    return m_items->folderStatus(entry);
}

bool SidebarListWidget::reservesDisclosure() const
{
    return m_model && m_model->display().settings().layoutMode == SidebarLayoutMode::tree;
}

bool SidebarListWidget::isMenuTarget(int row) const
{
    // Matched by url, not by row, so the outline stays with the file if the rows shift while the
    // menu is open. With no menu open m_menuTarget is empty and equals no url.
    const FileListEntry *shown = entry(row);
    return shown && m_menuTarget == shown->url;
}

bool SidebarListWidget::isInWindow() const
{
    return window() && window()->isVisible();
}

void SidebarListWidget::takeKeyboardFocus()
{
    setFocus(Qt::OtherFocusReason);
}

void SidebarListWidget::scrollToRow(qsizetype row)
{
    scrollTo(m_items->index(int(row)));
}

// Changes Qt's selection silently: under m_syncing the currentChanged handler returns early, so
// neither the model nor the host hears of it. No row, or one past the end, clears both the
// selection and the current row.
void SidebarListWidget::selectOnlyRow(std::optional<qsizetype> row)
{
    m_syncing = true;
    if (row && *row < m_items->rowCount())
        selectionModel()->setCurrentIndex(m_items->index(int(*row)), QItemSelectionModel::ClearAndSelect);
    else
        selectionModel()->clear();
    m_syncing = false;
}

void SidebarListWidget::syncSelectionFromModel()
{
    if (!m_model)
        return;
    // The row must come from the snapshot m_items is showing, since a fresh one from the model
    // could number the rows differently.
    selectOnlyRow(m_items->snapshot().index(m_model->selection()));
}

void SidebarListWidget::updateEmptyState()
{
    if (!m_model)
        return;
    if (m_items->rowCount() > 0)
        m_emptyState->setContext(SidebarEmptyContext{});
    else
        m_emptyState->setContext(SidebarEmptyContext::of(*m_model));
    // The placard is a plain child of the viewport with no layout, so it is sized by hand, here
    // and in resizeEvent.
    m_emptyState->setGeometry(viewport()->rect());
}

// Repeats the constructor's registration, so a list that is shown again is set as the focuser's
// table even if another was set meanwhile.
void SidebarListWidget::showEvent(QShowEvent *event)
{
    QListView::showEvent(event);
    if (m_model)
        m_model->tableFocuser().setTable(this, this);
}

// Qt makes the first row current when the list takes the focus with none
// current; here a current row is a chosen file, so that would open it. The
// focus alone chooses nothing: the first arrow key lands on the first row.
void SidebarListWidget::focusInEvent(QFocusEvent *event)
{
    // Read before the base call, which may itself set a current row. A current row that was there
    // before is kept.
    const bool hadCurrent = currentIndex().isValid();
    m_syncing = true;
    QListView::focusInEvent(event);
    m_syncing = false;
    if (!hadCurrent && selectionModel() && !selectionModel()->hasSelection())
        selectionModel()->clearCurrentIndex();
}

void SidebarListWidget::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    m_emptyState->setGeometry(viewport()->rect());
}

// Tells what a click at x, counted from the row's left edge, does in the disclosure column. No
// value means the click missed the column and belongs to the row; the ignored kind means it hit
// the column but does nothing. At depth 1 the column covers 24 to 35. Only a collapsed folder
// expands: an expanded, empty, failed or loading one collapses.
std::optional<SidebarKeyAction> SidebarListWidget::disclosureAction(const FileListEntry &entry, int x)
{
    if (!entry.disclosure)
        return std::nullopt;
    const int start = FileListRowDelegate::disclosureStart(entry.depth);
    if (x < start || x >= start + FileListRowDelegate::disclosureWidth)
        return std::nullopt;
    if (!entry.isFolder())
        return SidebarKeyAction::of(SidebarKeyAction::Kind::ignored);
    return SidebarKeyAction::of(entry.disclosure->kind() == SidebarDisclosureState::Case::collapsed
                                    ? SidebarKeyAction::Kind::expand
                                    : SidebarKeyAction::Kind::collapse);
}

void SidebarListWidget::report(const FileListEntry &entry)
{
    if (FileListViewHost *delegate = m_delegate.get()) {
        if (entry.isFolder())
            delegate->fileListDidSelectFolder(entry.url);
        else
            delegate->fileListDidSelectFile(entry.url);
    }
}

// Path keys are compared rather than raw strings, so two spellings with the same key count as one
// file and nothing is reported. The selection is set before the lookup; a url that the entry index
// does not hold is selected but not reported.
void SidebarListWidget::commitSelection(const std::optional<QString> &url)
{
    if (!m_model)
        return;
    const std::optional<QString> current = m_model->selection();
    if (!url && !current)
        return;
    if (url && current && pathKey(*url) == pathKey(*current))
        return;
    m_model->setSelection(url);
    if (!url)
        return;
    if (const auto entry = m_model->entryIndex().entry(pathKey(*url)))
        report(*entry);
}

void SidebarListWidget::performRowAction(const SidebarKeyAction &action, const FileListEntry &entry)
{
    FileListViewHost *delegate = m_delegate.get();
    if (!delegate)
        return;
    switch (action.kind) {
    case SidebarKeyAction::Kind::navigateInto:
        delegate->fileListDidRequestNavigation(entry.url);
        break;
    case SidebarKeyAction::Kind::expand:
        delegate->fileListDidRequestExpand(entry);
        break;
    case SidebarKeyAction::Kind::collapse:
        delegate->fileListDidRequestCollapse(entry);
        break;
    case SidebarKeyAction::Kind::openFile:
        // A folder is not opened in the current tab, so that case does nothing; other dispositions
        // pass files and folders alike to the host.
        if (action.disposition == OpenDisposition::currentTab) {
            if (!entry.isFolder())
                delegate->fileListDidSelectFile(entry.url);
        } else {
            delegate->fileListDidRequestOpenElsewhere(entry.url, action.disposition);
        }
        break;
    default:
        break;
    }
}

// Action and entry are captured by value because the snapshot behind the entry may be replaced
// before the timer fires. With this widget as the context object, Qt drops the call if the widget
// is destroyed first.
void SidebarListWidget::performLater(const SidebarKeyAction &action, const FileListEntry &entry)
{
    // After the platform has finished the click.
    QTimer::singleShot(0, this, [this, action, entry] { performRowAction(action, entry); });
}

// Takes the entry by value: setting the selection can lead to a refresh that replaces the snapshot
// the caller's pointer looks into, and the entry is still needed for the report.
void SidebarListWidget::handleRowTap(FileListEntry entry, Qt::KeyboardModifiers modifiers)
{
    // On macOS Qt reports Control as MetaModifier and Command as ControlModifier, so a
    // Control-click is left to the context menu and a Command-click opens the row elsewhere.
    if (modifiers.testFlag(Qt::MetaModifier))
        return; // the context menu's click
    if (modifiers.testFlag(Qt::ControlModifier)) {
        if (FileListViewHost *delegate = m_delegate.get())
            delegate->fileListDidRequestOpenElsewhere(entry.url, modifiers.testFlag(Qt::ShiftModifier)
                                                                     ? OpenDisposition::newWindow
                                                                     : OpenDisposition::newTab);
        return;
    }
    if (m_model)
        m_model->setSelection(entry.url);
    report(entry);
    // Focus is asked for only once the mouse event is over; the guarded pointer covers a model
    // that is gone by then.
    QPointer<FileListModel> model(m_model);
    QTimer::singleShot(0, this, [model] {
        if (model)
            model->tableFocuser().requestFocus();
    });
}

void SidebarListWidget::handleDoubleTap(FileListEntry entry, int x)
{
    // The first press on the disclosure column has already queued its expand or collapse, so a
    // double click adds nothing there and the folder does not toggle back.
    if (disclosureAction(entry, x) || !m_model)
        return;
    performLater(SidebarKeyAction::doubleClickAction(targetOf(entry), m_model->display().settings().layoutMode), entry);
}

void SidebarListWidget::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Outside the rows the index is invalid, its row is -1 and this is null.
    const FileListEntry *entry = m_items->entryAt(index.row());
    if (event->button() == Qt::MiddleButton && index.isValid() && entry) {
        // As in a browser: the row opens in a new tab, the selection stays.
        if (FileListViewHost *delegate = m_delegate.get())
            delegate->fileListDidRequestOpenElsewhere(entry->url, OpenDisposition::newTab);
        return;
    }
    if (event->button() == Qt::RightButton) {
        // The context menu follows for the row; the list's own press would
        // make the row current, and a current row is a chosen file.
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton || !index.isValid() || !entry) {
        QListView::mousePressEvent(event);
        return;
    }
    // Converts from viewport to row coordinates, which the disclosure test expects; visualRect
    // accounts for scrolling.
    const int x = event->position().toPoint().x() - visualRect(index).left();
    m_pressWasChevron = false;
    if (const auto action = disclosureAction(*entry, x)) {
        m_pressWasChevron = true;
        performLater(*action, *entry);
        return;
    }
    // The list's own click selection is not used: a Ctrl-click must leave
    // the selection alone, a plain click reports even an unchanged row.
    handleRowTap(*entry, event->modifiers());
}

void SidebarListWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // A left press on a row is handled without QListView, so its release is kept from it too.
    if (event->button() == Qt::LeftButton)
        return;
    QListView::mouseReleaseEvent(event);
}

void SidebarListWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const FileListEntry *entry = m_items->entryAt(index.row());
    // The base class is not called, so QListView's own activation by double click does not happen.
    if (event->button() != Qt::LeftButton || !entry)
        return;
    handleDoubleTap(*entry, event->position().toPoint().x() - visualRect(index).left());
}

void SidebarListWidget::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    const FileListEntry *entry = m_items->entryAt(index.row());
    if (!entry || !m_model)
        return;
    QMenu *menu = SidebarContextMenu::build(*entry, m_model, m_delegate, this);
    // The popup call below returns at once, so the outline cannot be removed after it; the
    // aboutToHide handler does that. Both changes need an explicit repaint, as no model data
    // changed.
    m_menuTarget = entry->url;
    viewport()->update();
    connect(menu, &QMenu::aboutToHide, this, [this] {
        m_menuTarget.reset();
        viewport()->update();
    });
    menu->popup(event->globalPos());
}

// Selects and reports in one step. False means there was no row to go to; handleKey passes that on
// and keyPressEvent then offers the key to QListView.
bool SidebarListWidget::move(const std::optional<FileListEntry> &entry)
{
    if (!entry || !m_model)
        return false;
    m_model->setSelection(entry->url);
    report(*entry);
    return true;
}

bool SidebarListWidget::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (!m_model)
        return false;
    const FileListSnapshot snapshot = m_model->listSnapshot();
    const std::optional<QString> selection = m_model->selection();
    // Empty when nothing is selected or the selected file is not among the visible rows, for
    // instance when the filter hides it.
    const std::optional<FileListEntry> selected = snapshot.entry(selection);
    const std::optional<SidebarKeyAction::Target> target =
        selected ? std::optional<SidebarKeyAction::Target>(targetOf(*selected)) : std::nullopt;
    const SidebarKeyAction action =
        SidebarKeyAction::action(key, modifiers, target, m_model->display().settings().layoutMode);
    using Kind = SidebarKeyAction::Kind;
    switch (action.kind) {
    case Kind::ignored:
        return false;
    case Kind::selectNext: {
        // With no visible row selected, moving down starts at the first selectable row. Moving up
        // has no such start.
        const auto at = snapshot.index(selection);
        if (!at)
            return move(snapshot.firstSelectable());
        return move(snapshot.next(selection)); // none after the last row: no wrap
    }
    case Kind::selectPrevious:
        return move(snapshot.previous(selection));
    case Kind::navigateToParent: {
        const QStringList parents = SidebarPathMenu::ancestors(m_model->currentDirectory(), m_home);
        // Without an ancestor the key is left unhandled; otherwise it counts as handled even if
        // the host is gone.
        if (parents.isEmpty())
            return false;
        if (FileListViewHost *delegate = m_delegate.get())
            delegate->fileListDidRequestNavigation(parents.first());
        return true;
    }
    case Kind::selectParent:
        if (!selection)
            return false;
        return move(snapshot.parent(*selection));
    // These four act on a visible selected row; without one the key goes on to QListView.
    case Kind::openFile:
    case Kind::navigateInto:
    case Kind::expand:
    case Kind::collapse:
        if (!selected)
            return false;
        performRowAction(action, *selected);
        return true;
    }
    return false;
}

void SidebarListWidget::keyPressEvent(QKeyEvent *event)
{
    if (handleKey(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

FileListView::FileListView(FileListModel *model, WeakInterface<FileListViewHost> delegate, const QString &home,
                           QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new SidebarHeaderView(model, delegate, home, this);
    m_list = new SidebarListWidget(model, delegate, home, this);
    layout->addWidget(m_header);
    // The stretch factor gives the list the spare height, so the header does not grow with the
    // sidebar.
    layout->addWidget(m_list, 1);
}

} // namespace tandro
