/*
 * Shows the contents of one folder as a four-column table with an item count above it. State
 * enters through setInputs, called by the owner, by sidebar signals or by setDocument; it lists
 * again where needed and then calls present, which fills the table, count and empty message. Rows
 * come from the sidebar's shared listing or from a background listing kept in m_cached, while file
 * details load separately and fill in later. Both background loads carry a run number, and a
 * result whose number is no longer current is dropped.
 */
#include "tandro/SidebarViews/FolderListingView.h"

#include "TandroKit/Files/FileNameDisplay.h"
#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/Foundation/Strings.h"
#include "tandro/Desktop/ShownName.h"
#include "tandro/Sidebar/SidebarExpansion.h"
#include "tandro/SidebarViews/FileListRowDelegate.h"
#include "tandro/SidebarViews/SidebarEmptyState.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QWindow>

namespace tandro {

namespace {

// The values are the model's column indexes. kindColumn has to stay last: columnCount and the
// dataChanged range both end at it.
enum Column { nameColumn, modifiedColumn, sizeColumn, kindColumn };

QColor secondary(const QPalette &palette)
{
    QColor color = palette.color(QPalette::Text);
    color.setAlphaF(0.6);
    return color;
}

} // namespace

// A flat model over the displayed rows. It does not notice changes to the details it points at, so
// whoever replaces them has to emit dataChanged.
class FolderListingView::Rows final : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // NameCellDelegate keeps a reference to this vector, so its contents may be replaced but the
    // model has to outlive every use of the delegate's rows.
    std::vector<FileListEntry> entries;
    const QHash<QString, FolderListingMetadata> *metadata = nullptr;

    // A row has no children. Answering 0 for a valid parent keeps the tree view from finding the
    // same rows again below each row.
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(entries.size()); }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(kindColumn) + 1; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // The cast turns the row -1 of an invalid index into a huge number, so one comparison
        // rejects both ends.
        if (size_t(index.row()) >= entries.size())
            return {};
        const FileListEntry &entry = entries[size_t(index.row())];
        if (index.column() == nameColumn && role == Qt::DisplayRole)
            return displayedFileName(entry.name());
        if (index.column() == nameColumn && role == Qt::ToolTipRole)
            return ShownName::toolTip(displayedFileName(entry.name()));
        // Other roles get nothing here because the name cell is painted from the entry itself, not
        // from model data.
        if (index.column() == nameColumn)
            return {};
        // The default iterator only fills the type when there is no map; the next test checks the
        // pointer first, so it is never compared or read.
        const auto found =
            metadata ? metadata->constFind(entry.url) : QHash<QString, FolderListingMetadata>::const_iterator();
        // Until the details of a row have arrived its other columns stay blank.
        if (!metadata || found == metadata->constEnd())
            return {};
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignVCenter | (index.column() == kindColumn ? Qt::AlignLeft : Qt::AlignRight));
        if (role != Qt::DisplayRole)
            return {};
        const QLocale locale;
        switch (index.column()) {
        case modifiedColumn:
            // Removing ":ss" turns a pattern such as "HH:mm:ss" into "HH:mm"; a pattern without it
            // passes unchanged.
            if (!found->modified)
                return QString();
            // A numeric date and the time without seconds.
            return locale.toString(found->modified->toLocalTime().date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                   locale.toString(found->modified->toLocalTime().time(),
                                   locale.timeFormat(QLocale::ShortFormat).remove(QStringLiteral(":ss")));
        // Units are steps of 1024 with one decimal, so 1536 bytes read as 1.5 kB in an English
        // locale. An unknown size is left blank, which keeps it apart from a size of zero.
        case sizeColumn:
            return found->size ? locale.formattedDataSize(*found->size, 1, QLocale::DataSizeTraditionalFormat)
                               : QString();
        case kindColumn:
            return found->kind.value_or(QString());
        }
        return {};
    }

    // A reset makes the view forget its selection and current row, so present calls this only when
    // the rows really differ.
    void setEntries(std::vector<FileListEntry> rows)
    {
        beginResetModel();
        entries = std::move(rows);
        endResetModel();
    }
};

