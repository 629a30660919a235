/*
 * Produces a repository's status by comparing HEAD, the index and the working tree, either whole
 * or for a few named paths. The full run fills one PassState step by step, then turns it into
 * entries: first what is tracked, sorted by path, then the untracked finds. Index entries, their
 * paths, their working tree states and the staged codes are parallel arrays, so one position means
 * the same entry in each of them. The short run does the same comparison for single entries
 * without looking at HEAD, and returns nullopt for the whole request as soon as one path needs the
 * full run.
 */
#include "tandro/Git/GitStatusPass.h"

#include "tandro/Git/StatusPass/GitStatusPassSteps.h"

#include <algorithm>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

namespace tandro {

using namespace StatusPass;

namespace {

GitStatusEntry untrackedEntry(FoundUntracked &&found)
{
    GitStatusEntry entry;
    entry.kind = GitStatusEntry::Kind::untracked;
    entry.index = '?';
    entry.worktree = '?';
    entry.path = QByteArray(found.path.data(), qsizetype(found.path.size()));
    entry.isRepository = found.isRepository;
    entry.isSymbolicLink = found.isSymbolicLink;
    return entry;
}

// The path's unmerged stages, from entry `i` on; `i` ends past them.
GitStatusEntry unmergedEntry(const PassState &pass, size_t &i)
{
    const std::string_view path = pass.paths[i];
    GitStatusEntry out;
    out.kind = GitStatusEntry::Kind::unmerged;
    out.path = QByteArray(path.data(), qsizetype(path.size()));
    // A bit for each stage present: stage 1 sets 1, stage 2 sets 2, stage 3 sets 4. The sum picks
    // the code pair below, so stages 2 and 3 without 1 give 6, "AA", and all three give 7, "UU".
    int stages = 0;
    // The caller's loop goes on from where `i` stops, so this has to pass over every entry of the
    // path, including one whose stage is skipped below.
    for (; i < pass.entries.size() && pass.paths[i] == path; ++i) {
        const int stage = GIT_INDEX_ENTRY_STAGE(pass.entries[i]);
        if (stage < 1 || stage > 3)
            continue;
        stages |= 1 << (stage - 1);
        out.stageModes[size_t(stage - 1)] = pass.entries[i]->mode;
        out.stageIds[size_t(stage - 1)] = pass.entries[i]->id;
        // Zero when no file was found or a folder stands in its place; the entry's mode is then
        // left as it was made.
        if (pass.states[i].mode)
            out.worktreeMode = pass.states[i].mode;
    }
    out.isSymbolicLink = (out.worktreeMode & kTypeMask) == kSymlink;
    static constexpr const char *kCodes[8] = {"..", "DD", "AU", "UD", "UA", "DU", "AA", "UU"};
    out.index = kCodes[stages][0];
    out.worktree = kCodes[stages][1];
    return out;
}

// A stage-0 entry changed against HEAD or the working tree; none when it is
// unchanged.
std::optional<GitStatusEntry> changedEntry(const PassState &pass, size_t i)
{
    const git_index_entry &entry = *pass.entries[i];
    const WorktreeState &state = pass.states[i];
    const char staged = pass.headComparison->staged[i];
    if (staged == '.' && state.change == '.')
        return std::nullopt;
    GitStatusEntry out;
    out.index = staged;
    // 'S' is a mark internal to the pass: a submodule's folder is there but has not been looked
    // into. It must not reach the result, so it counts as unchanged until the inspection below
    // says otherwise.
    out.worktree = state.change == 'S' ? '.' : state.change;
    // A deletion that a rename in the working tree accounts for.
    if (out.worktree == 'D' && pass.movedInWorktree.contains(QByteArray(pass.entries[i]->path)))
        out.worktree = '.';
    // An entry only meant to be added is not in the index yet; once its
    // file is gone, git tells the placeholder the index holds for it (an
    // empty file), on HEAD's side too.
    const bool intentToAdd = (entry.flags_extended & GIT_INDEX_ENTRY_INTENT_TO_ADD) != 0;
    if (!intentToAdd || state.change == 'D') {
        out.indexMode = entry.mode;
        out.indexId = entry.id;
    }
    // Tests state.change and not out.worktree, because a deletion accounted for by a rename has
    // already been turned into '.' there, and its file is gone all the same.
    out.worktreeMode = state.change == 'D' ? 0 : (state.mode ? state.mode : entry.mode);
    // With linkAsFile the mode is the link's, taken from the index, while a plain file lies on
    // disk.
    out.isSymbolicLink = (out.worktreeMode & kTypeMask) == kSymlink && !state.linkAsFile;
    if (const HeadComparison::Side &head = pass.headComparison->head[i]; head.present) {
        out.headMode = head.mode;
        out.headId = head.id;
    } else if (intentToAdd && state.change == 'D') {
        out.headMode = out.indexMode;
        out.headId = out.indexId;
    }
    const std::string_view path = pass.paths[i];
    out.path = QByteArray(path.data(), qsizetype(path.size()));
    // One side is enough, so a submodule replaced by a file, or a file replaced by a submodule, is
    // marked as well.
    out.isSubmodule = (out.headMode & kTypeMask) == kGitlink || (entry.mode & kTypeMask) == kGitlink ||
                      (out.worktreeMode & kTypeMask) == kGitlink;
    // A file turned into a repository: its commit is new to the index.
    out.submoduleCommitChanged = state.becameRepository;
    if (state.change == 'S') {
        inspectSubmodule(pass, entry, out);
        if (out.submoduleCommitChanged || out.submoduleModified || out.submoduleUntracked)
            out.worktree = 'M';
    }
    markRenamed(pass, out);
    // The early test above lets through submodules still marked 'S' and deletions a rename
    // explains; either can end up with nothing to report on both sides.
    if (out.index == '.' && out.worktree == '.')
        return std::nullopt;
    return out;
}

// What HEAD holds and the index does not, unless it was renamed.
void appendRemovedEntries(const PassState &pass, std::vector<GitStatusEntry> &tracked)
{
    // These paths have no index entry, so the walk over the entries never meets them.
    for (const HeadEntry &gone : pass.headComparison->removed) {
        const QByteArray path(gone.path.data(), qsizetype(gone.path.size()));
        if (pass.renamedAway.contains(path))
            continue;
        GitStatusEntry out;
        out.index = 'D';
        out.headMode = gone.mode;
        out.headId = gone.id;
        out.path = path;
        out.isSubmodule = (gone.mode & kTypeMask) == kGitlink;
        tracked.push_back(std::move(out));
    }
}

// Tracked changes in path order.
std::vector<GitStatusEntry> trackedChanges(const PassState &pass)
{
    std::vector<GitStatusEntry> tracked;
    // No increment here: unmergedEntry moves `i` past all stages of its path itself, and a second
    // step would skip the entry after them.
    for (size_t i = 0; i < pass.entries.size();) {
        if (GIT_INDEX_ENTRY_STAGE(pass.entries[i]) != 0) {
            tracked.push_back(unmergedEntry(pass, i));
            continue;
        }
        if (std::optional<GitStatusEntry> out = changedEntry(pass, i))
            tracked.push_back(std::move(*out));
        ++i;
    }
    appendRemovedEntries(pass, tracked);
    // The removed paths were appended after all index entries, so path order has to be restored.
    std::stable_sort(tracked.begin(), tracked.end(),
                     [](const GitStatusEntry &a, const GitStatusEntry &b) { return a.path < b.path; });
    return tracked;
}

// A path the quick read can tell by itself: a plain file name below the
// working tree, not inside a git folder, and no file that changes how other
// files are read.
bool isPlainWorkingPath(std::string_view path)
{
    if (path.empty() || path.front() == '/' || path.back() == '/')
        return false;
    size_t start = 0;
    // For "a/b" the names are "a" (start 0) and "b" (start 2); start then becomes 4, past the size
    // of 3, and the loop ends. A doubled slash shows up as an empty name and is refused.
    while (start <= path.size()) {
        const size_t slash = std::min(path.find('/', start), path.size());
        const std::string_view name = path.substr(start, slash - start);
        if (name.empty() || name == "." || name == ".." || name == ".git")
            return false;
        start = slash + 1;
    }
    const std::string_view name = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
    return name != ".gitignore" && name != ".gitattributes" && name != ".gitmodules";
}

} // namespace

// A thread count below one is raised to one, so 0 and -3 both mean a single thread.
GitStatusPass::GitStatusPass(git_repository *repository, GitStatHashCache *cache, QString cacheKey, int threads,
                             UntrackedFiles untracked)
    : m_repository(repository), m_cache(cache), m_cacheKey(std::move(cacheKey)), m_threads(std::max(threads, 1)),
      m_untracked(untracked)
{}

// Returns nullopt when the index, the settings or the working tree cannot be read, which callers
// must keep apart from an empty list: that means no changes, or a bare repository.
std::optional<std::vector<GitStatusEntry>> GitStatusPass::run()
{
    const char *workdir = git_repository_workdir(m_repository);
    if (!workdir)
        return std::vector<GitStatusEntry>(); // a bare repository has no working tree to compare
    PassState pass(m_repository, m_cache, m_cacheKey, m_threads, m_untracked, m_counters, workdir);
    if (!readIndex(pass) || !readSettings(pass) || !openWorkingTree(pass))
        return std::nullopt;
    readIgnoreRules(pass);
    listIndexEntries(pass);
    applySparseCheckout(pass);
    startHeadComparison(pass);
    readSubmoduleSettings(pass);
    collectTrackedFolders(pass);
    listTrackedFolders(pass);
    // Has to come before the working tree check, which hands these rules to the clean filter and
    // uses their stamp to look up and store remembered hashes.
    readCleanRules(pass);
    checkWorkingTree(pass);
    foldTrackedNames(pass);
    if (m_untracked != UntrackedFiles::no)
        findUntracked(pass);
    // trackedChanges reads the staged codes, the removed HEAD entries and the rename sets from the
    // pass, so the comparison must be finished and the renames paired before it runs.
    finishHeadComparison(pass);
    m_submodulePaths = knownSubmodulePaths(pass);
    pairStagedRenames(pass);
    pairWorktreeRenames(pass);

    std::vector<GitStatusEntry> result = trackedChanges(pass);
    result.reserve(result.size() + pass.untracked.size());
    for (FoundUntracked &found : pass.untracked)
        result.push_back(untrackedEntry(std::move(found)));
    return result;
}

// Gives one state per path, in the order given, for the working tree side only. A nullopt says
// nothing about the paths themselves: the caller needs run() for an answer.
std::optional<std::vector<GitStatusPass::PathState>> GitStatusPass::runForPaths(const std::vector<QByteArray> &paths)
{
    const char *workdir = git_repository_workdir(m_repository);
    if (!workdir || paths.empty())
        return std::nullopt;
    for (const QByteArray &path : paths) {
        if (!isPlainWorkingPath(std::string_view(path.constData(), size_t(path.size()))))
            return std::nullopt;
    }
    PassState pass(m_repository, m_cache, m_cacheKey, m_threads, m_untracked, m_counters, workdir);
    if (!readIndex(pass) || !readSettings(pass) || !openWorkingTree(pass))
        return std::nullopt;
    readIgnoreRules(pass);
    // The lookups below compare paths byte for byte. Where case is ignored, "Readme" would miss
    // the entry "readme" and be taken for a file not tracked.
    if (pass.ignoreCase)
        return std::nullopt;
    listIndexEntries(pass);
    // One such entry anywhere in the index is enough, even when it is not among the paths asked
    // for.
    if (std::any_of(pass.entries.begin(), pass.entries.end(), [](const git_index_entry *entry) {
            return (entry->flags_extended & GIT_INDEX_ENTRY_INTENT_TO_ADD) != 0;
        }))
        return std::nullopt;
    applySparseCheckout(pass);
    for (const QByteArray &path : paths)
        collectAttributeFilesAbove(pass, std::string_view(path.constData(), size_t(path.size())));
    // Paths in one folder share the attribute files above them, so duplicates are expected;
    // std::unique drops only neighbours and needs the sort first.
    std::sort(pass.worktreeAttributeFiles.begin(), pass.worktreeAttributeFiles.end());
    pass.worktreeAttributeFiles.erase(
        std::unique(pass.worktreeAttributeFiles.begin(), pass.worktreeAttributeFiles.end()),
        pass.worktreeAttributeFiles.end());
    readCleanRules(pass);

    const std::shared_ptr<const GitStatHashCache::Table> knownTable =
        pass.cache ? pass.cache->table(pass.cacheKey, pass.cleanRules.stamp) : nullptr;
    static const GitStatHashCache::Table nothingKnown;
    // The time is taken before any file is hashed: compareByContent remembers a hash only if the
    // file's mtime lies in an earlier second.
    const WorktreeCheck check{pass, knownTable ? *knownTable : nothingKnown, ::time(nullptr)};
    // Sized for the whole index although few are filled, since checkRange writes each state at its
    // entry's position.
    pass.states.resize(pass.entries.size());
    const auto holdsTracked = [&](std::string_view folder) {
        if (folder.empty())
            return true;
        // The slash keeps siblings out: "src.txt" sorts before "src/", so the first path not less
        // than "src/" starts with it exactly when something tracked lies in that folder. This
        // relies on pass.paths being sorted.
        const std::string prefix = std::string(folder) + '/';
        const auto found = std::lower_bound(pass.paths.begin(), pass.paths.end(), std::string_view(prefix));
        return found != pass.paths.end() && found->starts_with(prefix);
    };

    std::vector<PathState> states;
    for (const QByteArray &given : paths) {
        const std::string_view path(given.constData(), size_t(given.size()));
        PathState out;
        out.path = given;
        // Finds the first entry of the path. An unmerged path has several, and the stage of the
        // first is enough to turn it away below.
        const auto found = std::lower_bound(pass.paths.begin(), pass.paths.end(), path);
        if (found != pass.paths.end() && *found == path) {
            const size_t i = size_t(found - pass.paths.begin());
            const git_index_entry &entry = *pass.entries[i];
            const quint32 type = entry.mode & kTypeMask;
            if (GIT_INDEX_ENTRY_STAGE(&entry) != 0 || pass.skipWorktree[i] || type == kGitlink || type == kSymlink)
                return std::nullopt;
            // Used for this one entry and then dropped. Remembered hashes are read here but none
            // are stored, because rememberHashes builds a new table from its outcomes alone, and
            // one made from a few paths would lose the rest.
            ChunkOutcome outcome;
            checkRange(check, i, i + 1, pass.states, outcome);
            const WorktreeState &state = pass.states[i];
            if (state.becameRepository || state.change == 'S' || (state.mode & kTypeMask) == kSymlink)
                return std::nullopt;
            // Gone as a file but something else stands there (a folder): the
            // whole read tells what it holds.
            struct stat info;
            if (state.change == 'D' && ::fstatat(pass.rootFd.get(), entry.path, &info, AT_SYMLINK_NOFOLLOW) == 0)
                return std::nullopt;
            out.tracked = true;
            out.worktree = state.change;
            states.push_back(std::move(out));
            continue;
        }
        // A tracked folder by that name, or a folder of nothing tracked
        // (told as one entry, or not at all), is the whole read's to tell.
        if (holdsTracked(path) || !holdsTracked(folderOf(path)))
            return std::nullopt;
        struct stat info;
        // When nothing is there, the state is still added, with only its path set, so that the
        // result keeps one state per path.
        if (::fstatat(pass.rootFd.get(), given.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode))
                return std::nullopt;
            // A FIFO, socket or device is not reported as untracked, and neither is an ignored
            // file.
            out.untracked = S_ISREG(info.st_mode) && !pass.ignoreRules->isIgnored(std::string(path), false);
        }
        states.push_back(std::move(out));
    }
    return states;
}

} // namespace tandro
