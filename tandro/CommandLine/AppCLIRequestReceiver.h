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
    using OpenHandler = std::function<void(const QStringList &paths, const CLIOpenOptions &options)>;
    using BookmarkHandler = std::function<void(const QStringList &paths)>;

    struct Answer {
        enum class Kind { acknowledged, acceptedWithoutIdentifier, refused };
        Kind kind = Kind::refused;
        QString requestID; // the acknowledgement's content
    };

    AppCLIRequestReceiver(OpenHandler onOpen, BookmarkHandler onBookmark, std::function<void()> activate,
                          QObject *parent = nullptr);

    // Answers at once, from any thread; the request is acted on at the next
    // turn of the main loop, after the answer has gone out.
    Answer handle(const QByteArray &payload, uint callerUid);
    // An open from the desktop ("open with"): already checked paths.
    void openFromDesktop(const QStringList &paths);
    void activate();

    // The paths an open request may open: absolute, existing regular files
    // and folders (no devices, FIFOs or sockets); the rest is logged.
    static QStringList openablePaths(const QStringList &paths);

private:
    OpenHandler m_onOpen;
    BookmarkHandler m_onBookmark;
    std::function<void()> m_activate;
    QMutex m_mutex;                 // guards m_seenRequestIDs (handle() runs on the bus thread)
    QSet<QString> m_seenRequestIDs; // kept for the process's life
};

} // namespace tandro