namespace {

// The name column reuses the sidebar's row cell, without git badges.
class NameCellDelegate final : public QStyledItemDelegate, private FileListRowDelegateHost {
public:
    // `rows` are the entries of `model`, and live as long as it.
    NameCellDelegate(QObject *model, const std::vector<FileListEntry> &rows, QObject *parent)
        : QStyledItemDelegate(parent), m_model(model), m_rows(rows), m_cell(this, this)
    {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The columns beside the name use the standard painting with muted, slightly smaller text:
        // 10 pt becomes 9.2 pt. The option is const, hence the copy.
        if (index.column() != nameColumn) {
            QStyleOptionViewItem opt = option;
            opt.palette.setColor(QPalette::Text, secondary(option.palette));
            opt.font.setPointSizeF(opt.font.pointSizeF() * 0.92);
            QStyledItemDelegate::paint(painter, opt, index);
            return;
        }
        m_cell.paint(painter, option, index);
    }
    // The name cell's size is used for every column, which suits the uniform row heights the table
    // is set to.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return m_cell.sizeHint(option, index);
    }

private:
    // FileListRowDelegateHost
    const FileListEntry *entry(int row) const override
    {
        // The model is tested before the rows are touched, because the reference is valid only
        // while the model lives. A negative row becomes huge in the cast and gives null.
        return m_model && size_t(row) < m_rows.size() ? &m_rows[size_t(row)] : nullptr;
    }
    std::optional<GitFileStatus> fileStatus(const FileListEntry &) const override { return std::nullopt; }
    std::optional<GitFolderStatus> folderStatus(const FileListEntry &) const override { return std::nullopt; }
    bool reservesDisclosure() const override { return false; }

    QPointer<QObject> m_model;
    const std::vector<FileListEntry> &m_rows;
    FileListRowDelegate m_cell;
};

// Qt makes the first row current when the list takes the focus; it would show
// as chosen though the user chose nothing. Until the user moves or picks, no
// row is current: the first arrow key then lands on the first row.
class ListingTable final : public QTreeView {
public:
    using QTreeView::QTreeView;

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        // This has to be read before the base call, which may itself make the first row current. A
        // row that was current before the focus came is kept.
        const bool hadCurrent = currentIndex().isValid();
        QTreeView::focusInEvent(event);
        if (!hadCurrent && selectionModel() && !selectionModel()->hasSelection())
            selectionModel()->clearCurrentIndex();
    }
};

} // namespace

FolderListingView::FolderListingView(QWidget *parent) : QWidget(parent), m_rows(new Rows(this))
{
    // The model reads the map in place, so refreshMetadata can swap its contents without handing
    // it over again.
    m_rows->metadata = &m_metadata;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new QLabel(this);
    m_header->setContentsMargins(12, 4, 12, 4);
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_header->setFont(caption);
    applyHeaderPalette();
    // Stays hidden until present has a count or a failure to show.
    m_header->hide();
    layout->addWidget(m_header);

    m_table = new ListingTable(this);
    m_table->setModel(m_rows);
    m_table->setRootIsDecorated(false);
    m_table->setUniformRowHeights(true);
    m_table->setHeaderHidden(true);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAllColumnsShowFocus(true);
    m_table->setItemDelegate(new NameCellDelegate(m_rows, m_rows->entries, m_table));
    QHeaderView *header = m_table->header();
    // With the last section stretching, the kind column would take the spare width that is meant
    // for the name.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(nameColumn, QHeaderView::Stretch);
    // Each fixed column gets 8 pixels on top of its width, so modified is 128, size 72 and kind
    // 158 wide.
    for (const auto &[column, width] : {std::pair{modifiedColumn, 120}, {sizeColumn, 64}, {kindColumn, 150}}) {
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        header->resizeSection(column, width + 8);
    }
    connect(m_table, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { openRow(index.row()); });
    // Return opens the selected row as a double-click does.
    m_table->installEventFilter(this);
    layout->addWidget(m_table, 1);

    // A child of the viewport outside any layout: present and resizeEvent have to set its geometry
    // by hand.
    m_emptyState = new SidebarEmptyState(m_table->viewport());

    m_activation.setSingleShot(true);
    m_activation.setInterval(150);
    // The listing and the details are refreshed separately. Clearing the remembered URLs matters,
    // since refreshMetadata would otherwise skip rows it has already loaded.
    connect(&m_activation, &QTimer::timeout, this, [this] {
        refreshListing();
        m_metadataURLs.clear(); // the details are read again
        refreshMetadata();
    });
    // The window is null when focus leaves the application, and that is no reason to list again.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *window) {
        if (window)
            noteWindowActivated();
    });
}

// Starting a running timer restarts it: activations at 0 and 100 ms give one refresh, at 250 ms.
void FolderListingView::noteWindowActivated()
{
    m_activation.start();
}

