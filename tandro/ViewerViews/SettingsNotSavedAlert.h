#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QWidget>

namespace tandro {

class UserDefaults;

// The alert for settings that did not reach their file (bookmarks, recent
// files, view settings): it names the file and why, and says that changes
// made now last only until the application quits.
namespace SettingsNotSavedAlert {

QMessageBox *makeAlert(const QString &filePath, const QString &reason, QWidget *parent = nullptr);
// Does not wait: modal to `window` when one is given, else a window of its own.
void present(const QString &filePath, const QString &reason, QWidget *window);
// Presents the alert over the active window each time `defaults` tells of a
// run of failing writes (UserDefaults::writeFailed, from any thread), for as
// long as `context` (a main-thread object) lives.
void follow(UserDefaults &defaults, QObject *context);

} // namespace SettingsNotSavedAlert

} // namespace tandro
