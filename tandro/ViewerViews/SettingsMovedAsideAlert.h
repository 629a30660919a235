#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QWidget>

namespace tandro {

class UserDefaults;

// The alert for a settings file that could not be read and was moved aside:
// bookmarks, the session and recent files start empty, and it says where
// the damaged file is kept, so nothing seems lost without a word.
namespace SettingsMovedAsideAlert {

QMessageBox *makeAlert(const QString &filePath, const QString &copyPath, QWidget *parent = nullptr);
// Presents the alert over the active window (a window of its own when there
// is none) each time `defaults` moves its file aside
// (UserDefaults::fileMovedAside), for as long as `context` (a main-thread
// object) lives.
void follow(UserDefaults &defaults, QObject *context);

} // namespace SettingsMovedAsideAlert

} // namespace tandro