// Takes inputs from the sidebar now and again at each of its signals below. The model must not be
// null here, though it may be destroyed later.
void FolderListingView::bindSidebar(FileListModel *model, const QString &directory, std::optional<QString> openFile,
                                    qint64 metadataRevision)
{
    if (m_sidebar)
        disconnect(m_sidebar, nullptr, this, nullptr);
    m_sidebar = model;
    // Both are stored before the first update, which reads them back from m_inputs.
    m_inputs.openFile = std::move(openFile);
    m_inputs.metadataRevision = metadataRevision;
    // The document is read when the sidebar changes, not captured: it may
    // have moved since (setDocument).
    const auto update = [this, directory] {
        if (!m_sidebar)
            return;
        const SidebarDisplaySettings &settings = m_sidebar->display().settings();
        // The values are positional and have to follow the order of the fields in Inputs.
        setInputs(Inputs{directory, settings.sortOrder, settings.showHiddenFiles, m_sidebar->listFilter(),
                         m_sidebar->listingSource(directory), m_inputs.openFile, m_inputs.metadataRevision});
    };
    // Every signal runs the same full update; setInputs works out by comparison what has to be
    // done.
    for (auto signal :
         {&FileListModel::entriesChanged, &FileListModel::entriesDirectoryChanged,
          &FileListModel::currentDirectoryChanged, &FileListModel::didFailListingChanged,
          &FileListModel::hasLoadedEntriesChanged, &FileListModel::gitStatusChanged, &FileListModel::selectionChanged})
        connect(model, signal, this, update);
    connect(&model->display(), &SidebarDisplayState::settingsChanged, this, update);
    connect(&model->transient(), &SidebarTransientState::filterTextChanged, this, update);
    update();
}

void FolderListingView::setDocument(const std::optional<QString> &openFile, qint64 metadataRevision)
{
    if (openFile == m_inputs.openFile && metadataRevision == m_inputs.metadataRevision)
        return;
    // The change is made on a copy because setInputs compares its argument with m_inputs to find
    // what is new.
    Inputs next = m_inputs;
    next.openFile = openFile;
    next.metadataRevision = metadataRevision;
    setInputs(next);
}

void FolderListingView::setInputs(const Inputs &inputs)
{
    // Filter and open file are missing here on purpose of the design: displayedEntries applies
    // them to rows already listed. A shared source is read afresh at each call, so only the switch
    // between shared and own counts. An empty previous folder means nothing was listed yet.
    const bool relist = inputs.directory != m_inputs.directory || inputs.sortOrder != m_inputs.sortOrder ||
                        inputs.showHiddenFiles != m_inputs.showHiddenFiles ||
                        inputs.source.isOwnListing() != m_inputs.source.isOwnListing() || m_inputs.directory.isEmpty();
    const bool newRevision = inputs.metadataRevision != m_inputs.metadataRevision;
    // Has to follow the comparisons above and come before refreshListing, which reads the new
    // values from m_inputs.
    m_inputs = inputs;
    if (relist)
        refreshListing();
    // Forgetting the URLs makes the refreshMetadata call at the end of present load again even for
    // identical rows.
    if (newRevision)
        m_metadataURLs.clear();
    // An own listing arrives later. Until then a new sort order still shows the cached rows of the
    // same folder, while a new folder shows none.
    present();
}

std::optional<SharedFolderListing> FolderListingView::currentListing() const
{
    if (!m_inputs.source.isOwnListing())
        return m_inputs.source.sharedListing();
    // A listing made for another folder is not this folder's: still loading.
    if (m_cached && m_cached->directoryKey == pathKey(m_inputs.directory))
        return m_cached->listing;
    return std::nullopt;
}

// Builds the rows afresh from the current listing on each call. None means still waiting; an empty
// vector means a folder with nothing to show.
std::optional<std::vector<FileListEntry>> FolderListingView::displayedEntries() const
{
    const std::optional<SharedFolderListing> listing = currentListing();
    if (!listing)
        return std::nullopt;
    std::vector<FileListEntry> rows =
        DirectoryLister::appendingOpenFile(m_inputs.openFile, listing->entries, m_inputs.directory);
    // Shared rows are taken as they come and filtered only when the open file was added, which the
    // size tells: 10 rows became 11. Own rows are always filtered here.
    if (m_inputs.source.isOwnListing() || rows.size() != listing->entries.size())
        rows = m_inputs.filter.apply(rows, m_inputs.directory);
    // The sidebar's tree rows bring their disclosures, but the listing shows
    // one level and opens a folder rather than expanding it: a folder row
    // takes the drill-in mark instead of an arrow that could not act.
    for (FileListEntry &row : rows)
        row.disclosure.reset();
    return rows;
}

std::optional<QString> FolderListingView::itemCountHeader() const
{
    const std::optional<std::vector<FileListEntry>> rows = displayedEntries();
    if (!rows)
        return std::nullopt;
    // Rows exist only when a listing does, so it can be read without a test. A failure takes the
    // place of the count.
    if (currentListing()->didFailEnumeration)
        return localized("folder.enumerationFailed");
    if (rows->size() == 1)
        return localized("folderListing.itemCount.one");
    return localized("folderListing.itemCount %lld").arg(rows->size());
}

