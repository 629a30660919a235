#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace tandro {

// The alert for a file that is gone: its path with symlinks resolved, "OK",
// and a "Remove Bookmark" button when a bookmark can be removed.
namespace FileNotFoundUI {

QMessageBox *makeAlert(const QString &path, bool offersRemoveBookmark, QWidget *parent = nullptr);
// Modal to `window` when one is given (the window stays responsive to
// nothing else), application-modal otherwise; the callback runs when the
// user chooses to remove the bookmark.
void present(const QString &path, QWidget *window, std::function<void()> onRemoveBookmark = {});

// The alert for paths asked to open that are no file or folder (a FIFO, a
// socket, a device): each path, and "OK".
QMessageBox *makeNotOpenedAlert(const QStringList &paths, QWidget *parent = nullptr);

} // namespace FileNotFoundUI

} // namespace tandro
