// The untracked walk: every tracked folder listed in parallel, what it holds
// beyond the index a candidate, each candidate looked into under the ignore
// rules.
#include "tandro/Git/StatusPass/GitStatusPassSteps.h"

#include <algorithm>
#include <atomic>
#include <iterator>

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

struct Listed {
    std::string name;
    bool isFolder;
    bool isRegular;
};

// One name of a folder's listing, as git takes it: folders, regular files
// and symbolic links; nothing else (FIFOs, sockets, devices) is ever
// untracked. None for "." and ".." and ".git".
std::optional<Listed> listedEntry(int folderFd, const dirent &entry)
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
    return Listed{name, type == DT_DIR, type == DT_REG};
}

// Walks an open folder's listing; `visit` returns false to stop early.
template <typename Visit> void forEachListed(int folderFd, Visit &&visit)
{
    const int own = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return;
    DIR *dir = ::fdopendir(own);
    if (!dir) {
        ::close(own);
        return;
    }
    while (const dirent *entry = ::readdir(dir)) {
        if (const std::optional<Listed> listed = listedEntry(folderFd, *entry)) {
            if (!visit(*listed))
                break;
        }
    }
    ::closedir(dir);
}

// The entries of an open folder, as listedEntry() takes them.
std::vector<Listed> listFolder(int folderFd)
{
    std::vector<Listed> listed;
    forEachListed(folderFd, [&](const Listed &entry) {
        listed.push_back(entry);
        return true;
    });
    return listed;
}

bool holdsIgnoreFile(const std::vector<Listed> &listed)
{
    return std::any_of(listed.begin(), listed.end(),
                       [](const Listed &entry) { return entry.isRegular && entry.name == ".gitignore"; });
}

bool isLink(const Listed &listed)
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

// Normal mode: whether a folder that holds nothing tracked holds anything
// untracked, looked for only until the first is found.
bool holdsUntracked(PassState &pass, int folderFd, const std::string &folder)
{
    bool found = false;
    forEachListed(folderFd, [&](const Listed &child) {
        const std::string path = folder + '/' + child.name;
        if (pass.ignoreRules->isIgnored(path, child.isFolder))
            return true;
        if (!child.isFolder || isNestedRepository(pass, path)) {
            found = true;
            return false;
        }
        const Fd childFd(::openat(folderFd, child.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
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

// Lists every tracked folder (in parallel): what it holds beyond the index is
// a candidate for being untracked.
void listTrackedFolders(PassState &pass)
{
    const std::vector<TrackedFolder> &folders = pass.folders;
    const size_t listChunks = std::max<size_t>(1, std::min<size_t>(size_t(pass.threads), folders.size() / 8));
    std::vector<std::vector<Candidate>> candidatesPerChunk(listChunks);
    std::vector<std::vector<QByteArray>> attributesPerChunk(listChunks);
    std::atomic<size_t> nextFolder{0};
    runOnThreads(listChunks, [&](size_t chunk) {
        std::string buffer;
        for (size_t f = nextFolder++; f < folders.size(); f = nextFolder++) {
            const TrackedFolder &folder = folders[f];
            const Fd folderFd = openFolder(pass.rootFd.get(), folder.path);
            if (!folderFd.valid())
                continue;
            const auto holds = [](const std::vector<std::string_view> &names, std::string_view name) {
                return std::binary_search(names.begin(), names.end(), name);
            };
            const std::vector<Listed> listing = listFolder(folderFd.get());
            pass.ignoreRules->noteListing(folder.path, holdsIgnoreFile(listing));
            for (const Listed &listed : listing) {
                if (listed.isRegular && listed.name == ".gitattributes") {
                    buffer.assign(folder.path);
                    if (!buffer.empty())
                        buffer.push_back('/');
                    buffer.append(listed.name);
                    attributesPerChunk[chunk].push_back(QByteArray::fromStdString(buffer));
                }
            }
            for (const Listed &listed : listing) {
                if (listed.isFolder && holds(folder.subfolders, listed.name))
                    continue;
                // A tracked name is no candidate, unless a folder now stands
                // where a file was.
                const bool tracked = holds(folder.files, listed.name);
                if (tracked && (!listed.isFolder || holds(folder.gitlinks, listed.name)))
                    continue;
                buffer.assign(folder.path);
                if (!buffer.empty())
                    buffer.push_back('/');
                buffer.append(listed.name);
                candidatesPerChunk[chunk].push_back({buffer, listed.isFolder, tracked, isLink(listed)});
            }
        }
    });
    pass.counters.foldersListed = folders.size();

    for (auto &chunk : candidatesPerChunk)
        std::move(chunk.begin(), chunk.end(), std::back_inserter(pass.candidates));
    for (auto &chunk : attributesPerChunk)
        std::move(chunk.begin(), chunk.end(), std::back_inserter(pass.worktreeAttributeFiles));
    std::sort(pass.worktreeAttributeFiles.begin(), pass.worktreeAttributeFiles.end());
    std::sort(pass.candidates.begin(), pass.candidates.end(),
              [](const Candidate &a, const Candidate &b) { return pathLess(a.path, b.path); });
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

// The candidates are looked into on several threads; what they find is put
// in path order afterwards.
void findUntracked(PassState &pass)
{
    const size_t chunks = std::max<size_t>(1, std::min<size_t>(size_t(pass.threads), pass.candidates.size() / 4));
    std::vector<std::vector<FoundUntracked>> found(chunks);
    std::vector<size_t> listed(chunks, 0);
    std::atomic<size_t> next{0};
    runOnThreads(chunks, [&](size_t chunk) {
        for (size_t c = next++; c < pass.candidates.size(); c = next++)
            considerCandidate(pass, pass.candidates[c], found[chunk], listed[chunk]);
    });
    size_t total = 0;
    for (const auto &chunk : found)
        total += chunk.size();
    pass.untracked.reserve(total);
    for (size_t chunk = 0; chunk < chunks; ++chunk) {
        std::move(found[chunk].begin(), found[chunk].end(), std::back_inserter(pass.untracked));
        pass.counters.foldersListed += listed[chunk];
    }
    const auto byPath = [](const FoundUntracked &a, const FoundUntracked &b) { return a.path < b.path; };
    if (!std::is_sorted(pass.untracked.begin(), pass.untracked.end(), byPath))
        std::sort(pass.untracked.begin(), pass.untracked.end(), byPath);
}

} // namespace tandro::StatusPass
