/*
 * Classifies one path and, only if it is a regular file, has it bookmarked and words the result.
 * CLIBookmarkCommand::run() knows nothing of where bookmarks are kept: it calls `addBookmark`, a
 * role that CLIBookmarkRouter::add() can fill by choosing between the running instance and the
 * local store. Each way of failing keeps its own message, and all of them give exit code 1.
 */
#include "TandroCLI/CLIBookmarkCommand.h"

#include "TandroKit/Bookmarks/BookmarkableFile.h"

#include <QDir>

#include <future>
#include <thread>

namespace tandro {

namespace {

// What `path` is, asked on a thread of its own for `limit` at most; none when
// its disk did not answer by then. The thread is left to its look-up and
// ends with the process.
std::optional<Bookmarkability> boundedBookmarkability(const QString &path, std::shared_ptr<const FileReading> reader,
                                                      std::chrono::milliseconds limit)
{
    auto answer = std::make_shared<std::promise<Bookmarkability>>();
    std::future<Bookmarkability> answered = answer->get_future();
    // The thread may outlive this call, so it owns all it touches: a copy of the path and shared
    // ownership of the reader and the promise. A future taken from a promise does not block when
    // destroyed, unlike one from std::async, so the early return below really leaves at the limit.
    std::thread([answer, path, reader = std::move(reader)] {
        answer->set_value(bookmarkability(path, *reader));
    }).detach();
    if (answered.wait_for(limit) != std::future_status::ready)
        return std::nullopt;
    return answered.get();
}

} // namespace

CLICommandResult CLIBookmarkCommand::run(const QString &argument,
                                         const std::function<CLIBookmarkOutcome(const QString &path)> &addBookmark,
                                         std::shared_ptr<const FileReading> fileReader, std::chrono::milliseconds limit)
{
    // Refusals before the bookmark is added quote the argument as typed; later messages show this
    // absolute path, which is what gets stored.
    const QString path = QDir::cleanPath(QDir::current().absoluteFilePath(argument));
    const std::optional<Bookmarkability> found = boundedBookmarkability(path, std::move(fileReader), limit);
    if (!found)
        return {QStringLiteral("Not bookmarked, its disk did not answer: ") + argument, 1};
    switch (*found) {
    case Bookmarkability::missing:
        return {QStringLiteral("No such path: ") + argument, 1};
    case Bookmarkability::folder:
        return {QStringLiteral("Folders cannot be bookmarked: ") + argument, 1};
    case Bookmarkability::notRegularFile:
        return {QStringLiteral("Only regular files can be bookmarked (not a FIFO, socket or device): ") + argument, 1};
    case Bookmarkability::bookmarkable:
        break;
    }
    const CLIBookmarkOutcome outcome = addBookmark(path);
    switch (outcome.kind) {
    case CLIBookmarkOutcome::Kind::taken:
        break;
    case CLIBookmarkOutcome::Kind::notAcknowledged:
        return {QStringLiteral("Failed to forward the bookmark to the running instance: ") + path, 1};
    case CLIBookmarkOutcome::Kind::notStored:
        return {QStringLiteral("Failed to save the bookmark for ") + path + QStringLiteral(": ") + outcome.reason, 1};
    }
    return {QStringLiteral("Bookmarked: ") + path, 0};
}

CLIBookmarkOutcome
CLIBookmarkRouter::add(const QString &path, const std::function<std::optional<QString>(const QString &)> &addLocally,
                       const std::function<bool()> &isInstanceRunning,
                       const std::function<CLIRequestForwarder::Answer(const QStringList &)> &forward)
{
    if (isInstanceRunning()) {
        const CLIRequestForwarder::Answer answer = forward({path});
        switch (answer.kind) {
        case CLIRequestForwarder::Answer::Kind::taken:
            return CLIBookmarkOutcome::taken();
        case CLIRequestForwarder::Answer::Kind::notStored:
            return {CLIBookmarkOutcome::Kind::notStored, answer.reason};
        case CLIRequestForwarder::Answer::Kind::none:
            break;
        }
        // Kept apart from notStored, because a missing acknowledgement does not tell whether the
        // application handled the request.
        return {CLIBookmarkOutcome::Kind::notAcknowledged, {}};
    }
    // A value is the failure here, and none is success.
    if (const std::optional<QString> failure = addLocally(path))
        return {CLIBookmarkOutcome::Kind::notStored, *failure};
    return CLIBookmarkOutcome::taken();
}

} // namespace tandro
