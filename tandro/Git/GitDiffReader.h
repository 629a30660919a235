#pragma once

#include "tandro/Git/GitComparisonBaseResolver.h"
#include "tandro/Git/GitComparisonTarget.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <list>
#include <memory>
#include <optional>

namespace tandro {

// The outcome of one file's diff against the comparison base.
struct GitFileDiff {
    enum class Kind { diff, tooLarge, noChanges, untracked, binary, noCommits, notInRepository };

    Kind kind = Kind::noChanges;
    QString text;         // the unified patch, for `diff`
    qint64 byteCount = 0; // for `tooLarge`: the patch's length, or a lower bound of it

    static GitFileDiff patch(const QString &text) { return {Kind::diff, text, 0}; }
    static GitFileDiff tooLarge(qint64 bytes) { return {Kind::tooLarge, {}, bytes}; }
    static GitFileDiff of(Kind kind) { return {kind, {}, 0}; }

    friend bool operator==(const GitFileDiff &, const GitFileDiff &) = default;
};

class GitDiffReading {
public:
    virtual ~GitDiffReading() = default;
    // Blocking, any thread. None when the repository cannot be opened.
    virtual std::optional<GitFileDiff> diff(const QString &filePath, const QString &rootPath,
                                            GitComparisonTarget target) const = 0;
};

class GitDiffReader final : public GitDiffReading {
public:
    static constexpr qint64 defaultByteLimit = 1048576;

    GitDiffReader(std::shared_ptr<const GitComparisonBaseResolving> comparisonBase,
                  qint64 byteLimit = defaultByteLimit);

    std::optional<GitFileDiff> diff(const QString &filePath, const QString &rootPath,
                                    GitComparisonTarget target) const override;

    // What one file's patch is made from: a digest of the base tree, the
    // path's index entries, the working file's mode and the settings that
    // filter it, and the working file's bytes themselves, compared whole
    // (cheaper than hashing a megabyte on every switch to the diff).
    struct Fingerprint {
        QByteArray digest;
        QByteArray workingBytes;
        friend bool operator==(const Fingerprint &, const Fingerprint &) = default;
    };

private:
    // A file's last outcomes by what they were made from. A switch back to a
    // diff of the same file finds its patch here instead of making it again;
    // a change to any of it misses.
    struct Remembered {
        QString key;
        Fingerprint fingerprint;
        GitFileDiff outcome;
    };
    static constexpr size_t rememberedCount = 4;
    std::optional<GitFileDiff> remembered(const QString &key, const Fingerprint &fingerprint) const;
    void remember(const QString &key, const Fingerprint &fingerprint, const GitFileDiff &outcome) const;

    std::shared_ptr<const GitComparisonBaseResolving> m_comparisonBase;
    qint64 m_byteLimit;
    mutable QMutex m_rememberedLock;
    mutable std::list<Remembered> m_remembered; // the latest first
};

} // namespace tandro
