/*
 * Tells the user that settings could not be written, naming the file and the reason. A failed
 * write reaches follow's connection as a signal, which passes it to present on the context's
 * thread; present can also be called directly.
 */
#include "tandro/ViewerViews/SettingsNotSavedAlert.h"

#include "TandroKit/Files/FileNameDisplay.h"
#include "TandroKit/Foundation/Strings.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/Desktop/Alert.h"

#include <QApplication>

namespace tandro {

QMessageBox *SettingsNotSavedAlert::makeAlert(const QString &filePath, const QString &reason, QWidget *parent)
{
    // Both places are filled in one pass, so a "%2" in the path stays as it is. The reason is
    // shown as given.
    return Alert::make({.icon = QMessageBox::Warning,
                        .textKey = "alert.settingsNotSaved.message",
                        .detail = localized("alert.settingsNotSaved.detail").arg(displayedFileName(filePath), reason),
                        .detailMinimumWidth = 420,
                        .selectableText = true},
                       parent);
}

void SettingsNotSavedAlert::present(const QString &filePath, const QString &reason, QWidget *window)
{
    QMessageBox *alert = makeAlert(filePath, reason, window);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(window ? Qt::WindowModal : Qt::NonModal);
    alert->open();
}

// The active window is looked up when the queued call runs, not when the write failed, so no
// widget is touched from the writing thread. Each signal opens a box of its own.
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
