#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace tandro {

// What the application tells the desktop's list of recently used files.
class DesktopRecentNoting {
public:
    virtual ~DesktopRecentNoting() = default;
    virtual void noteOpened(const QString &path) = 0;
    // Our entries leave the list; other applications' stay.
    virtual void clearOurs() = 0;
};

// The freedesktop list of recently used files ($XDG_DATA_HOME/
// recently-used.xbel), which the desktop's file dialogs and launchers read,
// kept through GLib's bookmark file so its format is the toolkits' own.
// Other programs write it through GLib and take no lock, so each change is a
// fresh read, our change merged into it, and a new file renamed over the
// old one, readable by the user only; when the file changed between that
// read and the rename, the new file is dropped and the change made again.
// The list is read only when it is a regular file (a link to one is read
// through, and replaced by the new file as GLib programs replace it) of a
// bounded size; a list that is not (a link to /dev/null is how a user turns
// it off) or that GLib cannot read is never written over.
// Notes are written off the main thread, in the order they came, several at
// once when they pile up. Another program's write that read the list before
// our rename drops our entry without a trace, and one that writes without
// pause can outlast our rounds: a while after each write the list is read
// again, and what of ours it lacks is noted anew, until all of it stays.
// Nothing is given up while the list can be read and written.
class DesktopRecentFiles final : public DesktopRecentNoting {
public:
    // How our entries name the application.
    struct Application {
        QString name; // the desktop entry's name
        QString exec; // how to open a file with it, "%u" standing for the file
    };
    // unreadable: not a regular file, too large or not a bookmark file; left
    // as it is. failed: the write failed. busy: other programs kept changing
    // the file while ours was made.
    enum class WriteResult { written, unchanged, unreadable, failed, busy };

    // How long after a write the list is read again to see that our entries
    // stayed (and after a busy write, the next try).
    static constexpr std::chrono::milliseconds recheckDelay{1000};

    // The rechecks wait on the main thread's event loop.
    explicit DesktopRecentFiles(QString filePath = defaultFilePath(), Application application = ourApplication());
    ~DesktopRecentFiles() override;

    // $XDG_DATA_HOME/recently-used.xbel (~/.local/share without the variable).
    static QString defaultFilePath();
    // "tandro", and this executable for a file.
    static Application ourApplication();

    const QString &filePath() const { return m_filePath; }
    void noteOpened(const QString &path) override;
    void clearOurs() override;
    // Our entries that are local files, most recent first, at most
    // `maximumCount`; empty when the list cannot be read. Off the main thread.
    QFuture<QStringList> ourRecentFiles(int maximumCount) const;
    // Finished once every note and clear asked for so far is written and our
    // entries were seen to stay (or could not be written: the list cannot
    // be read, the write failed).
    QFuture<void> written() const;

    // The blocking steps, one read-modify-write each. `beforeReplace` runs
    // between writing the new file and renaming it into place, for tests
    // that write the list meanwhile as another program would.
    static WriteResult add(const QString &filePath, const QStringList &paths, const Application &application,
                           const std::function<void()> &beforeReplace = {});
    static WriteResult removeOurs(const QString &filePath, const QString &applicationName);
    static QStringList entriesOf(const QString &filePath, const QString &applicationName, int maximumCount);
    // Of `paths`, those the list holds no entry of ours for; none when the
    // list cannot be read.
    static QStringList missingOf(const QString &filePath, const QStringList &paths, const QString &applicationName);

private:
    struct Queue;
    void enqueue(const std::optional<QString> &path);
    static void startWriter(const std::shared_ptr<Queue> &queue);

    QString m_filePath;
    Application m_application;
    std::shared_ptr<Queue> m_queue;
    std::unique_ptr<QTimer> m_recheckTimer; // main thread
};

} // namespace tandro
