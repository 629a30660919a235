// The untracked walk: every tracked folder listed in parallel, what it holds
// beyond the index a candidate, each candidate looked into under the ignore
// rules.
#include "tandro/Git/StatusPass/GitStatusPassSteps.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tandro::StatusPass {

namespace {

// Byte order, as git sorts paths.
bool pathLess(std::string_view a, std::string_view b)
{
    return a < b;
}

// A name as a listing shows it, held only while it is looked at.
struct Seen {
    std::string_view name;
    bool isFolder;
    bool isRegular;
};

struct Listed {
    std::string name;
    bool isFolder;
    bool isRegular;
};

// One name of a folder's listing, as git takes it: folders, regular files
// and symbolic links; nothing else (FIFOs, sockets, devices) is ever
// untracked. None for "." and ".." and ".git".
std::optional<Seen> listedEntry(int folderFd, const dirent64 &entry)
{
    const char *name = entry.d_name;
    if ((name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) || std::strcmp(name, ".git") == 0)
        return std::nullopt;
    unsigned char type = entry.d_type;
    if (type == DT_UNKNOWN) {
        struct stat info;
        if (::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            return std::nullopt;
        type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : S_ISLNK(info.st_mode) ? DT_LNK : 0;
    }
    if (type != DT_DIR && type != DT_REG && type != DT_LNK)
        return std::nullopt;
    return Seen{name, type == DT_DIR, type == DT_REG};
}

// Walks an open folder's listing; `visit` returns false to stop early. The
// first read asks for a few entries only: a large folder kept in hashed
// blocks is then read a block at a time, so a walk that stops at its first
// entry (is anything untracked in there?) does not have the system read
// the whole folder, as a larger first read would.
template <typename Visit> void forEachListed(int folderFd, Visit &&visit)
{
    if (::lseek(folderFd, 0, SEEK_SET) != 0)
        return;
    alignas(dirent64) char first[2048];
    std::unique_ptr<char[]> more;
    char *buffer = first;
    size_t size = sizeof first;
    for (;;) {
        const ssize_t got = ::getdents64(folderFd, buffer, size);
        if (got <= 0)
            return;
        for (ssize_t at = 0; at < got;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(buffer + at);
            at += entry->d_reclen;
            if (const std::optional<Seen> listed = listedEntry(folderFd, *entry)) {
                if (!visit(*listed))
                    return;
            }
        }
        if (!more) {
            constexpr size_t kMore = 65536;
            more = std::make_unique<char[]>(kMore);
            buffer = more.get();
            size = kMore;
        }
    }
}

// The entries of an open folder, as listedEntry() takes them.
std::vector<Listed> listFolder(int folderFd)
{
    std::vector<Listed> listed;
    forEachListed(folderFd, [&](const Seen &entry) {
        listed.push_back({std::string(entry.name), entry.isFolder, entry.isRegular});
        return true;
    });
    return listed;
}

bool holdsIgnoreFile(const std::vector<Listed> &listed)
{
    return std::any_of(listed.begin(), listed.end(),
                       [](const Listed &entry) { return entry.isRegular && entry.name == ".gitignore"; });
}

template <typename Entry> bool isLink(const Entry &listed)
{
    return !listed.isFolder && !listed.isRegular;
}

std::string asciiLowerCase(std::string_view path)
{
    std::string out(path);
    for (char &c : out) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return out;
}

bool tracksFolded(const QSet<QByteArray> &set, const std::string &path)
{
    const std::string text = asciiLowerCase(path);
    return set.contains(QByteArray::fromRawData(text.data(), qsizetype(text.size())));
}

// Normal mode: whether a folder standing where the index has a file is left
// untold, as git leaves it, because the file is not compared with the working
// tree (skip-worktree, assume-unchanged) or is in a conflict, which git tells
// instead.
bool hidesReplacingFolder(const PassState &pass, const std::string &path)
{
    const auto found = std::lower_bound(pass.paths.begin(), pass.paths.end(), std::string_view(path));
    if (found == pass.paths.end() || *found != path)
        return false;
    const size_t i = size_t(found - pass.paths.begin());
    const git_index_entry &entry = *pass.entries[i];
    return GIT_INDEX_ENTRY_STAGE(&entry) != 0 || pass.skipWorktree[i] || (entry.flags & GIT_INDEX_ENTRY_VALID) != 0;
}

// Normal mode: whether a folder that holds nothing tracked holds anything
// untracked, looked for only until the first is found.
bool holdsUntracked(PassState &pass, int folderFd, const std::string &folder)
{
    bool found = false;
    std::string path;
    forEachListed(folderFd, [&](const Seen &child) {
        path.assign(folder);
        path.push_back('/');
        path.append(child.name);
        if (pass.ignoreRules->isIgnored(path, child.isFolder))
            return true;
        if (!child.isFolder || isNestedRepository(pass, path)) {
            found = true;
            return false;
        }
        const std::string name(child.name);
        const Fd childFd(::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        found = childFd.valid() && holdsUntracked(pass, childFd.get(), path);
        return !found;
    });
    return found;
}

// All mode: inside a folder that holds nothing tracked, everything not
// ignored is untracked; a repository of its own is one entry.
void walkUntrackedFolder(PassState &pass, int folderFd, const std::string &folder,
                         std::vector<FoundUntracked> &untracked, size_t &foldersListed)
{
    std::vector<Listed> listed = listFolder(folderFd);
    ++foldersListed;
    pass.ignoreRules->noteListing(folder, holdsIgnoreFile(listed));
    std::sort(listed.begin(), listed.end(), [](const Listed &a, const Listed &b) { return a.name < b.name; });
    for (const Listed &child : listed) {
        const std::string path = folder + '/' + child.name;
        if (pass.ignoreRules->isIgnored(path, child.isFolder))
            continue;
        if (!child.isFolder) {
            untracked.push_back({path, false, isLink(child)});
            continue;
        }
        if (isNestedRepository(pass, path)) {
            untracked.push_back({path + '/', true});
            continue;
        }
        const Fd childFd(::openat(folderFd, child.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (childFd.valid())
            walkUntrackedFolder(pass, childFd.get(), path, untracked, foldersListed);
    }
}

// Whether a candidate is untracked: a file that is not ignored is; a folder
// is one entry when it is a repository of its own, else it is walked (all
// mode) or told as one entry when it holds anything untracked (normal mode).
void considerCandidate(PassState &pass, const Candidate &candidate, std::vector<FoundUntracked> &untracked,
                       size_t &foldersListed)
{
    const std::string &path = candidate.path;
    const bool isFolder = candidate.isFolder;
    if (pass.ignoreCase && !isFolder && tracksFolded(pass.foldedFiles, path))
        return;
    if (pass.ignoreCase && isFolder && tracksFolded(pass.foldedFolders, path)) {
        const Fd folderFd = openFolder(pass.rootFd.get(), path);
        if (!folderFd.valid())
            return;
        const std::vector<Listed> listed = listFolder(folderFd.get());
        ++foldersListed;
        pass.ignoreRules->noteListing(path, holdsIgnoreFile(listed));
        for (const Listed &child : listed)
            considerCandidate(pass, {path + '/' + child.name, child.isFolder, false, isLink(child)}, untracked,
                              foldersListed);
        return;
    }
    if (pass.ignoreRules->isIgnored(path, isFolder))
        return;
    if (!isFolder) {
        untracked.push_back({path, false, candidate.isSymbolicLink});
        return;
    }
    if (isNestedRepository(pass, path)) {
        // Where the index has a file, git tells the repository as a change
        // of that file's type (or its deletion), not as untracked.
        if (!candidate.replacesFile)
            untracked.push_back({path + '/', true});
        return;
    }
    const Fd folderFd = openFolder(pass.rootFd.get(), path);
    if (!folderFd.valid())
        return;
    if (pass.untrackedFiles == GitStatusPass::UntrackedFiles::normal) {
        if (holdsUntracked(pass, folderFd.get(), path))
            untracked.push_back({path + '/'});
        return;
    }
    walkUntrackedFolder(pass, folderFd.get(), path, untracked, foldersListed);
}

} // namespace

// Every folder that holds tracked files, each with the names of what it
// holds; the index's order keeps every folder's entries together.
void collectTrackedFolders(PassState &pass)
{
    const std::vector<std::string_view> &paths = pass.paths;
    std::vector<TrackedFolder> &folders = pass.folders;
    folders.resize(1);
    struct Range {
        size_t prefix;
        size_t begin;
        size_t end;
        size_t folder;
    };
    std::vector<Range> pending{{0, 0, pass.entries.size(), 0}};
    while (!pending.empty()) {
        const Range range = pending.back();
        pending.pop_back();
        for (size_t i = range.begin; i < range.end;) {
            const std::string_view path = paths[i];
            const std::string_view rest = path.substr(range.prefix);
            const size_t slash = rest.find('/');
            if (slash == std::string_view::npos) {
                folders[range.folder].files.push_back(rest);
                if ((pass.entries[i]->mode & kTypeMask) == kGitlink)
                    folders[range.folder].gitlinks.push_back(rest);
                ++i;
                continue;
            }
            const std::string_view childPrefix = path.substr(0, range.prefix + slash + 1);
            const auto childEnd =
                std::partition_point(paths.begin() + qsizetype(i) + 1, paths.begin() + qsizetype(range.end),
                                     [&](std::string_view other) { return other.starts_with(childPrefix); });
            const size_t end = size_t(childEnd - paths.begin());
            folders[range.folder].subfolders.push_back(rest.substr(0, slash));
            pending.push_back({childPrefix.size(), i, end, folders.size()});
            folders.push_back({path.substr(0, range.prefix + slash), {}, {}, {}});
            i = end;
        }
    }
    for (TrackedFolder &folder : folders) {
        for (auto *names : {&folder.files, &folder.gitlinks, &folder.subfolders}) {
            if (!std::is_sorted(names->begin(), names->end()))
                std::sort(names->begin(), names->end());
        }
    }
}

// Puts runs that are each in path order, one after another, in path order
// as a whole: pairs of neighbouring runs merged until one is left.
template <typename T, typename Less> void mergeRuns(std::vector<T> &items, std::vector<size_t> runEnds, Less less)
{
    while (runEnds.size() > 1) {
        std::vector<size_t> merged;
        size_t begin = 0;
        for (size_t r = 0; r < runEnds.size(); r += 2) {
            if (r + 1 < runEnds.size()) {
                std::inplace_merge(items.begin() + qsizetype(begin), items.begin() + qsizetype(runEnds[r]),
                                   items.begin() + qsizetype(runEnds[r + 1]), less);
                merged.push_back(runEnds[r + 1]);
            } else {
                merged.push_back(runEnds[r]);
            }
            begin = merged.back();
        }
        runEnds = std::move(merged);
    }
}

// Lists every tracked folder (shared between threads): what it holds beyond
// the index is a candidate for being untracked. Each folder's candidates are
// put in order where it is listed; the folders' runs are merged after.
void listTrackedFolders(PassState &pass)
{
    const std::vector<TrackedFolder> &folders = pass.folders;
    std::vector<std::vector<Candidate>> candidatesPerFolder(folders.size());
    std::vector<std::vector<QByteArray>> attributesPerFolder(folders.size());
    // The folders that hold most first, the largest for the calling thread:
    // one large folder is then never left waiting for a helper to run.
    std::vector<size_t> order(folders.size());
    for (size_t f = 0; f < order.size(); ++f)
        order[f] = f;
    const auto sizeOf = [&](size_t f) { return folders[f].files.size() + folders[f].subfolders.size(); };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return sizeOf(a) > sizeOf(b); });
    shareOnThreads(pass, folders.size(), [&](size_t item) {
        const size_t f = order[item];
        const TrackedFolder &folder = folders[f];
        const Fd folderFd = openFolder(pass.rootFd.get(), folder.path);
        if (!folderFd.valid())
            return;
        const auto holds = [](const std::vector<std::string_view> &names, std::string_view name) {
            return std::binary_search(names.begin(), names.end(), name);
        };
        const auto pathOfName = [&](std::string_view name) {
            std::string path;
            path.reserve(folder.path.size() + 1 + name.size());
            path.assign(folder.path);
            if (!path.empty())
                path.push_back('/');
            path.append(name);
            return path;
        };
        // The names in one buffer, not a string each: a tracked folder may
        // hold many thousands.
        struct Item {
            size_t offset;
            size_t length;
            bool isFolder;
            bool isRegular;
        };
        std::string names;
        std::vector<Item> items;
        bool holdsIgnore = false;
        forEachListed(folderFd.get(), [&](const Seen &seen) {
            items.push_back({names.size(), seen.name.size(), seen.isFolder, seen.isRegular});
            names.append(seen.name);
            holdsIgnore = holdsIgnore || (seen.isRegular && seen.name == ".gitignore");
            return true;
        });
        pass.ignoreRules->noteListing(folder.path, holdsIgnore);
        const auto nameOfItem = [&](size_t i) {
            return std::string_view(names).substr(items[i].offset, items[i].length);
        };
        std::vector<size_t> picked;
        for (size_t i = 0; i < items.size(); ++i) {
            const Item &listed = items[i];
            const std::string_view name = nameOfItem(i);
            if (listed.isRegular && name == ".gitattributes")
                attributesPerFolder[f].push_back(QByteArray::fromStdString(pathOfName(name)));
            if (listed.isFolder && holds(folder.subfolders, name))
                continue;
            // A tracked name is no candidate, unless a folder now stands
            // where a file was.
            const bool tracked = holds(folder.files, name);
            if (tracked && (!listed.isFolder || holds(folder.gitlinks, name)))
                continue;
            if (tracked && pass.untrackedFiles == GitStatusPass::UntrackedFiles::normal &&
                hidesReplacingFolder(pass, pathOfName(name)))
                continue;
            picked.push_back(i);
        }
        // In one folder, names in order are paths in order.
        std::sort(picked.begin(), picked.end(), [&](size_t a, size_t b) { return nameOfItem(a) < nameOfItem(b); });
        std::vector<Candidate> &candidates = candidatesPerFolder[f];
        candidates.reserve(picked.size());
        for (const size_t i : picked) {
            const Item &listed = items[i];
            const bool tracked = listed.isFolder && holds(folder.files, nameOfItem(i));
            candidates.push_back({pathOfName(nameOfItem(i)), listed.isFolder, tracked, isLink(listed)});
        }
    });
    pass.counters.foldersListed = folders.size();

    std::vector<size_t> runEnds;
    for (auto &folder : candidatesPerFolder) {
        if (folder.empty())
            continue;
        std::move(folder.begin(), folder.end(), std::back_inserter(pass.candidates));
        runEnds.push_back(pass.candidates.size());
    }
    mergeRuns(pass.candidates, std::move(runEnds),
              [](const Candidate &a, const Candidate &b) { return pathLess(a.path, b.path); });
    for (auto &folder : attributesPerFolder)
        std::move(folder.begin(), folder.end(), std::back_inserter(pass.worktreeAttributeFiles));
    std::sort(pass.worktreeAttributeFiles.begin(), pass.worktreeAttributeFiles.end());
}

// With core.ignorecase, git takes a name that differs from a tracked one
// only in ASCII case for the tracked one: such a file is not untracked, and
// such a folder is looked into as a tracked folder.
void foldTrackedNames(PassState &pass)
{
    if (!pass.ignoreCase)
        return;
    const auto key = [](std::string_view path) {
        const std::string text = asciiLowerCase(path);
        return QByteArray(text.data(), qsizetype(text.size()));
    };
    for (const std::string_view path : pass.paths)
        pass.foldedFiles.insert(key(path));
    for (const TrackedFolder &folder : pass.folders) {
        if (!folder.path.empty())
            pass.foldedFolders.insert(key(folder.path));
    }
}

// The candidates are looked into, shared between threads. What each finds
// is kept by the candidate and taken in the candidates' order afterwards, so
// it needs no sorting but where a folder's entries fall among its siblings'.
void findUntracked(PassState &pass)
{
    std::vector<Candidate> &candidates = pass.candidates;
    // A file is decided by a flag; what a folder holds, in a list of its own.
    std::vector<char> fileUntracked(candidates.size(), 0);
    std::vector<size_t> folderSlot(candidates.size(), 0);
    size_t folderCount = 0;
    for (size_t c = 0; c < candidates.size(); ++c) {
        if (candidates[c].isFolder)
            folderSlot[c] = folderCount++;
    }
    std::vector<std::vector<FoundUntracked>> foundInFolder(folderCount);
    std::atomic<size_t> listed{0};
    shareOnThreads(pass, candidates.size(), [&](size_t c) {
        const Candidate &candidate = candidates[c];
        if (!candidate.isFolder) {
            const bool foldedTracked = pass.ignoreCase && tracksFolded(pass.foldedFiles, candidate.path);
            fileUntracked[c] = !foldedTracked && !pass.ignoreRules->isIgnored(candidate.path, false);
            return;
        }
        size_t listedHere = 0;
        considerCandidate(pass, candidate, foundInFolder[folderSlot[c]], listedHere);
        listed += listedHere;
    });
    pass.counters.foldersListed += listed;
    size_t total = 0;
    for (size_t c = 0; c < candidates.size(); ++c)
        total += candidates[c].isFolder ? foundInFolder[folderSlot[c]].size() : size_t(fileUntracked[c]);
    pass.untracked.reserve(total);
    for (size_t c = 0; c < candidates.size(); ++c) {
        Candidate &candidate = candidates[c];
        if (!candidate.isFolder) {
            if (fileUntracked[c])
                pass.untracked.push_back({std::move(candidate.path), false, candidate.isSymbolicLink});
            continue;
        }
        std::vector<FoundUntracked> &found = foundInFolder[folderSlot[c]];
        std::move(found.begin(), found.end(), std::back_inserter(pass.untracked));
    }
    const auto byPath = [](const FoundUntracked &a, const FoundUntracked &b) { return a.path < b.path; };
    if (!std::is_sorted(pass.untracked.begin(), pass.untracked.end(), byPath))
        std::sort(pass.untracked.begin(), pass.untracked.end(), byPath);
}

} // namespace tandro::StatusPass
