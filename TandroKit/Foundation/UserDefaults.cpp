/*
 * Keeps key-value settings in a JSON file per store, or only in memory when the path is empty, and
 * shares the file with other processes. Reading a value takes m_mutex, compares the file's stamp
 * with the last one seen, reloads m_values when they differ and converts the JSON to the asked
 * type. Setters end in writeValue(), which also takes the lock file, rereads the disk, changes one
 * key and replaces the whole file. The mutex is taken before the lock file, and writeFailed and
 * valueChanged are emitted after both are let go.
 */
#include "TandroKit/Foundation/UserDefaults.h"

#include "TandroKit/Foundation/AppBundle.h"
#include "TandroKit/Foundation/FileNameCoding.h"
#include "TandroKit/Foundation/Logging.h"
#include "TandroKit/Foundation/RegularFile.h"
#include "TandroKit/Foundation/ThreadInterrupt.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tandro {

namespace {

// JSON has no byte type, so bytes are stored as an object of exactly two entries: "hi" becomes
// {"$type": "data", "base64": "aGk="}. These names are part of the file format; with others, bytes
// already stored would read back as dictionaries.
const QString dataTypeKey = QStringLiteral("$type");
const QString dataTypeValue = QStringLiteral("data");
const QString dataBase64Key = QStringLiteral("base64");

// Exclusive flock on "<file>.lock" for as long as the object lives. The data
// file itself cannot carry the lock: every write replaces it by a rename.
// The wait for it is a blocking flock (waiters are woken as it is let go, so
// busy writers do not starve each other) that a timer of this thread
// interrupts after UserDefaults::lockWaitMs: a process that holds the lock
// for good must not hold up a writer, and the window it writes for.
class CrossProcessLock {
public:
    // `waitMs` 0: only if it is free now.
    explicit CrossProcessLock(const QString &dataFilePath, int waitMs = UserDefaults::lockWaitMs)
    {
        const QString folder = QFileInfo(dataFilePath).absolutePath();
        // A first write may come before the folder exists, and the lock file is opened before
        // anything else is created there.
        QDir().mkpath(folder);
        const QByteArray lockPath = encodeFileName(dataFilePath + QStringLiteral(".lock"));
        // O_CLOEXEC matters for the lock too: a flock belongs to the open file description, so a
        // child program that inherited the descriptor would keep it locked after this object is
        // gone.
        m_fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            m_error = errno; // now: logging it may change errno
            return;
        }
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
            return; // free: no timer needed
        // A try without waiting ends here with EWOULDBLOCK, which wasBusy() recognizes.
        if (errno != EWOULDBLOCK || waitMs <= 0) {
            fail(errno);
            return;
        }
        // Again every 50 ms: a signal that came just before the flock began
        // must not leave it waiting for good.
        const ThreadInterruptTimer interrupt(waitMs, 50);
        // Started just after the timer, so the first signal may find the time a little short. With
        // waitMs 1000 it can come at 999 elapsed: the loop waits again, and the signal 50 ms later
        // ends it.
        QElapsedTimer waited;
        waited.start();
        int error = 0;
        while (::flock(m_fd, LOCK_EX) != 0) {
            error = errno;
            // EINTR alone does not mean the time is up, since any other handled signal of the
            // thread causes it too; the elapsed time decides.
            if (error != EINTR || waited.elapsed() >= waitMs)
                break;
            error = 0;
        }
        // A wait that ran out ends in EINTR and is recorded as EWOULDBLOCK, so that wasBusy() and
        // failure() treat it like a lock that was not free.
        if (error != 0)
            fail(error == EINTR ? EWOULDBLOCK : error);
    }
    ~CrossProcessLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // closing releases the lock
    }
    CrossProcessLock(const CrossProcessLock &) = delete;
    CrossProcessLock &operator=(const CrossProcessLock &) = delete;

    bool isHeld() const { return m_fd >= 0; }
    // Not held because another process kept it.
    bool wasBusy() const { return m_fd < 0 && m_error == EWOULDBLOCK; }
    // Why it is not held.
    QString failure() const
    {
        if (m_error == EWOULDBLOCK)
            return QStringLiteral("locked by another process");
        return qt_error_string(m_error);
    }

