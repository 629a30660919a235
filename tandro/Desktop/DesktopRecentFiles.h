#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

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
// kept through GLib's bookmark file so its format is the toolkits' own. The
// file is read again before every change, so entries other applications
// wrote meanwhile stay; a file GLib cannot read is never written over; the
// new file replaces the old one atomically, readable by the user only.
// Notes are written off the main thread, in the order they came, several at
// once when they pile up.
class DesktopRecentFiles final : public DesktopRecentNoting {
public:
    // How our entries name the application.
    struct Application {
        QString name; // the desktop entry's name
        QString exec; // how to open a file with it, "%u" standing for the file
    };
    enum class WriteResult { written, unchanged, unreadable, failed };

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
    // Finished once every note and clear asked for so far is written.
    QFuture<void> written() const;

    // The blocking steps, one read-modify-write each.
    static WriteResult add(const QString &filePath, const QStringList &paths, const Application &application);
    static WriteResult removeOurs(const QString &filePath, const QString &applicationName);
    static QStringList entriesOf(const QString &filePath, const QString &applicationName, int maximumCount);

private:
    struct Queue;
    void enqueue(const std::optional<QString> &path);

    QString m_filePath;
    Application m_application;
    std::shared_ptr<Queue> m_queue;
};

} // namespace tandro
