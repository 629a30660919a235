#include "tandro/Windows/BlankTabWindowController.h"

#include "TandroKit/Foundation/Strings.h"
#include "tandro/Document/ViewerDisplayOptionsApplier.h"
#include "tandro/SidebarViews/FolderListingView.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerSplitView.h"
#include "tandro/Windows/ViewerToolbar.h"
#include "tandro/Windows/WindowFolderListing.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace tandro {

BlankTabWindowController::BlankTabWindowController(
    std::function<void(const QString &, ViewerDocumentWindow *)> openFile, std::optional<QString> folder,
    bool sidebarCollapsed)
    : m_openFile(std::move(openFile)), m_window(std::make_unique<ViewerDocumentWindow>(ViewerWindowKind::viewer))
{
    m_window->setController(this);
    m_window->setObjectName(QStringLiteral("BlankTab"));

    // The same toolbar as a viewer window's, so switching between the tabs
    // keeps it in place; without a document its items stay disabled, and so
    // does the sidebar toggle while a blank tab has no sidebar.
    QPointer<BlankTabWindowController> self = this;
    ViewerToolbarController::SidebarToggle sidebar;
    sidebar.toggle = [self] {
        if (self && self->m_split)
            self->m_split->toggleSidebar();
    };
    sidebar.isShown = [self] { return self && self->m_split && !self->m_split->resolvedSidebarCollapsed(); };
    m_toolbar = new ViewerToolbarController(m_window.get(), nullptr, true, std::move(sidebar));

    auto *outer = new QVBoxLayout(m_window.get());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_toolbar->toolbar());
    auto *layout = new QVBoxLayout;
    outer->addLayout(layout, 1);
    if (folder) {
        m_folder = QFileInfo(*folder).absoluteFilePath();
        makeFolderContent(*layout, sidebarCollapsed);
    } else {
        makePlaceholder(*layout);
    }
    m_toolbar->refreshToolbarState();
    m_toolbar->control(ViewerToolbarController::sidebarItem)->setEnabled(m_split != nullptr);
    applyTitle();
}

BlankTabWindowController::~BlankTabWindowController() = default;

void BlankTabWindowController::makePlaceholder(QVBoxLayout &layout)
{
    layout.addStretch(1);
    auto *label = new QLabel(localized("windows.blankTab.title"));
    label->setAlignment(Qt::AlignCenter);
    label->setEnabled(false); // the placeholder's muted text
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    label->setFont(font);
    layout.addWidget(label);
    auto *button = new QPushButton(localized("windows.blankTab.open"));
    button->setAccessibleName(localized("windows.blankTab.open"));
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(button);
    row->addStretch(1);
    layout.addSpacing(8);
    layout.addLayout(row);
    layout.addStretch(1);
    connect(button, &QPushButton::clicked, this, &BlankTabWindowController::showOpenPanel);
    m_window->setFocusProxy(button);
}

void BlankTabWindowController::makeFolderContent(QVBoxLayout &layout, bool sidebarCollapsed)
{
    QPointer<BlankTabWindowController> self = this;
    m_listing = WindowFolderListing::make(
        *m_folder, std::nullopt,
        [self](const QString &file) {
            if (self)
                self->selectFile(file);
        },
        [self](const QString &folder) {
            if (self)
                self->navigateToFolder(folder);
        });
    // The listing fills the tab until folder tabs get a sidebar of their
    // own: an empty pane beside it would only look broken.
    Q_UNUSED(sidebarCollapsed);
    layout.addWidget(m_listing, 1);
    m_window->setFocusProxy(m_listing->table());
}

ViewerDocumentWindow *BlankTabWindowController::documentWindow() const
{
    return m_window.get();
}

std::optional<QString> BlankTabWindowController::presentedFolder() const
{
    return m_folder;
}

void BlankTabWindowController::applyTitle()
{
    // A folder tab is named after its folder and represents it.
    m_window->setWindowTitle(m_folder ? QFileInfo(*m_folder).fileName() : localized("menu.file.newTab"));
    m_window->setWindowFilePath(m_folder.value_or(QString()));
}

void BlankTabWindowController::applyFolderOptions(const CLIOpenOptions &options)
{
    if (!m_folder)
        return;
    FolderOptionsWindow window;
    window.showsHiddenFiles = [this] { return m_listing && m_listing->inputs().showHiddenFiles; };
    window.overrideListing = [this](std::optional<CLISortOrderOption> order, std::optional<bool> hidden) {
        if (!m_listing)
            return;
        FolderListingView::Inputs inputs = m_listing->inputs();
        if (order)
            inputs.sortOrder =
                *order == CLISortOrderOption::alphabetical ? SortOrder::alphabetical : SortOrder::foldersFirst;
        if (hidden)
            inputs.showHiddenFiles = *hidden;
        m_listing->setInputs(inputs);
    };
    if (m_split)
        window.setSidebarCollapsed = [this](bool collapsed) { m_split->setSidebarCollapsed(collapsed); };
    window.comparisonTarget = [this] { return m_comparisonTarget; };
    window.setComparisonTarget = [this](GitComparisonTarget target) { m_comparisonTarget = target; };
    ViewerDisplayOptionsApplier::applyToFolderWindow(options, window);
}

void BlankTabWindowController::showOpenPanel()
{
    QPointer<BlankTabWindowController> self = this;
    const QString path = QFileDialog::getOpenFileName(m_window.get());
    // The tab may have closed while the dialog was open.
    if (!self || path.isEmpty() || !m_openFile)
        return;
    m_openFile(path, m_window.get());
}

void BlankTabWindowController::selectFile(const QString &path)
{
    // After the listing has finished with the click or key: the replacement
    // closes this tab.
    QPointer<BlankTabWindowController> self = this;
    QTimer::singleShot(0, this, [self, path] {
        if (self && self->m_openFile)
            self->m_openFile(path, self->m_window.get());
    });
}

void BlankTabWindowController::navigateToFolder(const QString &folder)
{
    if (!m_listing)
        return;
    m_folder = QFileInfo(folder).absoluteFilePath();
    FolderListingView::Inputs inputs = m_listing->inputs();
    inputs.directory = *m_folder;
    m_listing->setInputs(inputs);
    applyTitle();
}

} // namespace tandro