private:
    // Takes the error as an argument because close() may overwrite errno. Resetting m_fd makes
    // isHeld() false and keeps the destructor from closing the descriptor twice.
    void fail(int error)
    {
        m_error = error;
        ::close(m_fd);
        m_fd = -1;
    }

    // Once the constructor is done, 0 or more means that the lock is held, not merely that the
    // file is open.
    int m_fd = -1;
    // The errno value of the failed step; 0 while the lock is held.
    int m_error = 0;
};

// The bytes of a marker object, or nothing when the object is an ordinary dictionary. The match is
// strict: a third entry, another type or malformed base64 makes it a dictionary again, so no
// hand-written content is dropped as broken bytes.
std::optional<QByteArray> dataFromMarker(const QJsonObject &object)
{
    if (object.size() != 2 || object.value(dataTypeKey).toString() != dataTypeValue)
        return std::nullopt;
    const QJsonValue encoded = object.value(dataBase64Key);
    if (!encoded.isString())
        return std::nullopt;
    // Without the abort option the decoder would skip invalid characters and return wrong bytes as
    // if they were good.
    auto decoded =
        QByteArray::fromBase64Encoding(encoded.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}

// Declared ahead because lists and maps convert their elements through it, and it calls them for
// nested values.
QVariant variantFromJson(const QJsonValue &value);

QVariantList listFromJson(const QJsonArray &array)
{
    QVariantList list;
    list.reserve(array.size());
    for (const QJsonValue &element : array)
        list.append(variantFromJson(element));
    return list;
}

QVariantMap mapFromJson(const QJsonObject &object)
{
    QVariantMap map;
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), variantFromJson(it.value()));
    return map;
}

QVariant variantFromJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    // Through a double, 9007199254740993 would come back as 9007199254740992.
    case QJsonValue::Double: {
        // Integers stay integers (qint64) so large values keep every digit.
        const QVariant number = value.toVariant();
        if (number.typeId() == QMetaType::LongLong)
            return number;
        return value.toDouble();
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array:
        return listFromJson(value.toArray());
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        // The marker is tried before the plain dictionary, so stored bytes do not surface as a map
        // of two strings.
        if (auto bytes = dataFromMarker(object))
            return *bytes;
        return mapFromJson(object);
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    // Null and undefined give an invalid QVariant, which stands for "no value" in object() and
    // modify().
    return {};
}

std::optional<QJsonValue> jsonFromVariant(const QVariant &value);

// All or nothing: one element that JSON cannot hold refuses the whole list, so no shortened list
// is stored.
std::optional<QJsonArray> jsonArrayFromList(const QVariantList &list)
{
    QJsonArray array;
    for (const QVariant &element : list) {
        auto json = jsonFromVariant(element);
        if (!json)
            return std::nullopt;
        array.append(*json);
    }
    return array;
}

// A template because QVariantMap and QVariantHash share the key() and value() iterators but no
// base class. Refuses the whole map for one bad value, as the list does.
template <typename Map> std::optional<QJsonObject> jsonObjectFromMap(const Map &map)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it) {
        auto json = jsonFromVariant(it.value());
        if (!json)
            return std::nullopt;
        object.insert(it.key(), *json);
    }
    return object;
}

QJsonObject dataMarker(const QByteArray &bytes)
{
    return QJsonObject{{dataTypeKey, dataTypeValue}, {dataBase64Key, QString::fromLatin1(bytes.toBase64())}};
}

