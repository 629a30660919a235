#pragma once

#include <git2.h>

#include <QString>

#include <cstddef>

namespace tandro::GitLibrary {

// The hash a repository names its objects by. libgit2 1.5 reads SHA-1
// objects only; a SHA-256 repository is opened all the same, for what can
// be read without its objects: the index and the working tree.
enum class ObjectFormat { sha1, sha256 };
ObjectFormat objectFormat(git_repository *repository);

// Whether libgit2 reads the objects of the repository at `rootPath`: false
// for a SHA-256 repository (and true where nothing opens).
bool objectsReadable(const QString &rootPath);

// Bytes of an object id in that format. Ids of SHA-256 repositories are
// kept in a git_oid by their first 20 bytes, which is as good a key.
constexpr size_t idBytes(ObjectFormat format)
{
    return format == ObjectFormat::sha256 ? 32 : 20;
}

} // namespace tandro::GitLibrary
