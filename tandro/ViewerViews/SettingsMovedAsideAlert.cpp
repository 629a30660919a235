/*
 * Tells the user that the settings file was moved aside, naming both the file and its copy. follow
 * ties this to the defaults' signal, and makeAlert only builds the box.
 */
#include "tandro/ViewerViews/SettingsMovedAsideAlert.h"

#include "TandroKit/Files/FileNameDisplay.h"
#include "TandroKit/Foundation/Strings.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/Desktop/Alert.h"

#include <QApplication>

namespace tandro {

QMessageBox *SettingsMovedAsideAlert::makeAlert(const QString &filePath, const QString &copyPath, QWidget *parent)
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside the first path is not
    // taken for a placeholder.
    return Alert::make(
        {.icon = QMessageBox::Warning,
         .textKey = "alert.settingsMovedAside.message",
         .detail =
             localized("alert.settingsMovedAside.detail").arg(displayedFileName(filePath), displayedFileName(copyPath)),
         .detailMinimumWidth = 420,
         .selectableText = true},
        parent);
}

void SettingsMovedAsideAlert::follow(UserDefaults &defaults, QObject *context)
{
    // The handler may run inside the signal's emission, so it uses open(), which does not hold up
    // the sender.
    QObject::connect(&defaults, &UserDefaults::fileMovedAside, context,
                     [](const QString &filePath, const QString &copyPath) {
                         QWidget *window = QApplication::activeWindow();
                         QMessageBox *alert = makeAlert(filePath, copyPath, window);
                         alert->setAttribute(Qt::WA_DeleteOnClose);
                         alert->setWindowModality(window ? Qt::WindowModal : Qt::NonModal);
                         alert->open();
                     });
}

} // namespace tandro
