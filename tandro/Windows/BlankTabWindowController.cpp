#include "tandro/Windows/BlankTabWindowController.h"

#include "TandroKit/Foundation/Strings.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerToolbar.h"

#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace tandro {

BlankTabWindowController::BlankTabWindowController(
    std::function<void(const QString &, ViewerDocumentWindow *)> openFile)
    : m_openFile(std::move(openFile)), m_window(std::make_unique<ViewerDocumentWindow>(ViewerWindowKind::viewer))
{
    m_window->setController(this);
    m_window->setWindowTitle(localized("menu.file.newTab"));
    m_window->setObjectName(QStringLiteral("BlankTab"));

    // The same toolbar as a viewer window's, so switching between the tabs
    // keeps it in place; without a document its items stay disabled, and so
    // does the sidebar toggle while a blank tab has no sidebar.
    ViewerToolbarController::SidebarToggle sidebar;
    sidebar.toggle = [] {};
    sidebar.isShown = [] { return false; };
    auto *toolbar = new ViewerToolbarController(m_window.get(), nullptr, true, std::move(sidebar));
    toolbar->control(ViewerToolbarController::sidebarItem)->setEnabled(false);

    auto *outer = new QVBoxLayout(m_window.get());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(toolbar->toolbar());
    auto *layout = new QVBoxLayout;
    outer->addLayout(layout, 1);
    layout->addStretch(1);
    auto *label = new QLabel(localized("windows.blankTab.title"));
    label->setAlignment(Qt::AlignCenter);
    label->setEnabled(false); // the placeholder's muted text
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    label->setFont(font);
    layout->addWidget(label);
    auto *button = new QPushButton(localized("windows.blankTab.open"));
    button->setAccessibleName(localized("windows.blankTab.open"));
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(button);
    row->addStretch(1);
    layout->addSpacing(8);
    layout->addLayout(row);
    layout->addStretch(1);
    connect(button, &QPushButton::clicked, this, &BlankTabWindowController::showOpenPanel);
    m_window->setFocusProxy(button);
}

BlankTabWindowController::~BlankTabWindowController() = default;

ViewerDocumentWindow *BlankTabWindowController::documentWindow() const
{
    return m_window.get();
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

} // namespace tandro
