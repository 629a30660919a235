#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace tandro {

// Typed preferences of one domain, kept as a human-readable JSON object in
// $XDG_CONFIG_HOME/tandro/<domain>.json (~/.config when the variable is unset).
//
// Reads are forgiving: an absent key or a value of another type gives the
// documented default (false, 0, 0.0, no string, an empty list, map or data).
// Numbers and booleans read as each other (true is 1, non-zero is true), as
// one JSON number cannot say whether it was written as an integer or a double.
//
// Every write re-reads the file under an exclusive lock on a sibling
// "<file>.lock" and replaces the file atomically (temporary file, every write
// checked and flushed, then a rename), so the application and the
// command-line tool writing at once lose nothing and a full disk leaves the
// old file whole. A lock another process holds longer than lockWaitMs fails
// the write.
// Reads notice a file replaced by another process (inode, size, time) and
// load it again. A file that is not a JSON object is moved aside to
// "<file>.corrupt-<time>" and the domain starts empty. Only a regular file
// of at most maxFileBytes is read, opened without blocking: at a FIFO, a
// device, a folder or a huge file the domain starts from its defaults, says
// why once in the log, and never writes over what is there.
//
// Data values are stored as {"$type": "data", "base64": "..."} so they come
// back as QByteArray, also inside dictionaries and arrays.
//
// Thread-safe. valueChanged(key) is emitted, on the thread that made the
// change, when a write through this object changed the stored value.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    // The application's own domain (AppBundle::identifier); one per process.
    static UserDefaults &standard();
    // The process-wide object of a named domain; the same object for the same
    // name (standard() for the application's identifier). nullptr when the
    // name cannot be a file name (empty, ".", "..", or contains '/').
    static UserDefaults *suite(const QString &domain);

    // A store that lives only in memory: for tests and throw-away state.
    static std::unique_ptr<UserDefaults> makeInMemory();
    // A store over an explicit JSON file (its folder is created on first write).
    static std::unique_ptr<UserDefaults> makeWithFile(const QString &filePath);

    // Larger is no settings file of ours.
    static constexpr qint64 maxFileBytes = 64 << 20;
    // How long a write waits for another process to release the file's lock
    // before it fails (and is told): a holder that never lets go must not
    // freeze the window that writes. Writers hold it for milliseconds. Once
    // a wait has run out, the next writes only try, until one gets it.
    static constexpr int lockWaitMs = 1000;

    // $XDG_CONFIG_HOME/tandro (or ~/.config/tandro).
    static QString configDirectory();
    // Where a domain's file lives.
    static QString filePathForDomain(const QString &domain);

    ~UserDefaults() override;

    // Empty for the in-memory store.
    QString filePath() const { return m_filePath; }

    bool hasValue(const QString &key) const;
    // The stored value as a QVariant (bool, qint64 or double, QString,
    // QVariantList, QVariantMap, QByteArray); invalid when absent.
    QVariant object(const QString &key) const;

    // The stored number or boolean; none when absent or of another type. For
    // keys whose default is not false/0 ("absent reads as true").
    std::optional<bool> optionalBool(const QString &key) const;
    std::optional<qint64> optionalInteger(const QString &key) const;
    std::optional<double> optionalDouble(const QString &key) const;

    bool boolValue(const QString &key) const;
    qint64 integer(const QString &key) const;
    double doubleValue(const QString &key) const;
    std::optional<QString> string(const QString &key) const;
    // Empty unless the value is an array of strings only.
    QStringList stringList(const QString &key) const;
    QVariantList array(const QString &key) const;
    QVariantMap dictionary(const QString &key) const;
    QByteArray data(const QString &key) const;

    // Every setter writes through at once and answers false when the file
    // could not be written (the value is kept in memory for this process;
    // lastWriteFailure() says why).
    bool setBool(const QString &key, bool value);
    bool setInteger(const QString &key, qint64 value);
    bool setDouble(const QString &key, double value);
    bool setString(const QString &key, const QString &value);
    bool setStringList(const QString &key, const QStringList &value);
    bool setArray(const QString &key, const QVariantList &value);
    bool setDictionary(const QString &key, const QVariantMap &value);
    bool setData(const QString &key, const QByteArray &value);
    // Any of the types object() returns (also int, QStringList, QVariantHash);
    // an invalid QVariant removes the key. False for a type that has no JSON
    // form (nothing is stored then).
    bool setObject(const QString &key, const QVariant &value);
    bool remove(const QString &key);

    // Read-modify-write of one key under the cross-process lock: `change`
    // gets the current stored value (invalid when absent) and returns the new
    // one (invalid to remove). Use it when a value is built from the stored
    // one (lists, dictionaries), so a concurrent writer's change is not lost.
    // `change` runs with this object locked: it must not call back into it.
    bool modify(const QString &key, const std::function<QVariant(const QVariant &current)> &change);

    // Every key with a stored value.
    QStringList keys() const;

    // A number that changes whenever the key's stored value may have changed:
    // a write through this object that changed it, or the file replaced by
    // another process. Writes of other keys leave it as it is, so a reader
    // may keep what it derived from a large value (an index of it) until the
    // number moves.
    quint64 revision(const QString &key) const;

    // Why the last write did not reach the file ("Permission denied", "not a
    // regular file"); none when it did.
    std::optional<QString> lastWriteFailure() const;

signals:
    void valueChanged(const QString &key);
    // A write did not reach the file, after the previous one did (a run of
    // failing writes is told once). Emitted on the writing thread.
    void writeFailed(const QString &filePath, const QString &reason);
    // The file could not be read as settings and was moved aside to
    // `copyPath`; the domain started empty. Emitted on this object's thread
    // at the next turn of its event loop, so that whoever follows it from
    // the start hears of a file damaged before it could connect.
    void fileMovedAside(const QString &filePath, const QString &copyPath);

private:
    explicit UserDefaults(QString filePath);

    struct FileStamp {
        bool exists = false;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        bool operator==(const FileStamp &) const = default;
    };

    // Of the file at `path`, or of the open descriptor when one is given.
    static FileStamp stampOf(const QString &path, int openFd = -1);
    // Brings m_values up to date with the file when it changed (m_mutex held).
    void refreshLocked() const;
    // Reads and parses the file; a corrupt file is moved aside. Nothing when
    // the file exists but cannot or must not be read; `failure` then says
    // why. (m_mutex held)
    std::optional<QJsonObject> loadFromDiskLocked(bool holdingFileLock, QString *failure = nullptr) const;
    // The up-to-date stored value of a key; Undefined when absent. (m_mutex held)
    QJsonValue storedLocked(const QString &key) const;
    bool writeValue(const QString &key, const std::function<std::optional<QJsonValue>(const QJsonValue &)> &change);
    // Records how a write to the file ended; emits writeFailed when it failed
    // after the last one did not. (m_mutex not held)
    void noteWrite(const std::optional<QString> &failure);

    const QString m_filePath;
    mutable QMutex m_mutex; // guards m_values and m_stamp
    mutable QJsonObject m_values;
    mutable FileStamp m_stamp;
    // For revision(): raised at every change; when another process's file
    // was last taken in, and when each key last changed through this object.
    // (m_mutex)
    mutable quint64 m_generation = 0;
    mutable quint64 m_loadedGeneration = 0;
    QHash<QString, quint64> m_keyGenerations;
    mutable std::optional<FileStamp> m_refusedStamp; // the refused file last logged
    std::optional<QString> m_lastWriteFailure;
    bool m_lockWasBusy = false; // the last write found the lock kept by another process (m_mutex)
};

} // namespace tandro
