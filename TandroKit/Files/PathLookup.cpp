#include "TandroKit/Files/PathLookup.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/Loading/FileReading.h"

#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QTimer>

#include <memory>

namespace tandro {

PathKind PathLookup::kindOf(const QString &path, const FileReading &reader)
{
    if (!path.startsWith(QLatin1Char('/')))
        return PathKind::notOpenable;
    // The key first: it walks the same folders, and once it is known the
    // main thread never resolves this path itself.
    rememberPathKey(path);
    if (reader.directoryExists(path))
        return PathKind::folder;
    if (reader.regularFileExists(path))
        return PathKind::file;
    return reader.fileExists(path) ? PathKind::notOpenable : PathKind::gone;
}

void PathLookup::kindsOf(const QStringList &paths, QObject *context, Then then, std::chrono::milliseconds limit,
                         std::shared_ptr<const FileReading> reader)
{
    if (!reader)
        reader = std::make_shared<const DefaultFileReader>();
    // One pool task per folder, each path's answer noted as it comes: a
    // folder that hangs holds up only its own paths, and only until the
    // bound passes; the main thread waits for none of them.
    struct Answers {
        QMutex mutex; // guards `found`
        QList<Answer> found;
    };
    auto answers = std::make_shared<Answers>();
    answers->found = QList<Answer>(paths.size());
    QMap<QString, QList<qsizetype>> byFolder;
    for (qsizetype i = 0; i < paths.size(); ++i)
        byFolder[QFileInfo(paths[i]).path()].append(i);

    auto answered = std::make_shared<bool>(false);                     // main thread only
    auto remaining = std::make_shared<qsizetype>(byFolder.size() + 1); // main thread only
    auto finish = [answers, answered, then = std::move(then)] {
        if (std::exchange(*answered, true))
            return;
        QMutexLocker lock(&answers->mutex);
        const QList<Answer> found = answers->found;
        lock.unlock();
        then(found);
    };
    const auto taskDone = [remaining, finish] {
        if (--*remaining == 0)
            finish();
    };
    for (const QList<qsizetype> &indexes : std::as_const(byFolder)) {
        QStringList folderPaths;
        for (qsizetype i : indexes)
            folderPaths.append(paths[i]);
        QFuture<void> asked = withBlockingWork(WorkPriority::userInitiated, [answers, indexes, folderPaths, reader] {
            for (qsizetype n = 0; n < indexes.size(); ++n) {
                const PathKind kind = kindOf(folderPaths[n], *reader);
                // Remembered by the look-up: no disk asked again.
                const QString key = kind == PathKind::notOpenable ? QString() : pathKey(folderPaths[n]);
                QMutexLocker lock(&answers->mutex);
                answers->found[indexes[n]] = {kind, key};
            }
        });
        continueOnMainThread(asked, context, taskDone);
    }
    taskDone(); // no path at all: answered at once
    if (!*answered)
        QTimer::singleShot(limit, context, finish);
}

} // namespace tandro
