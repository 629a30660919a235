#include "tandro/SidebarViews/SidebarHeaderView.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/Strings.h"
#include "tandro/Desktop/DesktopServices.h"
#include "tandro/Git/GitComparisonBaseResolver.h"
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
#include <QVBoxLayout>

namespace tandro {

void ElidedLabel::setFullText(const QString &text)
{
    m_fullText = text;
    setText(text);
    updateGeometry();
    update();
}

QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(24, QLabel::minimumSizeHint().height());
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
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

QString folderName(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = slash < 0 ? path : path.mid(slash + 1);
    return name.isEmpty() ? QStringLiteral("/") : name;
}

} // namespace

SidebarHeaderView::SidebarHeaderView(FileListModel *model, WeakInterface<FileListViewDelegate> delegate, QString home,
                                     QWidget *parent)
    : QWidget(parent), m_model(model), m_delegate(std::move(delegate)), m_home(std::move(home))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 6, 12, 6);
    column->setSpacing(2);

    m_chip = new QWidget(this);
    auto *chipRow = new QHBoxLayout(m_chip);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(4);
    m_chipIcon = new QLabel(m_chip);
    m_chipName = new ElidedLabel(m_chip);
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_chipName->setFont(caption);
    chipRow->addWidget(m_chipIcon);
    chipRow->addWidget(m_chipName, 1);
    column->addWidget(m_chip);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    m_leading = new QHBoxLayout;
    m_leading->setSpacing(2);
    m_trailing = new QHBoxLayout;
    m_trailing->setSpacing(2);
    m_pathButton = new QToolButton(this);
    m_pathButton->setAutoRaise(true);
    m_pathButton->setPopupMode(QToolButton::InstantPopup);
    m_pathButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_pathButton->setStyleSheet(QStringLiteral("QToolButton { font-weight: 600; padding: 2px 4px; }"
                                               "QToolButton::menu-indicator { image: none; width: 0; }"));
    row->addLayout(m_leading);
    row->addWidget(m_pathButton, 0);
    row->addStretch(1);
    row->addLayout(m_trailing);
    column->addLayout(row);

    m_filterField = new QLineEdit(this);
    m_filterField->setPlaceholderText(localized("sidebar.filter.placeholder"));
    m_filterField->setClearButtonEnabled(true);
    m_filterField->installEventFilter(this);
    m_filterField->hide();
    column->addWidget(m_filterField);
    connect(m_filterField, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_model)
            m_model->transient().setFilterText(text);
    });

    connect(&model->display(), &SidebarDisplayState::settingsChanged, this, &SidebarHeaderView::rebuild);
    connect(&model->transient(), &SidebarTransientState::filterTextChanged, this, &SidebarHeaderView::rebuild);
    connect(&model->transient(), &SidebarTransientState::filterActiveChanged, this, &SidebarHeaderView::rebuild);
    connect(model, &FileListModel::gitStatusChanged, this, &SidebarHeaderView::rebuild);
    connect(model, &FileListModel::baseDirectoryChanged, this, &SidebarHeaderView::rebuild);
    connect(model, &FileListModel::currentDirectoryChanged, this, &SidebarHeaderView::rebuild);
    applyPalette();
    rebuild();
}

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
    if (FileListViewDelegate *delegate = m_delegate.get())
        inputs.comparisonTarget = delegate->comparisonTarget();
    return SidebarHeaderControlsModel::make(inputs);
}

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

void SidebarHeaderView::requestDisplayChange(const SidebarDisplayChange &change)
{
    if (FileListViewDelegate *delegate = m_delegate.get())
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
    case SidebarHeaderControl::Kind::overflow:
        break;
    }
}

QToolButton *SidebarHeaderView::makeButton(const SidebarHeaderControl &control, const QStringList &detail)
{
    auto *button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setIconSize(QSize(16, 16));
    const QColor accent = palette().color(QPalette::Highlight);
    button->setIcon(
        SidebarSymbols::icon(control.systemImage, secondaryColor(palette()), control.isAccented ? accent : QColor()));
    QStringList tip{localized(control.helpKey)};
    tip += detail;
    button->setToolTip(tip.join(QLatin1Char('\n')));
    button->setProperty("controlKind", int(control.kind));
    const auto kind = control.kind;
    connect(button, &QToolButton::clicked, this, [this, kind] { select(kind); });
    return button;
}

void SidebarHeaderView::applyPalette()
{
    QPalette chipPalette = m_chipName->palette();
    chipPalette.setColor(QPalette::WindowText, secondaryColor(palette()));
    m_chipName->setPalette(chipPalette);
}

void SidebarHeaderView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange || !m_pathButton)
        return;
    // A new desktop theme: the dimmed texts and the drawn symbols take its
    // colours, and the style sheet's button its text colour.
    applyPalette();
    m_pathButton->setStyleSheet(m_pathButton->styleSheet());
    m_hasShown = false;
    rebuild();
}