void FolderListingView::refreshListing()
{
    // Counted up even when the sidebar supplies the rows, so that an own listing still under way
    // is dropped after the switch.
    const quint64 run = ++m_listingRun;
    if (!m_inputs.source.isOwnListing())
        return;
    // Copies for the background work, as m_inputs may change on the main thread meanwhile.
    const QString directory = m_inputs.directory;
    const SortOrder order = m_inputs.sortOrder;
    const bool hidden = m_inputs.showHiddenFiles;
    const auto listing = withBlockingWork(WorkPriority::userInitiated, [directory, order, hidden] {
        return DirectoryLister::childEntries(directory, order, hidden);
    });
    continueOnMainThread(listing, this,
                         [this, run, directory](const std::optional<std::vector<FileListEntry>> &children) {
                             if (run != m_listingRun)
                                 return; // a newer run is on its way: store nothing from this one
                             // No result means the listing failed. It is stored as an empty
                             // listing with the failure flag set, which ends the waiting state.
                             const std::vector<FileListEntry> rows =
                                 SidebarRowBuilder::rows(children.value_or(std::vector<FileListEntry>{}), {}, false);
                             m_cached = CachedListing{pathKey(directory), SharedFolderListing{rows, !children}};
                             present();
                         });
}

void FolderListingView::refreshMetadata()
{
    const std::optional<std::vector<FileListEntry>> rows = displayedEntries();
    if (!rows)
        return;
    QStringList urls;
    for (const FileListEntry &row : *rows)
        urls.append(row.url);
    // present calls this every time, so an unchanged list must cost nothing. The order counts too:
    // sorted differently, the same rows load again.
    if (urls == m_metadataURLs)
        return;
    // Noted before the load ends, so that calls in the meantime do not start it again.
    m_metadataURLs = urls;
    const quint64 run = ++m_metadataRun;
    continueOnMainThread(
        FolderListingMetadata::load(urls), this, [this, run](const QHash<QString, FolderListingMetadata> &details) {
            if (run != m_metadataRun)
                return;
            m_metadata = details;
            // Tells the view that the cells changed without a reset, so the selection survives.
            // Three rows give the range (0,0) to (2,3); with none there is no valid index to name.
            if (m_rows->rowCount({}) > 0)
                emit m_rows->dataChanged(m_rows->index(0, 0), m_rows->index(m_rows->rowCount({}) - 1, kindColumn));
        });
}

void FolderListingView::present()
{
    const std::optional<std::vector<FileListEntry>> rows = displayedEntries();
    const std::vector<FileListEntry> shown = rows.value_or(std::vector<FileListEntry>{});
    if (shown != m_rows->entries) {
        m_rows->setEntries(shown);
    }
    const std::optional<QString> header = itemCountHeader();
    m_header->setVisible(header.has_value());
    m_header->setText(header.value_or(QString()));
    // Only a finished listing without rows gets a message; while rows is none the folder is still
    // loading.
    if (rows && rows->empty()) {
        const FileListFilter &filter = m_inputs.filter;
        SidebarEmptyContext context;
        if (const SidebarGitStatus *status = filter.gitChangeFilter(m_inputs.directory))
            context.activeGitChangeFilter = *status;
        context.filterText = filter.filterText;
        // A temporary entry is made just to derive the folder's name from its path as rows do.
        context.directoryName = FileListEntry{m_inputs.directory, {}, {}, 0, {}}.name();
        context.didFailEnumeration = currentListing() && currentListing()->didFailEnumeration;
        context.hasLoadedEntries = true;
        m_emptyState->setContext(context);
    } else {
        m_emptyState->setContext(SidebarEmptyContext{});
    }
    m_emptyState->setGeometry(m_table->viewport()->rect());
    refreshMetadata();
}

void FolderListingView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_emptyState->setGeometry(m_table->viewport()->rect());
}

// The label's text colour is set explicitly, so it no longer follows the parent by itself. It is
// therefore derived anew from this widget's palette.
void FolderListingView::applyHeaderPalette()
{
    QPalette headerPalette = palette();
    headerPalette.setColor(QPalette::WindowText, secondary(palette()));
    m_header->setPalette(headerPalette);
}

void FolderListingView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The count's muted colour follows a change of theme.
    if (event->type() == QEvent::PaletteChange)
        applyHeaderPalette();
}

bool FolderListingView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_table && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Without a current row the key goes on to the table. Otherwise it is consumed here, so
        // the table does not act on it as well.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_table->currentIndex().isValid()) {
            openRow(m_table->currentIndex().row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FolderListingView::openRow(int row)
{
    if (row < 0 || size_t(row) >= m_rows->entries.size())
        return;
    // A copy, because a receiver of the signal may change the inputs and so replace the rows while
    // the path is still in use.
    const FileListEntry entry = m_rows->entries[size_t(row)];
    if (entry.isFolder())
        emit folderOpenRequested(entry.url);
    else
        emit fileOpenRequested(entry.url);
}

} // namespace tandro
