#pragma once

#include "TandroKit/QuickOpen/QuickOpenCandidateSet.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <optional>

namespace tandro {

// What quick open needs of the application: the window's hidden-files
// switch and current file, and the file-system work, which every
// implementation runs off the main thread (the futures finish there or on a
// pool; callers come back with continueOnMainThread). Called on the main
// thread only.
class QuickOpenEnvironment {
public:
    virtual ~QuickOpenEnvironment() = default;

    virtual bool includesHiddenFiles() const = 0;
    // The file the user is looking at; its folder is the base of typed
    // relative paths.
    virtual std::optional<QString> currentFilePath() const = 0;

    // The candidates for fuzzy and empty queries.
    virtual QFuture<QuickOpenCandidateSet> candidateSet() = 0;
    // Every entry of the folder, hidden ones too, in the sidebar's order;
    // none when it cannot be listed.
    virtual QFuture<std::optional<QStringList>> directoryEntries(const QString &folder) = 0;
    virtual QFuture<bool> isDirectory(const QString &path) = 0;
    // The file to open for a chosen row; none when there is nothing to open.
    virtual QFuture<std::optional<QString>> resolveFileToOpen(const QString &path) = 0;
};

} // namespace tandro
