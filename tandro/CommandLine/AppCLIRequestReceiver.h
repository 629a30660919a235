#pragma once

#include "TandroKit/Requests/CLIOpenOptions.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tandro {

// What the receiver asks of the application, on the main thread.
class AppCLIRequestHost {
public:
    virtual ~AppCLIRequestHost() = default;
    // An open request of the command-line tool.
    virtual void openRequestedPaths(const QStringList &paths, const CLIOpenOptions &options) = 0;
    // Files the desktop hands over ("open with", a launcher).
    virtual void openFilesFromDesktop(const QStringList &paths) = 0;
    virtual void addBookmarksFromCommandLine(const QStringList &paths) = 0;
    // Paths of an open that are no file or folder (a FIFO, a socket, a
    // device): the user is told they were not opened.
    virtual void refuseToOpen(const QStringList &paths) = 0;
    // Brings the application's windows forward.
    virtual void activate() = 0;
};

// The application's end of the command-line tool's requests. A request is
// acknowledged before anything is done with it (the tool is released at
// once), an identifier already handled is acknowledged again but not acted
// on, and what cannot be decoded is refused. Requests are taken only from
// processes of this user. Lives on the main thread, where it acts; handle()
// may be called from the bus thread, so a busy main thread does not hold
// the tool's acknowledgement back.
class AppCLIRequestReceiver : public QObject {
    Q_OBJECT
public:
    struct Answer {
        enum class Kind { acknowledged, acceptedWithoutIdentifier, refused };
        Kind kind = Kind::refused;
        QString requestID; // the acknowledgement's content
    };

    // `host` outlives the receiver.
    explicit AppCLIRequestReceiver(AppCLIRequestHost &host, QObject *parent = nullptr);

    // Answers at once, from any thread; the request is acted on at the next
    // turn of the main loop, after the answer has gone out.
    Answer handle(const QByteArray &payload, uint callerUid);
    // An open from the desktop ("open with"): already checked paths.
    void openFromDesktop(const QStringList &paths);
    void activate();

    // The paths an open request may open: absolute paths of regular files
    // and folders, and of nothing at all (the missing-file alert tells the
    // user); devices, FIFOs, sockets and paths that cannot be looked at are
    // logged and left out, and said to be refused.
    struct CheckedPaths {
        QStringList openable;
        QStringList refused;
    };
    static CheckedPaths checkPaths(const QStringList &paths);
    static QStringList openablePaths(const QStringList &paths) { return checkPaths(paths).openable; }

private:
    // Opens what may be opened and tells of the rest.
    void open(const QStringList &paths, const std::function<void(const QStringList &)> &openOpenable);

    AppCLIRequestHost &m_host;
    QMutex m_mutex;                 // guards m_seenRequestIDs (handle() runs on the bus thread)
    QSet<QString> m_seenRequestIDs; // kept for the process's life
};

} // namespace tandro
