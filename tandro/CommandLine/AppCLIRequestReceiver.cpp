/*
 * Answers requests from the command line and passes them on to the application host. An open
 * request is acknowledged first and carried out afterwards, while a bookmark request is answered
 * only once the host has reported whether it was stored. Answers are kept by request identifier,
 * so a repeated request gets an answer without the work being done twice. m_storing marks the
 * identifiers whose final answer is still to come.
 */
#include "tandro/CommandLine/AppCLIRequestReceiver.h"

#include "TandroKit/Files/PathLookup.h"
#include "TandroKit/Foundation/Logging.h"
#include "TandroKit/Requests/CLIRequestWire.h"

#include <QMetaObject>

#include <unistd.h>

namespace tandro {

AppCLIRequestReceiver::AppCLIRequestReceiver(AppCLIRequestHost &host, QObject *parent) : QObject(parent), m_host(host)
{}

void AppCLIRequestReceiver::handle(const QByteArray &payload, uint callerUid, const Reply &reply)
{
    // Only the user this process runs as is served. Others get the same empty answer as a payload
    // that cannot be decoded.
    if (callerUid != ::getuid()) {
        qCWarning(lcCLIRequests) << "refused a request from user" << callerUid;
        reply({});
        return;
    }
    const auto request = CLIRequestWire::decode(payload);
    if (!request) {
        reply({});
        return;
    }
    const std::optional<QString> id = CLIRequestWire::requestID(payload);
    Answer answer;
    if (id) {
        answer = {Answer::Kind::acknowledged, *id, {}};
        if (m_answers.contains(*id)) {
            // A repeat whose first answer came too late: that answer again.
            // A bookmark still being stored is answered once it is.
            if (!m_storing.contains(*id)) {
                reply(m_answers.value(*id));
                return;
            }
            // The slot must disconnect itself, but its connection exists only after connect()
            // returns. The shared pointer lets the lambda reach it later.
            auto connection = std::make_shared<QMetaObject::Connection>();
            *connection = connect(this, &AppCLIRequestReceiver::bookmarkAnswered, this,
                                  [this, id = *id, reply, connection](const QString &answered) {
                                      if (answered != id)
                                          return;
                                      disconnect(*connection);
                                      reply(m_answers.value(id));
                                  });
            return;
        }
        // Recorded before any work begins, so a repeat arriving in between is recognised. For a
        // bookmark request this entry is provisional, and m_storing says so.
        m_answers.insert(*id, answer);
        if (request->kind == CLIRequest::Kind::bookmark)
            m_storing.insert(*id);
    } else {
        answer.kind = Answer::Kind::acceptedWithoutIdentifier;
    }
    if (request->kind == CLIRequest::Kind::bookmark) {
        // The tool's rule too: a regular file, never a folder; asked off the
        // main thread, and a path that does not answer in time is left out.
        const QStringList paths = request->paths;
        PathLookup::kindsOf(paths, this, [this, paths, answer, reply](const QList<PathLookup::Answer> &kinds) mutable {
            QStringList files;
            for (qsizetype i = 0; i < paths.size(); ++i) {
                // kinds[i] belongs to paths[i]. Folders and other kinds are dropped without a
                // message.
                if (kinds[i].kind == PathKind::file)
                    files.append(paths[i]);
                else if (kinds[i].kind == PathKind::unanswered)
                    qCWarning(lcCLIRequests) << "not bookmarking" << paths[i] << ": no answer from its file system";
            }
            qCInfo(lcCLIRequests) << "bookmarking" << files;
            // A returned string is the reason for a failure; no value means success. The call is
            // made even when no path qualified.
            if (const std::optional<QString> failure = m_host.addBookmarksFromCommandLine(files)) {
                qCWarning(lcCLIRequests) << "bookmarks not stored:" << *failure;
                answer.kind = Answer::Kind::notStored;
                answer.reason = *failure;
            }
            reply(answer);
            if (!answer.requestID.isEmpty()) {
                // The final answer must be in place before the signal, because waiting repeats
                // read it from m_answers in their slots.
                m_answers.insert(answer.requestID, answer);
                m_storing.remove(answer.requestID);
                emit bookmarkAnswered(answer.requestID);
            }
        });
        return;
    }
    reply(answer);
    // Queued, so the files are opened from the event loop after handle() has returned and not
    // between the caller and its reply.
    QMetaObject::invokeMethod(
        this,
        [this, request = *request] {
            qCInfo(lcCLIRequests) << "opening" << request.paths;
            m_host.openRequestedPaths(request.paths, request.options);
            activate();
        },
        Qt::QueuedConnection);
}

void AppCLIRequestReceiver::openFromDesktop(const QStringList &paths)
{
    qCInfo(lcCLIRequests) << "opening" << paths;
    m_host.openFilesFromDesktop(paths);
    activate();
}

void AppCLIRequestReceiver::activate()
{
    m_host.activate();
}

} // namespace tandro
