#pragma once

#include <QString>

namespace tandro {

// Every per-file table (windows, zoom, presentation memory, git caches) is
// keyed by this: the absolute path with every symlink resolved. It also works
// for paths that no longer exist: the longest existing prefix is resolved and
// the rest is appended, with "." and ".." folded.
//
// A path looked up off the main thread (`PathLookup::kindOf`) has its key
// kept in memory: the main thread, asking again, gets it without the disk.
// Every other path is resolved where it is asked.
QString pathKey(const QString &path);

// Resolves `path` as `pathKey` does, on the calling thread, and keeps the
// key for later `pathKey` and `knownPathKey` calls of the path or the key.
QString rememberPathKey(const QString &path);

// The key of `path` as far as it is known without the disk: the kept one,
// else the path folded lexically. For stored paths compared on the main
// thread, where one on a mount that does not answer must not be resolved.
QString knownPathKey(const QString &path);

// The normalized form of a file location that rows and selections hold:
// absolute, "." and ".." folded, no trailing slash. Symlinks are kept.
QString nativeBackedFileURL(const QString &path);

namespace PathRelativizer {
// The path of `path` relative to the folder `base`, both normalized first.
// A path equal to the base gives ".".
QString relativePath(const QString &path, const QString &base);
} // namespace PathRelativizer

} // namespace tandro
