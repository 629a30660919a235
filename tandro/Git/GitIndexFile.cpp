#include "tandro/Git/GitIndexFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tandro {

namespace {

constexpr size_t kHeaderSize = 12;
constexpr size_t kFixedEntrySize = 62; // stat data, id and flags
constexpr size_t kHashSize = 20;
constexpr quint16 kExtendedFlag = 0x4000;
constexpr quint16 kNameMask = 0x0fff;

quint32 be32(const unsigned char *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

quint16 be16(const unsigned char *p)
{
    return quint16((p[0] << 8) | p[1]);
}

std::optional<std::vector<unsigned char>> readWhole(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info;
    std::optional<std::vector<unsigned char>> bytes;
    if (::fstat(fd, &info) == 0 && info.st_size >= 0) {
        bytes.emplace(size_t(info.st_size));
        size_t done = 0;
        while (done < bytes->size()) {
            const ssize_t got = ::read(fd, bytes->data() + done, bytes->size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += size_t(got);
        }
        if (done != bytes->size())
            bytes.reset();
    }
    ::close(fd);
    return bytes;
}

// The cache of trees: for each folder, in pre-order, its name, how many
// entries it covers (-1 when invalid), how many subfolders follow, and the
// tree id when valid.
bool readCachedTrees(const unsigned char *p, const unsigned char *end, std::map<std::string, git_oid, std::less<>> &out)
{
    struct Level {
        std::string prefix;
        long remaining;
    };
    std::vector<Level> stack;
    while (p < end) {
        const auto *nul = static_cast<const unsigned char *>(std::memchr(p, 0, size_t(end - p)));
        if (!nul)
            return false;
        const std::string name(reinterpret_cast<const char *>(p), size_t(nul - p));
        p = nul + 1;
        char *after = nullptr;
        const std::string counts(reinterpret_cast<const char *>(p), size_t(std::min<ptrdiff_t>(end - p, 32)));
        const long entryCount = std::strtol(counts.c_str(), &after, 10);
        if (!after || *after != ' ')
            return false;
        const char *subtreeText = after + 1;
        const long subtrees = std::strtol(subtreeText, &after, 10);
        if (after == subtreeText || *after != '\n' || subtrees < 0)
            return false;
        p += (after - counts.c_str()) + 1;
        while (!stack.empty() && stack.back().remaining == 0)
            stack.pop_back();
        if (!stack.empty())
            --stack.back().remaining;
        else if (!name.empty())
            return false; // only the root stands alone
        const std::string prefix = stack.empty() ? std::string() : stack.back().prefix + name + '/';
        if (entryCount >= 0) {
            if (end - p < ptrdiff_t(kHashSize))
                return false;
            git_oid id;
            std::memcpy(id.id, p, kHashSize);
            out.emplace(prefix, id);
            p += kHashSize;
        }
        stack.push_back({prefix, subtrees});
    }
    return true;
}

} // namespace

const git_oid *GitIndexFile::cachedTree(std::string_view folder) const
{
    const auto found = m_cachedTrees.find(folder);
    return found == m_cachedTrees.end() ? nullptr : &found->second;
}

namespace {

// One pass over an index file's bytes: calls `start(entryCount)`, then
// `visit(fixedPart, path, pathLength)`
// for every entry in order, `path` being NUL-terminated and valid until the
// next call, then hands each extension to `extension(signature, bytes,
// size)`. False for forms left to libgit2 and damaged files.
template <typename Start, typename Visit, typename Extension>
bool walkIndex(const unsigned char *data, size_t size, Start &&start, Visit &&visit, Extension &&extension)
{
    if (size < kHeaderSize + kHashSize)
        return false;
    // The trailing hash is not part of the content.
    const size_t end = size - kHashSize;
    if (std::memcmp(data, "DIRC", 4) != 0)
        return false;
    const quint32 version = be32(data + 4);
    if (version < 2 || version > 4)
        return false;
    const size_t count = be32(data + 8);
    if (count > end / kFixedEntrySize)
        return false;
    start(count);

    std::string current; // version 4: the path being rebuilt from the previous one
    size_t at = kHeaderSize;
    size_t previousLength = 0;
    for (size_t i = 0; i < count; ++i) {
        if (at + kFixedEntrySize > end)
            return false;
        const unsigned char *p = data + at;
        // Each entry's place follows from the one before, so the walk would
        // wait for memory at every entry; the next few are fetched ahead.
        __builtin_prefetch(p + 640);
        const quint16 flags = be16(p + 60);
        size_t fixed = kFixedEntrySize;
        if (flags & kExtendedFlag) {
            if (version < 3 || at + fixed + 2 > end)
                return false;
            fixed += 2;
        }
        const unsigned char *name = p + fixed;
        size_t nameLength = flags & kNameMask;
        const char *path = nullptr;
        if (version == 4) {
            // A number of bytes to drop from the end of the previous path,
            // then the rest of this one.
            const unsigned char *q = name;
            if (q >= data + end)
                return false;
            unsigned char c = *q++;
            size_t drop = c & 0x7f;
            while (c & 0x80) {
                if (q >= data + end || drop > (size_t(1) << 40))
                    return false;
                c = *q++;
                drop = ((drop + 1) << 7) | (c & 0x7f);
            }
            if (drop > previousLength)
                return false;
            const void *nul = std::memchr(q, 0, size_t(data + end - q));
            if (!nul)
                return false;
            const size_t suffixLength = size_t(static_cast<const unsigned char *>(nul) - q);
            current.resize(previousLength - drop);
            current.append(reinterpret_cast<const char *>(q), suffixLength);
            nameLength = current.size();
            path = current.c_str();
            at = size_t(q - data) + suffixLength + 1;
        } else {
            const size_t room = end - (at + fixed);
            if (nameLength == kNameMask) {
                const void *nul = std::memchr(name, 0, room);
                if (!nul)
                    return false;
                nameLength = size_t(static_cast<const unsigned char *>(nul) - name);
            }
            if (nameLength >= room || name[nameLength] != 0)
                return false;
            path = reinterpret_cast<const char *>(name);
            // Entries are padded with NULs to a multiple of eight bytes.
            at += (fixed + nameLength + 8) & ~size_t(7);
        }
        if (nameLength == 0)
            return false;
        visit(p, path, nameLength);
        previousLength = nameLength;
    }
    // Extensions: a split index keeps its entries elsewhere and a sparse one
    // folds folders into single entries; both are left to libgit2.
    while (at + 8 <= end) {
        const unsigned char *p = data + at;
        if (std::memcmp(p, "link", 4) == 0 || std::memcmp(p, "sdir", 4) == 0)
            return false;
        const size_t extensionSize = be32(p + 4);
        if (extensionSize > end - at - 8)
            return false;
        extension(p, p + 8, extensionSize);
        at += 8 + extensionSize;
    }
    return true;
}

} // namespace

std::optional<GitIndexFile> GitIndexFile::read(const QByteArray &path)
{
    auto bytes = readWhole(path);
    if (!bytes)
        return std::nullopt;
    GitIndexFile index;
    index.m_bytes = std::move(*bytes);
    const unsigned char *data = index.m_bytes.data();
    const bool packedPaths = index.m_bytes.size() >= 8 && be32(data + 4) == 4;
    std::vector<size_t> pathOffsets;
    const auto visit = [&](const unsigned char *p, const char *entryPath, size_t length) {
        git_index_entry &entry = index.m_entries.emplace_back();
        entry.ctime.seconds = qint32(be32(p));
        entry.ctime.nanoseconds = be32(p + 4);
        entry.mtime.seconds = qint32(be32(p + 8));
        entry.mtime.nanoseconds = be32(p + 12);
        entry.dev = be32(p + 16);
        entry.ino = be32(p + 20);
        entry.mode = be32(p + 24);
        entry.uid = be32(p + 28);
        entry.gid = be32(p + 32);
        entry.file_size = be32(p + 36);
        std::memcpy(entry.id.id, p + 40, kHashSize);
        entry.flags = be16(p + 60);
        if (entry.flags & kExtendedFlag)
            entry.flags_extended = be16(p + kFixedEntrySize);
        if (packedPaths) {
            // Rebuilt paths are kept back to back; pointers are set once
            // the buffer stops growing.
            pathOffsets.push_back(index.m_paths.size());
            index.m_paths.insert(index.m_paths.end(), entryPath, entryPath + length + 1);
        } else {
            entry.path = entryPath;
        }
    };
    const auto extension = [&](const unsigned char *signature, const unsigned char *content, size_t size) {
        // A damaged cache of trees is only a lost shortcut.
        if (std::memcmp(signature, "TREE", 4) == 0 && !readCachedTrees(content, content + size, index.m_cachedTrees))
            index.m_cachedTrees.clear();
    };
    const auto start = [&](size_t count) { index.m_entries.reserve(count); };
    if (!walkIndex(data, index.m_bytes.size(), start, visit, extension))
        return std::nullopt;
    for (size_t i = 0; i < pathOffsets.size(); ++i)
        index.m_entries[i].path = index.m_paths.data() + pathOffsets[i];
    return index;
}

bool GitIndexFile::forEachPath(const QByteArray &path, const std::function<void(size_t, size_t)> &start,
                               const std::function<void(const char *, size_t)> &visit)
{
    const auto walkPaths = [&](const unsigned char *data, size_t size) {
        return walkIndex(
            data, size, [&](size_t count) { start(count, size); },
            [&](const unsigned char *, const char *entryPath, size_t length) { visit(entryPath, length); },
            [](const unsigned char *, const unsigned char *, size_t) {});
    };
    // Mapped rather than copied, as git itself reads it: no copy and no
    // fresh pages. git replaces the file by renaming a new one over it, so
    // the mapped one does not change under us.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    void *mapped = MAP_FAILED;
    if (::fstat(fd, &info) == 0 && info.st_size > 0)
        mapped = ::mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED) {
        const auto bytes = readWhole(path);
        return bytes && walkPaths(bytes->data(), bytes->size());
    }
    const bool read = walkPaths(static_cast<const unsigned char *>(mapped), size_t(info.st_size));
    ::munmap(mapped, size_t(info.st_size));
    return read;
}

} // namespace tandro
