#include "tandro/Git/GitIndexFile.h"

#include "TandroKit/Foundation/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tandro {

namespace {

constexpr size_t kHeaderSize = 12;
constexpr size_t kStatSize = 40; // an entry's stat data and mode, before its id
constexpr size_t kHashSize = 20; // a SHA-1 id, and what a git_oid holds of a longer one

// Stat data, id and flags.
constexpr size_t fixedEntrySize(size_t hashSize)
{
    return kStatSize + hashSize + 2;
}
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

// The index is the repository's own file: it may be a FIFO (an open that
// waits forever), a device or a huge sparse file. Opened without blocking and
// read only when it is a regular file within the bound.
constexpr off_t maxIndexBytes = off_t(1) << 30;

std::optional<QByteArray> readWhole(const QByteArray &path)
{
    return RegularFile::readBytes(path, maxIndexBytes).bytes;
}

// The cache of trees: for each folder, in pre-order, its name, how many
// entries it covers (-1 when invalid), how many subfolders follow, and the
// tree id when valid.
bool readCachedTrees(const unsigned char *p, const unsigned char *end, size_t hashSize,
                     std::map<std::string, git_oid, std::less<>> &out)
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
            if (end - p < ptrdiff_t(hashSize))
                return false;
            git_oid id;
            std::memcpy(id.id, p, kHashSize);
            out.emplace(prefix, id);
            p += hashSize;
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
bool walkIndex(const unsigned char *data, size_t size, size_t hashSize, Start &&start, Visit &&visit,
               Extension &&extension, bool splitOrSparse = false)
{
    const size_t kFixedEntrySize = fixedEntrySize(hashSize);
    if (size < kHeaderSize + hashSize)
        return false;
    // The trailing hash is not part of the content.
    const size_t end = size - hashSize;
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
        const quint16 flags = be16(p + kFixedEntrySize - 2);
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
        // Only a split index has nameless entries: they replace entries of
        // the shared index and keep their names.
        if (nameLength == 0 && !splitOrSparse)
            return false;
        visit(p, path, nameLength);
        previousLength = nameLength;
    }
    // Extensions: a split index keeps its entries elsewhere and a sparse one
    // folds folders into single entries; only read() takes those.
    while (at + 8 <= end) {
        const unsigned char *p = data + at;
        if (!splitOrSparse && (std::memcmp(p, "link", 4) == 0 || std::memcmp(p, "sdir", 4) == 0))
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

namespace {

// An entry's fixed part: stat data, mode, id and flags (no path). A SHA-256
// id is kept by its first 20 bytes.
git_index_entry entryFrom(const unsigned char *p, size_t hashSize)
{
    git_index_entry entry{};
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
    std::memcpy(entry.id.id, p + kStatSize, kHashSize);
    entry.flags = be16(p + kStatSize + hashSize);
    if (entry.flags & kExtendedFlag)
        entry.flags_extended = be16(p + fixedEntrySize(hashSize));
    return entry;
}

quint64 be64(const unsigned char *p)
{
    return (quint64(be32(p)) << 32) | be32(p + 4);
}

// The positions set in one of git's compressed (EWAH) bitmaps, each below
// `limit` (the shared index's entry count, as git checks them); none when it
// is damaged. `size` is what is left of the extension; `used` tells how much
// the bitmap took.
std::optional<std::vector<size_t>> readBitmap(const unsigned char *p, size_t size, size_t &used, size_t limit)
{
    if (size < 12)
        return std::nullopt;
    const size_t words = be32(p + 4);
    if (words > (size - 12) / 8 || size < 12 + words * 8)
        return std::nullopt;
    used = 12 + words * 8;
    std::vector<size_t> set;
    // Past `limit` only zeros may follow; a position never grows beyond it,
    // so long runs of zeros cannot wrap it around.
    quint64 position = 0;
    size_t at = 0;
    const unsigned char *base = p + 8;
    while (at < words) {
        const quint64 marker = be64(base + at * 8);
        const quint64 running = (marker >> 1) & 0xffffffffu;
        const quint64 literals = marker >> 33;
        if (running > (quint64(1) << 32) || literals > words)
            return std::nullopt;
        // A run of ones names that many entries: one that runs past the
        // shared index is refused before it is spelled out.
        if (marker & 1) {
            if (running * 64 > limit - position)
                return std::nullopt;
            for (quint64 k = 0; k < running * 64; ++k)
                set.push_back(size_t(position++));
        } else {
            position = std::min<quint64>(position + running * 64, limit);
        }
        ++at;
        for (quint64 k = 0; k < literals; ++k, ++at) {
            if (at >= words)
                return std::nullopt;
            const quint64 word = be64(base + at * 8);
            for (int bit = 0; bit < 64; ++bit) {
                if (!(word & (quint64(1) << bit)))
                    continue;
                if (position + quint64(bit) >= limit)
                    return std::nullopt;
                set.push_back(size_t(position) + size_t(bit));
            }
            position = std::min<quint64>(position + 64, limit);
        }
    }
    return set;
}

bool entryLess(const git_index_entry &a, const git_index_entry &b)
{
    const int order = std::strcmp(a.path, b.path);
    if (order != 0)
        return order < 0;
    return GIT_INDEX_ENTRY_STAGE(&a) < GIT_INDEX_ENTRY_STAGE(&b);
}

} // namespace

std::optional<GitIndexFile> GitIndexFile::read(const QByteArray &path, git_repository *repository,
                                               GitLibrary::ObjectFormat format)
{
    std::optional<GitIndexFile> index = readMerged(path, GitLibrary::idBytes(format));
    if (index && !index->expandSparseFolders(repository))
        return std::nullopt;
    return index;
}

std::optional<GitIndexFile> GitIndexFile::readMerged(const QByteArray &path, size_t hashSize, const git_oid *sharedId)
{
    auto bytes = readWhole(path);
    if (!bytes)
        return std::nullopt;
    // A shared index is the one its name says, as git checks: its trailing
    // hash is its name.
    if (sharedId && (size_t(bytes->size()) < kHashSize ||
                     std::memcmp(bytes->data() + bytes->size() - kHashSize, sharedId->id, kHashSize) != 0))
        return std::nullopt;
    GitIndexFile index;
    index.m_bytes = std::move(*bytes);
    const auto *data = reinterpret_cast<const unsigned char *>(index.m_bytes.constData());
    const bool packedPaths = index.m_bytes.size() >= 8 && be32(data + 4) == 4;
    std::vector<size_t> pathOffsets;
    bool namelessEntries = false;
    const auto visit = [&](const unsigned char *p, const char *entryPath, size_t length) {
        git_index_entry &entry = index.m_entries.emplace_back(entryFrom(p, hashSize));
        namelessEntries = namelessEntries || length == 0;
        if (packedPaths) {
            // Rebuilt paths are kept back to back; pointers are set once
            // the buffer stops growing.
            pathOffsets.push_back(index.m_paths.size());
            index.m_paths.insert(index.m_paths.end(), entryPath, entryPath + length + 1);
        } else {
            entry.path = entryPath;
        }
    };
    std::optional<std::pair<const unsigned char *, size_t>> link;
    const auto extension = [&](const unsigned char *signature, const unsigned char *content, size_t size) {
        index.m_requiredExtension = index.m_requiredExtension || signature[0] < 'A' || signature[0] > 'Z';
        // A damaged cache of trees is only a lost shortcut.
        if (std::memcmp(signature, "TREE", 4) == 0 &&
            !readCachedTrees(content, content + size, hashSize, index.m_cachedTrees))
            index.m_cachedTrees.clear();
        else if (std::memcmp(signature, "link", 4) == 0)
            link = std::make_pair(content, size);
    };
    const auto start = [&](size_t count) { index.m_entries.reserve(count); };
    if (!walkIndex(data, size_t(index.m_bytes.size()), hashSize, start, visit, extension, /*splitOrSparse=*/true))
        return std::nullopt;
    for (size_t i = 0; i < pathOffsets.size(); ++i)
        index.m_entries[i].path = index.m_paths.data() + pathOffsets[i];
    if (namelessEntries && !link)
        return std::nullopt;
    // Only one level, as git has it: a shared index that is split itself
    // (or names itself) is damaged.
    if (link && sharedId)
        return std::nullopt;
    // A shared index is named by its whole hash, which an id here holds only
    // for SHA-1: a SHA-256 repository's split index is not read.
    if (link && hashSize != kHashSize)
        return std::nullopt;
    if (link && !index.mergeShared(path, link->first, link->second))
        return std::nullopt;
    return index;
}

bool GitIndexFile::mergeShared(const QByteArray &path, const unsigned char *link, size_t size)
{
    if (size < kHashSize)
        return false;
    static const unsigned char zero[kHashSize] = {};
    if (std::memcmp(link, zero, kHashSize) == 0)
        return std::none_of(m_entries.begin(), m_entries.end(), [](const git_index_entry &e) { return !*e.path; });
    git_oid sharedId;
    std::memcpy(sharedId.id, link, kHashSize);
    char hex[GIT_OID_HEXSZ + 1];
    git_oid_tostr(hex, sizeof hex, &sharedId);
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray sharedPath = (slash >= 0 ? path.left(slash + 1) : QByteArray()) + "sharedindex." + hex;
    std::optional<GitIndexFile> shared = readMerged(sharedPath, kHashSize, &sharedId);
    if (!shared)
        return false;
    std::vector<size_t> deleted;
    std::vector<size_t> replaced;
    size_t used = 0;
    if (size > kHashSize) {
        const size_t sharedCount = shared->m_entries.size();
        auto deleteBits = readBitmap(link + kHashSize, size - kHashSize, used, sharedCount);
        if (!deleteBits)
            return false;
        size_t replaceUsed = 0;
        auto replaceBits = readBitmap(link + kHashSize + used, size - kHashSize - used, replaceUsed, sharedCount);
        if (!replaceBits)
            return false;
        deleted = std::move(*deleteBits);
        replaced = std::move(*replaceBits);
    }
    std::vector<git_index_entry> merged = shared->m_entries;
    std::vector<bool> gone(merged.size(), false);
    // Replacements come first in this file, in the order of their bits,
    // each nameless: it keeps the shared entry's name.
    if (replaced.size() > m_entries.size())
        return false;
    for (size_t r = 0; r < replaced.size(); ++r) {
        const size_t position = replaced[r];
        if (position >= merged.size() || *m_entries[r].path)
            return false;
        git_index_entry entry = m_entries[r];
        entry.path = merged[position].path;
        entry.flags = quint16((entry.flags & ~kNameMask) | (merged[position].flags & kNameMask));
        merged[position] = entry;
    }
    for (size_t position : deleted) {
        if (position >= merged.size())
            return false;
        gone[position] = true;
    }
    std::vector<git_index_entry> entries;
    entries.reserve(merged.size() + m_entries.size() - replaced.size());
    for (size_t i = 0; i < merged.size(); ++i) {
        if (!gone[i])
            entries.push_back(merged[i]);
    }
    for (size_t i = replaced.size(); i < m_entries.size(); ++i) {
        if (!*m_entries[i].path)
            return false;
        entries.push_back(m_entries[i]);
    }
    std::stable_sort(entries.begin(), entries.end(), entryLess);
    m_entries = std::move(entries);
    m_shared = std::make_unique<GitIndexFile>(std::move(*shared));
    return true;
}

bool GitIndexFile::expandSparseFolders(git_repository *repository)
{
    const auto isFolderEntry = [](const git_index_entry &entry) { return (entry.mode & 0170000) == 0040000; };
    if (std::none_of(m_entries.begin(), m_entries.end(), isFolderEntry))
        return true;
    if (!repository)
        return false;
    std::vector<git_index_entry> entries;
    entries.reserve(m_entries.size());
    // Every file below a folder entry, in path order (a tree lists its
    // entries in the order their full paths sort).
    const std::function<bool(const git_oid &, const std::string &)> expand = [&](const git_oid &treeId,
                                                                                 const std::string &prefix) {
        git_tree *raw = nullptr;
        if (git_tree_lookup(&raw, repository, &treeId) != 0 || !raw)
            return false;
        const GitTreeHandle tree(raw);
        for (size_t i = 0; i < git_tree_entrycount(tree.get()); ++i) {
            const git_tree_entry *child = git_tree_entry_byindex(tree.get(), i);
            const std::string childPath = prefix + git_tree_entry_name(child);
            const quint32 mode = quint32(git_tree_entry_filemode(child));
            if ((mode & 0170000) == 0040000) {
                if (!expand(*git_tree_entry_id(child), childPath + '/'))
                    return false;
                continue;
            }
            git_index_entry entry{};
            entry.mode = mode;
            entry.id = *git_tree_entry_id(child);
            entry.flags = quint16(kExtendedFlag | std::min<size_t>(childPath.size(), kNameMask));
            entry.flags_extended = GIT_INDEX_ENTRY_SKIP_WORKTREE;
            entry.path = m_expandedPaths.emplace_back(childPath).c_str();
            entries.push_back(entry);
        }
        return true;
    };
    for (const git_index_entry &entry : m_entries) {
        if (!isFolderEntry(entry)) {
            entries.push_back(entry);
            continue;
        }
        if (!expand(entry.id, entry.path))
            return false;
    }
    m_entries = std::move(entries);
    return true;
}

bool GitIndexFile::libraryMayRead(const QByteArray &path, GitLibrary::ObjectFormat format)
{
    const int fd = RegularFile::openForReading(path);
    if (fd < 0)
        return errno == ENOENT;
    struct stat info {};
    unsigned char header[kHeaderSize];
    ssize_t got = -1;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= maxIndexBytes) {
        do {
            got = ::pread(fd, header, sizeof header, 0);
        } while (got < 0 && errno == EINTR);
    }
    ::close(fd);
    if (format != GitLibrary::ObjectFormat::sha1 || got != ssize_t(sizeof header) ||
        size_t(info.st_size) < kHeaderSize + kHashSize || std::memcmp(header, "DIRC", 4) != 0)
        return false;
    const quint32 version = be32(header + 4);
    const size_t room = size_t(info.st_size) - kHeaderSize - kHashSize;
    return version >= 2 && version <= 4 && be32(header + 8) <= room / fixedEntrySize(kHashSize);
}

bool GitIndexFile::forEachPath(const QByteArray &path, const std::function<void(size_t, size_t)> &start,
                               const std::function<void(const char *, size_t)> &visit, GitLibrary::ObjectFormat format)
{
    return forEachEntry(path, GitLibrary::idBytes(format), start,
                        [&](const unsigned char *, const char *entryPath, size_t length) { visit(entryPath, length); });
}

bool GitIndexFile::forEachEntry(const QByteArray &path, size_t hashSize,
                                const std::function<void(size_t, size_t)> &start,
                                const std::function<void(const unsigned char *, const char *, size_t)> &visit)
{
    const auto walkPaths = [&](const unsigned char *data, size_t size) {
        return walkIndex(
            data, size, hashSize, [&](size_t count) { start(count, size); },
            [&](const unsigned char *fixed, const char *entryPath, size_t length) { visit(fixed, entryPath, length); },
            [](const unsigned char *, const unsigned char *, size_t) {});
    };
    // Mapped rather than copied, as git itself reads it: no copy and no
    // fresh pages. git replaces the file by renaming a new one over it, so
    // the mapped one does not change under us.
    const int fd = RegularFile::openForReading(path);
    if (fd < 0)
        return false;
    struct stat info;
    void *mapped = MAP_FAILED;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxIndexBytes) {
        ::close(fd);
        return false;
    }
    if (info.st_size > 0)
        mapped = ::mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED) {
        const auto bytes = readWhole(path);
        return bytes && walkPaths(reinterpret_cast<const unsigned char *>(bytes->constData()), size_t(bytes->size()));
    }
    const bool read = walkPaths(static_cast<const unsigned char *>(mapped), size_t(info.st_size));
    ::munmap(mapped, size_t(info.st_size));
    return read;
}

} // namespace tandro