// The JSON form of a value, or nothing when it has none. Only the types listed are accepted;
// others, an invalid QVariant among them, fall to the default case and are refused at any depth.
std::optional<QJsonValue> jsonFromVariant(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QJsonValue(value.toBool());
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QJsonValue(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong unsignedValue = value.toULongLong();
        // JSON integers are kept as qint64 here. Up to 9223372036854775807 the value stays exact;
        // above that it becomes the nearest double, so 18446744073709551615 is stored as
        // 18446744073709551616.
        if (unsignedValue > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            return QJsonValue(static_cast<double>(unsignedValue));
        return QJsonValue(static_cast<qint64>(unsignedValue));
    }
    case QMetaType::Float:
    case QMetaType::Double: {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return std::nullopt; // JSON has no form for NaN or infinity
        return QJsonValue(number);
    }
    case QMetaType::QString:
        return QJsonValue(value.toString());
    case QMetaType::QByteArray:
        return QJsonValue(dataMarker(value.toByteArray()));
    case QMetaType::QStringList:
        return QJsonValue(QJsonArray::fromStringList(value.toStringList()));
    case QMetaType::QVariantList:
        if (auto array = jsonArrayFromList(value.toList()))
            return QJsonValue(*array);
        return std::nullopt;
    case QMetaType::QVariantMap:
        if (auto object = jsonObjectFromMap(value.toMap()))
            return QJsonValue(*object);
        return std::nullopt;
    case QMetaType::QVariantHash:
        if (auto object = jsonObjectFromMap(value.toHash()))
            return QJsonValue(*object);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Lets dictionary() tell stored bytes from a real dictionary, since both are JSON objects.
bool isDataMarker(const QJsonValue &value)
{
    return value.isObject() && dataFromMarker(value.toObject()).has_value();
}

// A name beside the file that is not in use yet. The time goes down to the second only, so a
// second backup within it gets "-1" at the end, the next "-2"; without that the rename would find
// the name taken.
QString backupPathFor(const QString &filePath)
{
    const QString base = filePath + QStringLiteral(".corrupt-") +
                         QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString candidate = base;
    for (int n = 1; QFileInfo::exists(candidate); ++n)
        candidate = base + QLatin1Char('-') + QString::number(n);
    return candidate;
}

// Replaces the file at `path` by `bytes`: a new file beside it, every write
// checked, flushed to the disk, then renamed over it. On any failure the file
// at `path` stays as it was and the new one is removed; the answer says why.
// (QSaveFile renamed a copy whose buffered bytes never reached a full disk,
// emptying the settings.)
std::optional<QString> replaceFile(const QString &path, const QByteArray &bytes)
{
    const QByteArray target = encodeFileName(path);
    // In the same folder, because rename() cannot cross file systems. mkostemp() writes the name
    // it chose into this buffer, which the later unlink and rename then use.
    QByteArray copy = target + ".new-XXXXXX";
    const int fd = ::mkostemp(copy.data(), O_CLOEXEC);
    if (fd < 0)
        return qt_error_string(errno);
    // `open` says whether the descriptor still has to be closed: after a failed close() it must
    // not be closed again, as another thread may have been given the same number. The error is
    // passed in before close() and unlink() can change errno.
    const auto fail = [&](int error, bool open) -> std::optional<QString> {
        if (open)
            ::close(fd);
        ::unlink(copy.constData());
        return qt_error_string(error);
    };
    // write() may take less than it was given: if 60 of 100 bytes go out, the next round starts at
    // byte 60 with the 40 left.
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes sets no errno and would loop for good, so it is reported as a full
        // disk.
        if (n <= 0)
            return fail(n < 0 ? errno : ENOSPC, true);
        done += n;
    }
    // Before the rename: a crash after it must find the new bytes, not a
    // hole of the new length.
    if (::fsync(fd) != 0)
        return fail(errno, true);
    // Some file systems report a failed write only at close, so this is checked before the rename
    // makes the copy the real file.
    if (::close(fd) != 0)
        return fail(errno, false);
    if (::rename(copy.constData(), target.constData()) != 0)
        return fail(errno, false);
    // The rename itself lasts once the folder is on the disk; a folder that
    // cannot be synced has still been written.
    const QByteArray folder = encodeFileName(QFileInfo(path).absolutePath());
    // Errors are ignored on purpose: the new file is already in place, and reporting a failure now
    // would be wrong.
    if (const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return std::nullopt;
}

// The domain becomes one file name in the config folder. A slash would lead to another folder and
// a NUL would end the path early in a system call, so both are refused.
bool isValidDomainName(const QString &domain)
{
    return !domain.isEmpty() && domain != QLatin1String(".") && domain != QLatin1String("..") &&
           !domain.contains(QLatin1Char('/')) && !domain.contains(QChar(0));
}

} // namespace

// An empty path makes a store without a file: the steps that touch the disk or the lock file check
// for it and are skipped.
UserDefaults::UserDefaults(QString filePath) : m_filePath(std::move(filePath)) {}

UserDefaults::~UserDefaults() = default;

UserDefaults &UserDefaults::standard()
{
    // suite() returns null for an invalid domain, so the identifier must pass isValidDomainName().
    return *suite(QString::fromLatin1(AppBundle::identifier));
}

UserDefaults *UserDefaults::suite(const QString &domain)
{
    if (!isValidDomainName(domain))
        return nullptr;
    // Shared per domain so that every store of the process sees the others'
    // change notifications. Never destroyed: stores may outlive main().
    static QMutex registryMutex; // guards registry
    static QHash<QString, UserDefaults *> registry;
    QMutexLocker locker(&registryMutex);
    // A reference into the hash, null for a new domain, so filling it registers the store. It is
    // valid only while the mutex is held, as a later insert may move the entries.
    UserDefaults *&slot = registry[domain];
    if (!slot) {
        slot = new UserDefaults(filePathForDomain(domain));
        // The first caller may be a pool thread without an event loop, where queued calls such as
        // the one for fileMovedAside would not run. A store made before the application object
        // exists stays with the thread that made it.
        if (auto *app = QCoreApplication::instance(); app && slot->thread() != app->thread())
            slot->moveToThread(app->thread());
    }
    return slot;
}

std::unique_ptr<UserDefaults> UserDefaults::makeInMemory()
{
    return std::unique_ptr<UserDefaults>(new UserDefaults(QString()));
}

std::unique_ptr<UserDefaults> UserDefaults::makeWithFile(const QString &filePath)
{
    // Made absolute so that a later change of the working directory does not point the store at
    // another file.
    return std::unique_ptr<UserDefaults>(new UserDefaults(QFileInfo(filePath).absoluteFilePath()));
}

QString UserDefaults::configDirectory()
{
    // "/srv/cfg/" gives "/srv/cfg/tandro"; "cfg" or an unset variable gives ".config/tandro" in
    // the home folder.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG rules ignore a relative value.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(base) + QStringLiteral("/tandro");
}

QString UserDefaults::filePathForDomain(const QString &domain)
{
    return configDirectory() + QLatin1Char('/') + domain + QStringLiteral(".json");
}

// Identifies a state of the file, through `openFd` when it is 0 or more, else by name. A file put
// in place by a rename shows as another inode; the change time also catches edits that keep size
// and modification time, and a change of permissions. A failed stat gives the default stamp, which
// stands for a missing file.
UserDefaults::FileStamp UserDefaults::stampOf(const QString &path, int openFd)
{
    struct stat info {};
    const int result = openFd >= 0 ? ::fstat(openFd, &info) : ::stat(encodeFileName(path).constData(), &info);
    if (result != 0)
        return {};
    return {true, static_cast<quint64>(info.st_ino), static_cast<qint64>(info.st_size),
            static_cast<qint64>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
            static_cast<qint64>(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec};
}

// Reads and parses the file; call it with m_mutex held. An object, perhaps empty, is the new
// content; no value means that the file could not be read and the caller must keep what it has.
// `holdingFileLock` must be true when the caller has the lock file: otherwise an unparsable file
// would make it wait for its own lock, since each CrossProcessLock opens the file anew.
std::optional<QJsonObject> UserDefaults::loadFromDiskLocked(bool holdingFileLock, QString *failure) const
{
    // Never a blocking open: a FIFO here would hang the application and the
    // tool at start.
    const int fd = RegularFile::openForReading(encodeFileName(m_filePath));
    if (fd < 0) {
        const int error = errno;
        // A missing file is an empty store and no failure. The default stamp equals what stampOf()
        // gives for a missing file, so reads do not load again until one appears.
        if (error == ENOENT || error == ENOTDIR) {
            m_stamp = {};
            return QJsonObject();
        }
        qCWarning(lcDefaults) << "cannot read" << m_filePath << qt_error_string(error);
        if (failure)
            *failure = qt_error_string(error);
        return std::nullopt;
    }
    // The stamp of the very file that is read, not of a name that another
    // process may replace in between.
    const FileStamp stamp = stampOf(m_filePath, fd);
    const RegularFile::Read read = RegularFile::readDescriptor(fd, maxFileBytes);
    ::close(fd);
    if (!read.bytes) {
        const QString reason = read.failure == RegularFile::Failure::tooLarge
                                   ? QStringLiteral("larger than %1 bytes").arg(maxFileBytes)
                                   : read.reason();
        // Logged once for each state of the file, as every write attempt comes through here again.
        if (m_refusedStamp != stamp) {
            m_refusedStamp = stamp;
            qCWarning(lcDefaults).noquote() << "not reading" << m_filePath << "(" + reason + ")"
                                            << "- using the defaults and leaving the file as it is";
        }
        if (failure)
            *failure = reason;
        return std::nullopt;
    }
    const QByteArray &bytes = *read.bytes;

    // An empty file counts as an empty store; parsed as JSON it would be an error and be moved
    // aside.
    if (bytes.trimmed().isEmpty()) {
        m_stamp = stamp;
        return QJsonObject();
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError && document.isObject()) {
        m_stamp = stamp;
        return document.object();
    }

    // Unreadable: move it aside (under the lock, so that two processes do not
    // both do it) and start empty; nothing is thrown away.
    if (!holdingFileLock) {
        CrossProcessLock lock(m_filePath);
        if (!lock.isHeld()) {
            qCWarning(lcDefaults) << "cannot lock" << m_filePath << "- ignoring its unreadable contents";
            // Remembering the stamp keeps the following reads from waiting for the lock again
            // while the file stays the same.
            m_stamp = stamp;
            return QJsonObject();
        }
        // Read again under the lock: another process may have replaced or
        // already moved the file meanwhile.
        return loadFromDiskLocked(true);
    }
    const QString backup = backupPathFor(m_filePath);
    const QString reason =
        error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not a JSON object");
    if (QFile::rename(m_filePath, backup)) {
        qCWarning(lcDefaults).noquote() << "unreadable defaults file" << m_filePath << "(" + reason + ")"
                                        << "kept as" << backup << "- starting from empty";
        // The name is free now, which is what the default stamp says.
        m_stamp = {};
        // Queued: this runs with m_mutex held, maybe on a pool thread.
        auto *self = const_cast<UserDefaults *>(this);
        QMetaObject::invokeMethod(
            self, [self, backup] { emit self->fileMovedAside(self->m_filePath, backup); }, Qt::QueuedConnection);
    } else {
        qCWarning(lcDefaults).noquote() << "unreadable defaults file" << m_filePath << "(" + reason + ")"
                                        << "could not be moved aside - starting from empty";
        // Keeps later reads from trying the rename again until the file changes.
        m_stamp = stamp;
    }
    return QJsonObject();
}

// Brings m_values up to date before a read; call it with m_mutex held. It costs one stat() when
// nothing changed. It emits no signal: changes by other processes show in revision().
void UserDefaults::refreshLocked() const
{
    if (m_filePath.isEmpty())
        return;
    const FileStamp current = stampOf(m_filePath);
    if (current == m_stamp)
        return;
    // New content may differ in any key, so m_loadedGeneration raises the revision of all of them
    // at once.
    if (auto loaded = loadFromDiskLocked(false)) {
        m_values = *loaded;
        m_loadedGeneration = ++m_generation;
    } else
        m_stamp = current; // unreadable: keep what we had, and do not retry on every read
}

// The path by which the typed getters reach a value: refreshes first, then looks up. Undefined
// means that there is no value.
QJsonValue UserDefaults::storedLocked(const QString &key) const
{
    refreshLocked();
    const QJsonValue value = m_values.value(key);
    // A hand-written null stands for no value.
    return value.isNull() ? QJsonValue(QJsonValue::Undefined) : value;
}

// The one path by which values change. `change` gets the current value, Undefined when missing,
// and answers the new one; Undefined removes the key and no answer cancels the write. It runs with
// m_mutex and, for a store with a file, the lock file held, so it must be quick and must not call
// this store. Returns true when the store holds what was asked for.
bool UserDefaults::writeValue(const QString &key,
                              const std::function<std::optional<QJsonValue>(const QJsonValue &)> &change)
{
    bool changed = false;
    bool written = true;
    QString failure;
    {
        QMutexLocker locker(&m_mutex);
        // Declared after the mutex locker, so at the end of the block the lock file is let go
        // first.
        std::optional<CrossProcessLock> lock;
        if (!m_filePath.isEmpty()) {
            // Once a wait has run out, the next writes only try: a holder
            // that keeps the lock costs one wait, not one per setting.
            lock.emplace(m_filePath, m_lockWasBusy ? 0 : lockWaitMs);
            // Cleared again by the first try that finds the lock free, after which writes wait as
            // before.
            m_lockWasBusy = lock->wasBusy();
            if (!lock->isHeld()) {
                const QString reason = lock->failure();
                qCWarning(lcDefaults) << "cannot lock" << m_filePath << "for writing:" << reason;
                // noteWrite() takes m_mutex itself and may emit, so the mutex has to be free here.
                locker.unlock();
                noteWrite(reason);
                return false;
            }
            // Always start from what is on disk now: another process may
            // have written since we last looked.
            const FileStamp known = m_stamp;
            auto loaded = loadFromDiskLocked(true, &failure);
            if (!loaded) {
                locker.unlock();
                lock.reset();
                noteWrite(failure); // never overwrite a file we could not read
                return false;
            }
            m_values = *loaded;
            // A stamp other than the known one means that the file changed since the last look, so
            // every key counts as changed.
            if (m_stamp != known)
                m_loadedGeneration = ++m_generation;
        }
        const QJsonValue current = m_values.value(key);
        const std::optional<QJsonValue> next = change(current);
        if (!next)
            return false;
        // Setting the same value again, or removing a missing key, succeeds without touching the
        // disk or emitting valueChanged.
        if (*next == current) {
            if (!m_filePath.isEmpty()) {
                locker.unlock();
                noteWrite(std::nullopt); // the file holds what was asked for
            }
            return true;
        }
        if (next->isUndefined())
            m_values.remove(key);
        else
            m_values.insert(key, *next);
        // Raises the revision of this key alone; the others keep theirs.
        m_keyGenerations.insert(key, ++m_generation);
        changed = true;

        if (!m_filePath.isEmpty()) {
            // The whole object is written, including keys that other processes added, which came
            // in with the load above.
            if (const std::optional<QString> error =
                    replaceFile(m_filePath, QJsonDocument(m_values).toJson(QJsonDocument::Indented))) {
                written = false;
                failure = *error;
                qCWarning(lcDefaults) << "cannot write" << m_filePath << failure << "- the file is left as it was";
            } else {
                // Takes over the stamp of our own write, still under the lock file. Otherwise the
                // next read would take it for a foreign change, load again and raise every
                // revision.
                m_stamp = stampOf(m_filePath);
            }
        }
    }
    if (!m_filePath.isEmpty())
        noteWrite(written ? std::nullopt : std::optional(failure));
    // Outside the locks, so that a slot may read or write this store.
    if (changed)
        emit valueChanged(key);
    return written;
}

// Records the outcome of a write and tells only the first failure of a row: after fail, fail,
// success, fail the signal has come at the first and the last. Call it without m_mutex, which it
// takes itself and frees before emitting.
void UserDefaults::noteWrite(const std::optional<QString> &failure)
{
    bool tell = false;
    {
        QMutexLocker locker(&m_mutex);
        tell = failure && !m_lastWriteFailure;
        m_lastWriteFailure = failure;
    }
    if (tell)
        emit writeFailed(m_filePath, *failure);
}

std::optional<QString> UserDefaults::lastWriteFailure() const
{
    QMutexLocker locker(&m_mutex);
    return m_lastWriteFailure;
}

bool UserDefaults::hasValue(const QString &key) const
{
    QMutexLocker locker(&m_mutex);
    return !storedLocked(key).isUndefined();
}

QVariant UserDefaults::object(const QString &key) const
{
    QMutexLocker locker(&m_mutex);
    return variantFromJson(storedLocked(key));
}

QStringList UserDefaults::keys() const
{
    QMutexLocker locker(&m_mutex);
    refreshLocked();
    return m_values.keys();
}

// A number that grows when the key may have changed, for callers that cache a value. After a load
// at generation 4 and a write of this key at 6 it is 6 here and 4 for untouched keys; a reload at
// 7 makes it 7 for all.
quint64 UserDefaults::revision(const QString &key) const
{
    QMutexLocker locker(&m_mutex);
    refreshLocked();
    return std::max(m_loadedGeneration, m_keyGenerations.value(key));
}

// Any number but 0 reads as true. A string, even "true", is no value.
std::optional<bool> UserDefaults::optionalBool(const QString &key) const
{
    QMutexLocker locker(&m_mutex);
    const QJsonValue value = storedLocked(key);
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0.0;
    return std::nullopt;
}

// Reads true as 1 and false as 0; 3.9 gives 3 and -3.9 gives -3.
std::optional<qint64> UserDefaults::optionalInteger(const QString &key) const
{
    QMutexLocker locker(&m_mutex);
    const QJsonValue value = storedLocked(key);
    if (value.isBool())
        return value.toBool() ? 1 : 0;
    if (!value.isDouble())
        return std::nullopt;
    const QVariant number = value.toVariant();
    if (number.typeId() == QMetaType::LongLong)
        return number.toLongLong();
    // The upper bound is 2^63, one more than the largest qint64, which no double holds exactly;
    // the lower bound is itself a valid qint64. Converting a double outside the range would be
    // undefined behavior.
    const double d = value.toDouble();
    // Fractions are truncated; what no qint64 can hold reads as no value.
    if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(d);
}

std::optional<double> UserDefaults::optionalDouble(const QString &key) const
{
    QMutexLocker locker(&m_mutex);
    const QJsonValue value = storedLocked(key);
    if (value.isBool())
        return value.toBool() ? 1.0 : 0.0;
    if (value.isDouble())
        return value.toDouble();
    return std::nullopt;
}

// A missing value and one of another type both read as false here; optionalBool() tells a stored
// false apart from them.
bool UserDefaults::boolValue(const QString &key) const
{
    return optionalBool(key).value_or(false);
}

qint64 UserDefaults::integer(const QString &key) const
{
    return optionalInteger(key).value_or(0);
}

double UserDefaults::doubleValue(const QString &key) const
{
    return optionalDouble(key).value_or(0.0);
}

std::optional<QString> UserDefaults::string(const QString &key) const
{
    QMutexLocker locker(&m_mutex);
    const QJsonValue value = storedLocked(key);
    if (value.isString())
        return value.toString();
    return std::nullopt;
}

// One element that is not a string makes the whole list empty: ["a", 1] gives nothing rather than
// just "a".
QStringList UserDefaults::stringList(const QString &key) const
{
    QMutexLocker locker(&m_mutex);
    const QJsonValue value = storedLocked(key);
    if (!value.isArray())
        return {};
    QStringList list;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isString())
            return {};
        list.append(element.toString());
    }
    return list;
}

