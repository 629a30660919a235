/*
 * Builds the widgets of the update window once and then changes their texts as a check goes from
 * running to finished. m_notesURL decides whether the release notes button is offered, so
 * showChecking and showResult both settle the address first and call rebuildButtons after it. The
 * checkbox is independent of the check: its changes leave through automaticChecksChanged.
 */
#include "tandro/Updates/UpdateWindow.h"

#include "TandroKit/Foundation/Strings.h"
#include "tandro/Desktop/DesktopServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tandro {

UpdateWindow::UpdateWindow(bool automaticChecks, QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("UpdateWindow"));
    setWindowTitle(localized("update.windowTitle"));
    auto *icon = new QLabel(this);
    // An application without a window icon gets the style's information icon, so the label is not
    // left blank.
    const QIcon appIcon = QApplication::windowIcon().isNull() ? style()->standardIcon(QStyle::SP_MessageBoxInformation)
                                                              : QApplication::windowIcon();
    icon->setPixmap(appIcon.pixmap(64, 64));
    icon->setAlignment(Qt::AlignTop);

    m_headline = new QLabel(this);
    QFont bold = m_headline->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    m_headline->setFont(bold);
    m_headline->setWordWrap(true);
    m_detail = new QLabel(this);
    m_detail->setWordWrap(true);
    m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_automatic = new QCheckBox(localized("update.automatic"), this);
    // Set before the connection below, so the starting value is not reported as a change by the
    // user.
    m_automatic->setChecked(automaticChecks);
    connect(m_automatic, &QCheckBox::toggled, this, &UpdateWindow::automaticChecksChanged);

    m_buttons = new QDialogButtonBox(this);
    m_releaseNotes = new QPushButton(localized("update.releaseNotes"), this);
    // The button belongs to the window but is in no layout yet; unless hidden, it would appear in
    // the window's corner when the window is shown.
    m_releaseNotes->hide();
    // The address is read at the click, so the one button serves whichever result was shown last.
    connect(m_releaseNotes, &QPushButton::clicked, this, [this] { Desktop::openWebAddress(m_notesURL); });
    QPushButton *ok = m_buttons->addButton(QDialogButtonBox::Ok);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QWidget::close);

    auto *text = new QVBoxLayout;
    text->setSpacing(8);
    text->addWidget(m_headline);
    text->addWidget(m_detail);
    text->addSpacing(4);
    text->addWidget(m_automatic);
    text->addStretch();
    auto *top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(icon);
    top->addLayout(text, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(16);
    layout->addLayout(top);
    layout->addWidget(m_buttons);
    setFixedWidth(440);
    // Has to come last: it uses the labels, the button box and the notes button made above.
    showChecking();
}

void UpdateWindow::showChecking()
{
    m_headline->setText(localized("update.checking"));
    m_detail->clear();
    m_detail->hide();
    // Takes the notes button of an earlier result away while a new check runs.
    m_notesURL.clear();
    rebuildButtons();
}

void UpdateWindow::rebuildButtons()
{
    const bool offersNotes = !m_notesURL.isEmpty();
    // The box answers InvalidRole for a button it does not hold, which makes this the test of
    // membership. It keeps the button from being added or removed twice.
    const bool inBox = m_buttons->buttonRole(m_releaseNotes) != QDialogButtonBox::InvalidRole;
    if (offersNotes && !inBox) {
        // The box takes over the button as its child and shows it when laying it out, so no show()
        // is needed.
        m_buttons->addButton(m_releaseNotes, QDialogButtonBox::ActionRole);
    } else if (!offersNotes && inBox) {
        m_buttons->removeButton(m_releaseNotes); // leaves it without a parent
        // Gives the button an owner again, so that it is deleted with the window and can be put
        // back into the box later.
        m_releaseNotes->setParent(this);
        m_releaseNotes->hide();
    }
}

void UpdateWindow::showResult(const UpdateCheckResult &result, const QString &currentVersion)
{
    switch (result.kind) {
    case UpdateCheckResult::Kind::newer:
        m_headline->setText(localized("update.newer.headline").arg(result.item.version));
        m_detail->setText(localized("update.newer.detail").arg(currentVersion));
        // Empty when the feed item had no http or https page; the newer version is then announced
        // without the notes button.
        m_notesURL = result.item.releaseNotes;
        break;
    case UpdateCheckResult::Kind::upToDate:
        m_headline->setText(localized("update.upToDate.headline"));
        m_detail->setText(localized("update.upToDate.detail").arg(currentVersion));
        break;
    case UpdateCheckResult::Kind::failed:
        m_headline->setText(localized("update.failed.headline"));
        m_detail->setText(localized("update.failed.detail").arg(result.error));
        break;
    }
    // The address of an earlier newer version must not stay behind an up-to-date or failed result.
    if (result.kind != UpdateCheckResult::Kind::newer)
        m_notesURL.clear();
    rebuildButtons();
    // showChecking hid this label. It is shown again before adjustSize, because a hidden label
    // takes no room in the layout and the height would come out too small.
    m_detail->show();
    adjustSize();
}

QString UpdateWindow::headline() const
{
    return m_headline->text();
}

QString UpdateWindow::detail() const
{
    return m_detail->text();
}

} // namespace tandro
