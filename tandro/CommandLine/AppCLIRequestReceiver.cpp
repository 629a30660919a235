#include "tandro/CommandLine/AppCLIRequestReceiver.h"

#include "TandroKit/Bookmarks/BookmarkableFile.h"
#include "TandroKit/Foundation/FileNameCoding.h"
#include "TandroKit/Foundation/Logging.h"
#include "TandroKit/Requests/CLIRequestWire.h"

#include <QFile>
#include <QMetaObject>
#include <QMutexLocker>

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

AppCLIRequestReceiver::Answer AppCLIRequestReceiver::handle(const QByteArray &payload, uint callerUid)
{
    if (callerUid != ::getuid()) {
        qCWarning(lcCLIRequests) << "refused a request from user" << callerUid;
        return {};
    }
    const auto request = CLIRequestWire::decode(payload);
    if (!request)
        return {};
    const std::optional<QString> id = CLIRequestWire::requestID(payload);
    Answer answer;
    if (id) {
        answer = {Answer::Kind::acknowledged, *id};
        QMutexLocker locker(&m_mutex);
        if (m_seenRequestIDs.contains(*id))
            return answer; // a repeat whose first acknowledgement came too late
        m_seenRequestIDs.insert(*id);
    } else {
        answer.kind = Answer::Kind::acceptedWithoutIdentifier;
    }
    QMetaObject::invokeMethod(
        this,
        [this, request = *request] {
            if (request.kind == CLIRequest::Kind::bookmark) {
                QStringList files;
                const DefaultFileReader fileReader;
                for (const QString &path : openablePaths(request.paths)) {
                    // The tool's rule too: a regular file, never a folder.
                    if (bookmarkability(path, fileReader) == Bookmarkability::bookmarkable)
                        files.append(path);
                }
                qCInfo(lcCLIRequests) << "bookmarking" << files;
                m_host.addBookmarksFromCommandLine(files);
                return;
            }
            open(request.paths,
                 [this, &request](const QStringList &paths) { m_host.openRequestedPaths(paths, request.options); });
        },
        Qt::QueuedConnection);
    return answer;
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
