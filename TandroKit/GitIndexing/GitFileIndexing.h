#pragma once

#include "TandroKit/GitIndexing/SuffixPathIndex.h"

#include <QString>

#include <memory>
#include <optional>

namespace tandro {

// The outcome of asking which repository holds a file or folder.
class GitRootLookup {
public:
    enum class Kind { root, noRepository, unusable };

    static GitRootLookup found(const QString &rootPath) { return GitRootLookup(Kind::root, rootPath); }
    static GitRootLookup noRepository() { return GitRootLookup(Kind::noRepository, {}); }
    static GitRootLookup unusable() { return GitRootLookup(Kind::unusable, {}); }

    Kind kind() const { return m_kind; }
    bool isRoot() const { return m_kind == Kind::root; }
    // The repository's working folder; set only for a found root.
    std::optional<QString> root() const { return isRoot() ? std::optional<QString>(m_root) : std::nullopt; }

    friend bool operator==(const GitRootLookup &, const GitRootLookup &) = default;

private:
    GitRootLookup(Kind kind, const QString &root) : m_kind(kind), m_root(root) {}
    Kind m_kind;
    QString m_root;
};

// Repository roots and tracked files of a file or folder. Implementations are
// shared by every window and called from many threads at once; all but warm
// block.
class GitFileIndexing {
public:
    virtual ~GitFileIndexing() = default;

    // Every tracked file of the repository that holds the file; none outside
    // a usable repository.
    virtual std::shared_ptr<const SuffixPathIndex> trackedFileIndex(const QString &filePath) = 0;
    virtual std::optional<QString> repositoryRoot(const QString &filePath) = 0;
    virtual GitRootLookup repositoryRootLookup(const QString &filePath) = 0;
    // Builds the tracked-file index in the background; returns at once.
    virtual void warm(const QString &filePath) = 0;

    // Folder variants: a folder's answer is the answer for any file in it.
    std::optional<QString> repositoryRootForDirectory(const QString &directoryPath)
    {
        return repositoryRoot(probePath(directoryPath));
    }
    GitRootLookup repositoryRootLookupForDirectory(const QString &directoryPath)
    {
        return repositoryRootLookup(probePath(directoryPath));
    }

private:
    // Lookups key on a file's parent folder, so a made-up child name stands
    // for the folder itself; it is never opened.
    static QString probePath(const QString &directoryPath)
    {
        QString path = directoryPath;
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        return path + QStringLiteral(".folder");
    }
};

} // namespace tandro
