#include "tandro/CommandLine/AppCLIRequestReceiver.h"

#include "TandroKit/Bookmarks/BookmarkableFile.h"
#include "TandroKit/Foundation/FileNameCoding.h"
#include "TandroKit/Foundation/Logging.h"
#include "TandroKit/Requests/CLIRequestWire.h"

#include <QFile>
#include <QMetaObject>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace tandro {

AppCLIRequestReceiver::AppCLIRequestReceiver(AppCLIRequestHost &host, QObject *parent) : QObject(parent), m_host(host)
{}

AppCLIRequestReceiver::CheckedPaths AppCLIRequestReceiver::checkPaths(const QStringList &paths)
{
    CheckedPaths checked;
    for (const QString &path : paths) {
        struct stat info {};
        bool ok = false;
        if (path.startsWith(QLatin1Char('/'))) {
            if (::stat(encodeFileName(path).constData(), &info) == 0)
                ok = S_ISREG(info.st_mode) || S_ISDIR(info.st_mode);
            else
                ok = errno == ENOENT || errno == ENOTDIR; // missing: the window manager says so
        }
        if (ok) {
            checked.openable.append(path);
        } else {
            qCWarning(lcCLIRequests) << "not opening" << path << ": not a file or folder";
            checked.refused.append(path);
        }
    }
    return checked;
}

void AppCLIRequestReceiver::open(const QStringList &paths, const std::function<void(const QStringList &)> &openOpenable)
{
    const CheckedPaths checked = checkPaths(paths);
    qCInfo(lcCLIRequests) << "opening" << checked.openable;
    openOpenable(checked.openable);
    activate();
    // After the windows came forward, so that the alert is in front.
    if (!checked.refused.isEmpty())
        m_host.refuseToOpen(checked.refused);
}

void AppCLIRequestReceiver::handle(const QByteArray &payload, uint callerUid, const Reply &reply)
{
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
            // A bookmark still being stored is answered after it, from the
            // same queue.
            if (!m_storing.contains(*id))
                reply(m_answers.value(*id));
            else
                QMetaObject::invokeMethod(
                    this, [this, id = *id, reply] { reply(m_answers.value(id)); }, Qt::QueuedConnection);
            return;
        }
        m_answers.insert(*id, answer);
        if (request->kind == CLIRequest::Kind::bookmark)
            m_storing.insert(*id);
    } else {
        answer.kind = Answer::Kind::acceptedWithoutIdentifier;
    }
    if (request->kind == CLIRequest::Kind::bookmark) {
        QMetaObject::invokeMethod(
            this,
            [this, paths = request->paths, answer, reply]() mutable {
                QStringList files;
                const DefaultFileReader fileReader;
                for (const QString &path : openablePaths(paths)) {
                    // The tool's rule too: a regular file, never a folder.
                    if (bookmarkability(path, fileReader) == Bookmarkability::bookmarkable)
                        files.append(path);
                }
                qCInfo(lcCLIRequests) << "bookmarking" << files;
                if (const std::optional<QString> failure = m_host.addBookmarksFromCommandLine(files)) {
                    qCWarning(lcCLIRequests) << "bookmarks not stored:" << *failure;
                    answer.kind = Answer::Kind::notStored;
                    answer.reason = *failure;
                }
                if (!answer.requestID.isEmpty()) {
                    m_answers.insert(answer.requestID, answer);
                    m_storing.remove(answer.requestID);
                }
                reply(answer);
            },
            Qt::QueuedConnection);
        return;
    }
    reply(answer);
    QMetaObject::invokeMethod(
        this,
        [this, request = *request] {
            open(request.paths,
                 [this, &request](const QStringList &paths) { m_host.openRequestedPaths(paths, request.options); });
        },
        Qt::QueuedConnection);
}

void AppCLIRequestReceiver::openFromDesktop(const QStringList &paths)
{
    open(paths, [this](const QStringList &openable) { m_host.openFilesFromDesktop(openable); });
}

void AppCLIRequestReceiver::activate()
{
    m_host.activate();
}

} // namespace tandro
