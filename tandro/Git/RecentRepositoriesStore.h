#pragma once

#include "TandroKit/Foundation/UserDefaults.h"
#include "TandroKit/Loading/FileReading.h"
#include "tandro/Git/SessionTabGroup.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace tandro {

// A repository the user opened documents in.
struct RecentRepositoryEntry {
    QString rootPath; // working folder, symlinks resolved
    QString label;    // "app", or "app (feature)" for a linked worktree
    std::optional<SessionTabGroup> lastTabGroup;
    std::optional<QString> mainRootPath; // for a linked worktree: the main repository's folder

    friend bool operator==(const RecentRepositoryEntry &, const RecentRepositoryEntry &) = default;
};

// The recent repositories, newest first, as a JSON array (a data value under
// "RecentRepositories"). Every operation reads the stored list afresh and
// changes it in one read-modify-write under the defaults' lock, so changes
// from other windows, processes or a running prune are never lost. Main
// thread only.
class RecentRepositoriesStore : public QObject {
    Q_OBJECT
public:
    struct Missing {};
    struct Undecodable {};
    using Loaded = std::variant<Missing, Undecodable, QList<RecentRepositoryEntry>>;

    RecentRepositoriesStore(UserDefaults &defaults, int maximumCount, std::shared_ptr<const FileReading> fileReader,
                            QObject *parent = nullptr);

    // Puts the repository first, keeping its saved tab group and main root.
    void record(const QString &root, const QString &label, const std::optional<QString> &mainRoot);
    // Stores a tab group on the repository's entry. Unless forced, a group
    // that only lost windows of the stored one is not kept (closing windows
    // one by one would otherwise whittle it down).
    void updateLastTabGroup(const QString &root, const SessionTabGroup &group, bool force);
    // Drops entries whose folder is gone; the folders are checked off the
    // main thread and only what was found missing is removed from the list
    // as it is then, so a repository recorded meanwhile stays.
    QFuture<void> pruneMissingAsync();
    // Empty when nothing is stored or the value does not decode.
    QList<RecentRepositoryEntry> storedEntries() const;
    // Stores an empty list.
    void clear();

    Loaded loadEntries() const;
    static Loaded decode(const QVariant &value);
    static QByteArray encode(const QList<RecentRepositoryEntry> &entries);

private:
    // One read-modify-write of the stored list; `change` answers none to
    // leave the stored value as it is.
    void change(const std::function<std::optional<QList<RecentRepositoryEntry>>(const Loaded &)> &change);

    UserDefaults &m_defaults;
    int m_maximumCount;
    std::shared_ptr<const FileReading> m_fileReader;
    // Roots recorded while a prune checks folders: a folder found missing
    // then but recorded meanwhile is back, so it is not pruned.
    int m_prunesRunning = 0;
    QSet<QString> m_recordedDuringPrune;
};

} // namespace tandro
