#pragma once

#include <QString>

namespace tandro {

// Every per-file table (windows, zoom, presentation memory, git caches) is
// keyed by this: the absolute path with every symlink resolved. It also works
// for paths that no longer exist: the longest existing prefix is resolved and
// the rest is appended, with "." and ".." folded.
QString pathKey(const QString &path);

// The normalized form of a file location that rows and selections hold:
// absolute, "." and ".." folded, no trailing slash. Symlinks are kept.
QString nativeBackedFileURL(const QString &path);

namespace PathRelativizer {
// The path of `path` relative to the folder `base`, both normalized first.
// A path equal to the base gives ".".
QString relativePath(const QString &path, const QString &base);
} // namespace PathRelativizer

} // namespace tandro