QVariantList UserDefaults::array(const QString &key) const
{
    QMutexLocker locker(&m_mutex);
    const QJsonValue value = storedLocked(key);
    if (!value.isArray())
        return {};
    return listFromJson(value.toArray());
}

QVariantMap UserDefaults::dictionary(const QString &key) const
{
    QMutexLocker locker(&m_mutex);
    const QJsonValue value = storedLocked(key);
    // Stored bytes are an object too, but not a dictionary to the caller.
    if (!value.isObject() || isDataMarker(value))
        return {};
    return mapFromJson(value.toObject());
}

// Empty for a missing key, another type and stored empty bytes alike; hasValue() tells whether
// something is there.
QByteArray UserDefaults::data(const QString &key) const
{
    QMutexLocker locker(&m_mutex);
    const QJsonValue value = storedLocked(key);
    if (!value.isObject())
        return {};
    return dataFromMarker(value.toObject()).value_or(QByteArray());
}

bool UserDefaults::setBool(const QString &key, bool value)
{
    return writeValue(key, [&](const QJsonValue &) { return QJsonValue(value); });
}

bool UserDefaults::setInteger(const QString &key, qint64 value)
{
    return writeValue(key, [&](const QJsonValue &) { return QJsonValue(value); });
}

// Goes through setObject() so that NaN and infinity are refused, which the direct setters have no
// need to check.
bool UserDefaults::setDouble(const QString &key, double value)
{
    return setObject(key, QVariant(value));
}

