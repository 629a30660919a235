#pragma once

#include "TandroKit/Files/PathLookup.h"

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

// Why paths asked to open were not: they are no file or folder (a FIFO, a
// socket, a device), or their file system did not answer in time.
enum class NotOpenedReason { notFileOrFolder, notAnswering };

// The alert for paths not opened: why, each path, and "OK".
QMessageBox *makeNotOpenedAlert(const QStringList &paths, NotOpenedReason reason, QWidget *parent = nullptr);
// Shows that alert over `window` without waiting for it ("NotOpenedAlert",
// "NotAnsweringAlert").
void showNotOpened(const QStringList &paths, NotOpenedReason reason, QWidget *window);

// What the user is told of a path a look-up found no file or folder at:
// the missing-file alert for a gone one (offering to remove its bookmark
// when `onRemoveBookmark` is given), else the not-opened alert with why.
void presentNotOpened(const QString &path, PathKind kind, QWidget *window, std::function<void()> onRemoveBookmark = {});

} // namespace FileNotFoundUI

} // namespace tandro