void SidebarHeaderView::rebuildChip()
{
    const std::optional<BaseDirectoryDescriptor> base = m_model ? m_model->baseDirectory() : std::nullopt;
    m_chip->setVisible(base.has_value());
    if (!base)
        return;
    const bool plain = base->kind == BaseDirectoryDescriptor::Kind::plainFolder;
    m_chipIcon->setPixmap(
        SidebarSymbols::pixmap(plain ? QStringLiteral("folder") : QStringLiteral("arrow.triangle.branch"), 12,
                               secondaryColor(palette()), devicePixelRatioF()));
    m_chipName->setFullText(base->name());
    const char *kindKey = base->kind == BaseDirectoryDescriptor::Kind::repository
                              ? "sidebar.baseDirectory.gitRepository"
                          : plain ? "sidebar.baseDirectory.plainFolder"
                                  : "sidebar.baseDirectory.unusableRepository";
    m_chip->setToolTip(
        QStringList{localized("sidebar.baseDirectory.caption"), localized(kindKey), nativeBackedFileURL(base->path)}
            .join(QLatin1Char('\n')));
}

void SidebarHeaderView::rebuildPathMenu()
{
    const QString directory = m_model ? m_model->currentDirectory() : QString();
    m_pathButton->setText(folderName(directory));
    const QStringList parents = SidebarPathMenu::ancestors(directory, m_home);
    delete m_pathButton->menu();
    if (parents.isEmpty()) {
        m_pathButton->setMenu(nullptr);
        m_pathButton->setToolTip(QString());
        return;
    }
    auto *menu = new QMenu(m_pathButton);
    for (const QString &parent : parents) {
        menu->addAction(Desktop::fileTypeIcon(parent, true), folderName(parent), this, [this, parent] {
            if (FileListViewDelegate *delegate = m_delegate.get())
                delegate->fileListDidRequestNavigation(parent);
        });
    }
    m_pathButton->setMenu(menu);
    m_pathButton->setToolTip(localized("sidebar.path.menu.help"));
}

void SidebarHeaderView::rebuild()
{
    rebuildChip();
    rebuildPathMenu();
    const bool filterActive = m_model && m_model->transient().isFilterActive();
    if (m_model && m_filterField->text() != m_model->transient().filterText())
        m_filterField->setText(m_model->transient().filterText());
    if (filterActive != m_filterField->isVisible()) {
        m_filterField->setVisible(filterActive);
        if (filterActive)
            m_filterField->setFocus(Qt::OtherFocusReason);
    }

    const SidebarHeaderControlsModel controls = controlsModel();
    if (m_hasShown && controls == m_shown)
        return;
    m_shown = controls;
    m_hasShown = true;
    for (QHBoxLayout *layout : {m_leading, m_trailing}) {
        // Later: the clicked button may be the one asking for this rebuild.
        while (QLayoutItem *item = layout->takeAt(0)) {
            if (QWidget *widget = item->widget()) {
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
    }
    for (const SidebarHeaderControl &control : controls.leading)
        m_leading->addWidget(makeButton(control, {}));
    for (const SidebarHeaderControl &control : controls.trailing) {
        if (control.kind == SidebarHeaderControl::Kind::changedFilesOnly) {
            const QStringList detail = controls.comparisonDetail();
            m_trailing->addWidget(makeButton(control, detail));
            auto *targets = new QToolButton(this);
            targets->setAutoRaise(true);
            targets->setPopupMode(QToolButton::InstantPopup);
            targets->setIcon(SidebarSymbols::icon(QStringLiteral("chevron.down"), secondaryColor(palette())));
            targets->setIconSize(QSize(8, 8));
            targets->setFixedWidth(14);
            targets->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
            targets->setToolTip(detail.join(QLatin1Char('\n')));
            targets->setAccessibleName(localized("menu.view.comparisonTarget"));
            targets->setAccessibleDescription(detail.join(QStringLiteral(". ")));
            auto *menu = new QMenu(targets);
            auto *group = new QActionGroup(menu);
            for (const GitComparisonTarget target : controls.comparisonItems) {
                QAction *action = menu->addAction(ComparisonTargetPresentation::title(target));
                action->setCheckable(true);
                action->setChecked(target == controls.comparisonTarget);
                group->addAction(action);
                connect(action, &QAction::triggered, this, [this, target] {
                    if (FileListViewDelegate *delegate = m_delegate.get())
                        delegate->fileListDidRequestComparisonTarget(target);
                });
            }
            targets->setMenu(menu);
            m_trailing->addWidget(targets);
        } else if (control.kind == SidebarHeaderControl::Kind::overflow) {
            QToolButton *more = makeButton(control, {});
            more->setPopupMode(QToolButton::InstantPopup);
            more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
            auto *menu = new QMenu(more);
            for (const SidebarOverflowItem &item : controls.overflowItems) {
                QAction *action = menu->addAction(localized(item.titleKey));
                action->setCheckable(true);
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