bool UserDefaults::setString(const QString &key, const QString &value)
{
    return writeValue(key, [&](const QJsonValue &) { return QJsonValue(value); });
}

bool UserDefaults::setStringList(const QString &key, const QStringList &value)
{
    return writeValue(key, [&](const QJsonValue &) { return QJsonValue(QJsonArray::fromStringList(value)); });
}

// Also through setObject(), since an element may be of a type that JSON cannot hold.
bool UserDefaults::setArray(const QString &key, const QVariantList &value)
{
    return setObject(key, QVariant(value));
}

bool UserDefaults::setDictionary(const QString &key, const QVariantMap &value)
{
    return setObject(key, QVariant(value));
}

bool UserDefaults::setData(const QString &key, const QByteArray &value)
{
    return writeValue(key, [&](const QJsonValue &) { return QJsonValue(dataMarker(value)); });
}

bool UserDefaults::setObject(const QString &key, const QVariant &value)
{
    if (!value.isValid())
        return remove(key);
    // Converted before writeValue(), so a value that cannot be stored takes no lock and leaves the
    // old one in place.
    const std::optional<QJsonValue> json = jsonFromVariant(value);
    if (!json) {
        qCWarning(lcDefaults) << "cannot store a value of type" << value.metaType().name() << "under" << key;
        return false;
    }
    return writeValue(key, [&](const QJsonValue &) { return *json; });
}

// Undefined is what tells writeValue() to remove the key.
bool UserDefaults::remove(const QString &key)
{
    return writeValue(key, [](const QJsonValue &) { return QJsonValue(QJsonValue::Undefined); });
}

// Reads, changes and writes under one hold of the lock file, so concurrent changes are not lost:
// two processes that each add 1 to a stored 5 end at 7, where a getter followed by a setter could
// end at 6. `change` gets an invalid QVariant for a missing key, returns one to remove it, and
// must not call this store.
bool UserDefaults::modify(const QString &key, const std::function<QVariant(const QVariant &current)> &change)
{
    // The return type is spelled out because the returns below differ: a plain QJsonValue and an
    // optional.
    return writeValue(key, [&](const QJsonValue &current) -> std::optional<QJsonValue> {
        const QVariant next = change(variantFromJson(current));
        if (!next.isValid())
            return QJsonValue(QJsonValue::Undefined);
        auto json = jsonFromVariant(next);
        if (!json)
            qCWarning(lcDefaults) << "cannot store a value of type" << next.metaType().name() << "under" << key;
        // Empty for a type that cannot be stored, which makes writeValue() cancel and return
        // false.
        return json;
    });
}

} // namespace tandro
