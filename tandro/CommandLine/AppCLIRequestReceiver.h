#pragma once

#include "TandroKit/Requests/CLIOpenOptions.h"

#include <QByteArray>
#include <QHash>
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
    // Answers why the bookmarks could not be stored (the settings file and
    // the reason); none once they are.
    virtual std::optional<QString> addBookmarksFromCommandLine(const QStringList &paths) = 0;
    // Brings the application's windows forward.
    virtual void activate() = 0;
};

// The application's end of the command-line tool's requests. An open
// request is acknowledged before anything is done with it (the tool is
// released at once); a bookmark request once the bookmark is stored, or
// with why it could not be (the tool must not say it bookmarked). An
// identifier already handled gets its first answer again but is not acted
// on, and what cannot be decoded is refused. Requests are taken only from
// processes of this user. Lives on the main thread, where it acts; it asks
// the disk nothing there: what the paths are is asked off the main thread,
// by the opener for an open, with a bound for a bookmark.
class AppCLIRequestReceiver : public QObject {
    Q_OBJECT
public:
    struct Answer {
        enum class Kind { acknowledged, acceptedWithoutIdentifier, notStored, refused };
        Kind kind = Kind::refused;
        QString requestID; // the acknowledgement's content
        QString reason;    // notStored: the settings file and why
    };
    using Reply = std::function<void(const Answer &)>;

    // `host` outlives the receiver.
    explicit AppCLIRequestReceiver(AppCLIRequestHost &host, QObject *parent = nullptr);

    // Calls `reply` once with the answer: at once for an open request (it is
    // acted on at the next turn of the main loop, after the answer has gone
    // out), for a bookmark request once it has been stored (a later turn).
    void handle(const QByteArray &payload, uint callerUid, const Reply &reply);
    // An open from the desktop ("open with"): already checked paths.
    void openFromDesktop(const QStringList &paths);
    void activate();

signals:
    // A bookmark request was answered: its repeats waiting meanwhile get
    // the same answer.
    void bookmarkAnswered(const QString &requestID);

private:
    AppCLIRequestHost &m_host;
    // The answer given to each identifier, kept for the process's life; a
    // bookmark request's is filled in once it is stored.
    QHash<QString, Answer> m_answers;
    QSet<QString> m_storing; // bookmark requests not answered yet
};

} // namespace tandro
