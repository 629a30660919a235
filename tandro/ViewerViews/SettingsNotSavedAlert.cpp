#include "tandro/ViewerViews/SettingsNotSavedAlert.h"

#include "TandroKit/Files/FileNameDisplay.h"
#include "TandroKit/Foundation/Strings.h"
#include "TandroKit/Foundation/UserDefaults.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace tandro {

QMessageBox *SettingsNotSavedAlert::makeAlert(const QString &filePath, const QString &reason, QWidget *parent)
{
    auto *alert = new QMessageBox(parent);
    alert->setIcon(QMessageBox::Warning);
    alert->setWindowTitle(localized("app.name"));
    alert->setText(localized("alert.settingsNotSaved.message"));
    alert->setInformativeText(localized("alert.settingsNotSaved.detail").arg(displayedFileName(filePath), reason));
    // Wide enough that an ordinary path is not broken at its hyphens.
    if (auto *label = alert->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setMinimumWidth(420);
    alert->setTextInteractionFlags(Qt::TextSelectableByMouse);
    alert->setDefaultButton(alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole));
    return alert;
}

void SettingsNotSavedAlert::present(const QString &filePath, const QString &reason, QWidget *window)
{
    QMessageBox *alert = makeAlert(filePath, reason, window);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(window ? Qt::WindowModal : Qt::NonModal);
    alert->open();
}

void SettingsNotSavedAlert::follow(UserDefaults &defaults, QObject *context)
{
    // Queued: writes may fail on a pool thread, the alert belongs to the
    // main thread.
    QObject::connect(
        &defaults, &UserDefaults::writeFailed, context,
        [](const QString &filePath, const QString &reason) { present(filePath, reason, QApplication::activeWindow()); },
        Qt::QueuedConnection);
}

} // namespace tandro
