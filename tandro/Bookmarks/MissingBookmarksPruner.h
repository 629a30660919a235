#pragma once

#include <QFuture>
#include <QObject>
#include <QStringList>

#include <memory>

class QWidget;

namespace tandro {

class BookmarkStore;
class FileReading;

// The two questions a pruning run puts to the user. Both are modal.
class MissingBookmarksAlerting {
public:
    virtual ~MissingBookmarksAlerting() = default;
    // True when the user agreed to remove the bookmarks of these files.
    virtual bool confirmRemoval(const QStringList &paths) = 0;
    virtual void reportNoneMissing() = 0;
};

// The alerts as the desktop shows them: application-modal message boxes.
class MissingBookmarksAlerts final : public MissingBookmarksAlerting {
public:
    bool confirmRemoval(const QStringList &paths) override;
    void reportNoneMissing() override;

    // The listing under the confirmation: the first ten files with links
    // resolved, one a line (escaped and cut as ShownName shows names), then
    // a line that counts the rest.
    static QString informativeText(const QStringList &paths);

    // The boxes themselves, unshown (for pictures and tests).
    static QWidget *makeConfirmation(const QStringList &paths, QWidget *parent = nullptr);
    static QWidget *makeNoneMissing(QWidget *parent = nullptr);
};

// Removes the bookmarks whose files are gone, after asking. One run at a
// time: a request during a run (also while its alert is open) is ignored.
// Main thread; only the existence checks leave it.
class MissingBookmarksPruner : public QObject {
    Q_OBJECT
public:
    // Without `alerts` the desktop's alerts are used.
    MissingBookmarksPruner(BookmarkStore &store, std::shared_ptr<const FileReading> fileReader,
                           std::unique_ptr<MissingBookmarksAlerting> alerts = {}, QObject *parent = nullptr);
    ~MissingBookmarksPruner() override;

    bool isPruning() const { return m_isPruning; }

    // Starts a run; the future finishes when the run is over (at once when
    // one was already under way).
    QFuture<void> pruneMissingBookmarks();

    // The given files that the reader says do not exist, in order.
    static QStringList missingURLs(const QStringList &paths, const FileReading &fileReader);

private:
    BookmarkStore &m_store;
    std::shared_ptr<const FileReading> m_fileReader;
    std::unique_ptr<MissingBookmarksAlerting> m_alerts;
    bool m_isPruning = false;
};

} // namespace tandro
