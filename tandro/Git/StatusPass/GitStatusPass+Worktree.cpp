// The index against the working tree: stat data first, content only where
// the stat data cannot vouch for a file, on a few threads; hashes proved
// are remembered for the next pass.
#include "tandro/Git/StatusPass/GitStatusPassSteps.h"

#include <algorithm>
#include <iterator>
#include <variant>

#include <sys/stat.h>
#include <unistd.h>

namespace tandro::StatusPass {

namespace {

// Every field the index records, whatever core.trustctime and
// core.checkStat say: git lets those settings vouch for a file on its time
// and size alone, so a same-size edit whose time was put back goes unseen
// there. Here the changed ctime or inode has the file hashed and the edit
// shows (as a change git does not report) -- on purpose: a badge that hides
// an edit is worse than one git would not draw.
bool sameStat(const git_index_entry &entry, const FileStat &file)
{
    return qint64(entry.mtime.seconds) == file.mtimeSeconds &&
           qint64(entry.mtime.nanoseconds) == file.mtimeNanoseconds &&
           qint64(entry.ctime.seconds) == file.ctimeSeconds &&
           qint64(entry.ctime.nanoseconds) == file.ctimeNanoseconds && entry.file_size == quint32(file.size) &&
           entry.ino == quint32(file.inode) && entry.uid == file.uid && entry.gid == file.gid;
}

// Racily clean: the file may have changed in the same second the index was
// written, so matching stat data proves nothing. Whole seconds, as the most
// careful reading of git's rule.
bool isRacy(const git_index_entry &entry, const std::optional<timespec> &indexTime)
{
    return indexTime && qint64(entry.mtime.seconds) >= qint64(indexTime->tv_sec);
}

std::optional<git_oid> hashLinkAt(int folderFd, const char *name, quint64 size, GitLibrary::ObjectFormat format)
{
    std::string target(size_t(size) + 1, '\0');
    const ssize_t got = ::readlinkat(folderFd, name, target.data(), target.size());
    if (got < 0 || size_t(got) > size_t(size))
        return std::nullopt;
    return GitCleanFilter::blobId(QByteArrayView(target.data(), qsizetype(got)), format);
}

quint32 worktreeModeOf(quint32 statMode, quint32 indexMode, bool trustFileMode)
{
    switch (statMode & kTypeMask) {
    case kSymlink:
        return kSymlink;
    case S_IFDIR:
        return kGitlink;
    case kRegular:
        if (!trustFileMode)
            return (indexMode & kTypeMask) == kRegular ? indexMode : 0100644;
        return (statMode & S_IXUSR) ? 0100755 : 0100644;
    default:
        // A FIFO, socket or device counts as a regular file to git.
        return (statMode & S_IXUSR) ? 0100755 : 0100644;
    }
}

// One thread's walk through its range of the index: the folder it stands in,
// and where it stands in the remembered hashes.
struct RangeWalk {
    RangeWalk(ChunkOutcome &outcome, GitStatHashCache::Table::const_iterator nextKnown)
        : outcome(outcome), nextKnown(nextKnown)
    {}

    ChunkOutcome &outcome;
    GitStatHashCache::Table::const_iterator nextKnown;
    std::string_view currentFolder;
    bool haveFolder = false;
    Fd folderFd;
    std::optional<GitCleanFilter> filter; // made on first need
};

std::string_view rememberedPath(const GitStatHashCache::Remembered &remembered)
{
    return std::string_view(remembered.path.constData(), size_t(remembered.path.size()));
}

// Decides an index entry by the working file's stat data where that can;
// otherwise returns the stat, for the file's content to decide.
std::optional<FileStat> compareByStat(const PassState &pass, size_t i, int folderFd, WorktreeState &state)
{
    const git_index_entry &entry = *pass.entries[i];
    const bool intentToAdd = (entry.flags_extended & GIT_INDEX_ENTRY_INTENT_TO_ADD) != 0;
    const bool skipped = pass.skipWorktree[i] || (entry.flags & GIT_INDEX_ENTRY_VALID) != 0;
    if (skipped && GIT_INDEX_ENTRY_STAGE(&entry) == 0) {
        state.mode = entry.mode;
        return std::nullopt;
    }
    const std::optional<FileStat> file =
        folderFd >= 0 ? GitStatHashCache::statAt(folderFd, nameOf(entry.path)) : std::nullopt;
    if (!file) {
        state.change = 'D';
        return std::nullopt;
    }
    const quint32 type = file->mode & kTypeMask;
    state.mode = worktreeModeOf(file->mode, entry.mode, pass.trustFileMode);
    if (GIT_INDEX_ENTRY_STAGE(&entry) != 0) {
        // An unmerged path: only its working mode is reported, and a folder
        // where a conflicted file was is no file at all.
        if (type == S_IFDIR && (entry.mode & kTypeMask) != kGitlink)
            state.mode = 0;
        return std::nullopt;
    }
    if (intentToAdd) {
        state.change = 'A';
        return std::nullopt;
    }
    if ((entry.mode & kTypeMask) == kGitlink) {
        // A submodule ignored as a whole has no changes of its own in the
        // working tree (its removal still shows).
        if (type != S_IFDIR && submoduleIgnoreFor(pass, entry.path) != SubmoduleIgnore::all)
            state.change = 'T';
        else if (type == S_IFDIR)
            state.change = 'S';
        return std::nullopt;
    }
    if (type == S_IFDIR) {
        // A folder where a file was: the file is gone, unless the folder is
        // a repository whose HEAD names a commit, which git takes for a
        // submodule the file turned into.
        if (isRepositoryWithCommit(pass, pathOf(entry))) {
            state.change = 'T';
            state.becameRepository = true;
        } else {
            state.change = 'D';
            state.mode = 0;
        }
        return std::nullopt;
    }
    if (type != kRegular && type != kSymlink) {
        // A FIFO, socket or device: git takes it for a regular file that
        // changed, and never reads it.
        state.change = (entry.mode & kTypeMask) == kRegular ? 'M' : 'T';
        return std::nullopt;
    }
    // A plain file where the index has a link, checked out so because the
    // repository keeps no links: it stands for the link, reported with the
    // link's mode, and its content is compared with the link's text.
    if (pass.linksAsFiles && type == kRegular && (entry.mode & kTypeMask) == kSymlink) {
        state.mode = entry.mode;
        state.linkAsFile = true;
    } else if (!sameType(entry.mode, file->mode)) {
        state.change = 'T';
        return std::nullopt;
    }
    if (type == kRegular && pass.trustFileMode && entry.mode != state.mode) {
        state.change = 'M';
        return std::nullopt;
    }
    if (sameStat(entry, *file) && !isRacy(entry, pass.indexTime))
        return std::nullopt;
    if (entry.file_size != quint32(file->size) && entry.file_size != 0) {
        state.change = 'M';
        return std::nullopt;
    }
    return file;
}

// The hash remembered for the file at `path` while it still has that stat.
const GitStatHashCache::Remembered *rememberedHash(const WorktreeCheck &check, RangeWalk &walk, std::string_view path,
                                                   const FileStat &file)
{
    while (walk.nextKnown != check.known.end() && rememberedPath(*walk.nextKnown) < path)
        ++walk.nextKnown;
    if (walk.nextKnown != check.known.end() && rememberedPath(*walk.nextKnown) == path &&
        walk.nextKnown->known.stat == file)
        return &*walk.nextKnown;
    return nullptr;
}

// The blob id the working file would be stored under; none when it cannot
// be read, `undecidable` when a clean command would decide it or it is too
// large to convert.
std::optional<git_oid> hashWorkingFile(const WorktreeCheck &check, RangeWalk &walk, const git_index_entry &entry,
                                       const FileStat &file, bool &undecidable)
{
    const char *name = nameOf(entry.path);
    if ((file.mode & kTypeMask) == kSymlink)
        return hashLinkAt(walk.folderFd.get(), name, file.size, check.pass.objectFormat);
    if (!walk.filter)
        walk.filter.emplace(check.pass.workdirPath, check.pass.cleanRules);
    const auto hashed = walk.filter->hash(walk.folderFd.get(), name, entry.path, file.size);
    if (const auto *id = std::get_if<git_oid>(&hashed))
        return *id;
    const GitCleanFilter::Failure failure = std::get<GitCleanFilter::Failure>(hashed);
    undecidable = failure == GitCleanFilter::Failure::undecidable || failure == GitCleanFilter::Failure::tooLarge;
    return std::nullopt;
}

// The stat data cannot vouch for the file: its content must, by a remembered
// hash or by hashing it now.
void compareByContent(const WorktreeCheck &check, RangeWalk &walk, size_t i, const FileStat &file, WorktreeState &state)
{
    const git_index_entry &entry = *check.pass.entries[i];
    const std::string_view path = check.pass.paths[i];
    if (const GitStatHashCache::Remembered *remembered = rememberedHash(check, walk, path, file)) {
        ++walk.outcome.cacheHits;
        walk.outcome.remembered.push_back(*remembered);
        if (!git_oid_equal(&remembered->known.oid, &entry.id))
            state.change = 'M';
        return;
    }
    bool undecidable = false;
    const std::optional<git_oid> hash = hashWorkingFile(check, walk, entry, file, undecidable);
    ++walk.outcome.hashed;
    // A file that only a clean command could tell is taken for unchanged
    // while its size is: no command of the repository's is run, so a
    // same-size edit of such a file shows as clean where git, running the
    // filter, reports it changed -- on purpose: a viewer runs no program a
    // repository names. So is one too large to convert within the bound of
    // what is held whole.
    if (undecidable)
        return;
    if (!hash || !git_oid_equal(&*hash, &entry.id))
        state.change = 'M';
    // Remembered only when the file held still while it was hashed and its
    // last change lies in an earlier second than the hashing: a later change
    // would otherwise go unseen.
    if (hash && file.mtimeSeconds < qint64(check.started)) {
        const auto after = GitStatHashCache::statAt(walk.folderFd.get(), nameOf(entry.path));
        if (after && *after == file) {
            walk.outcome.remembered.push_back({QByteArray(path.data(), qsizetype(path.size())), {file, *hash}});
            ++walk.outcome.learned;
        }
    }
}

// Keeps what this pass proved by hashes for the next one. Unchanged when
// nothing was learned and everything remembered was needed again.
void rememberHashes(PassState &pass, const GitStatHashCache::Table &known, std::vector<ChunkOutcome> &outcomes)
{
    size_t cacheHits = 0;
    size_t learned = 0;
    for (const ChunkOutcome &outcome : outcomes) {
        cacheHits += outcome.cacheHits;
        learned += outcome.learned;
        pass.counters.hashed += outcome.hashed;
    }
    pass.counters.provenByCache = cacheHits;
    if (pass.cache && (learned > 0 || cacheHits != known.size())) {
        GitStatHashCache::Table next;
        next.reserve(cacheHits + learned);
        for (ChunkOutcome &outcome : outcomes)
            std::move(outcome.remembered.begin(), outcome.remembered.end(), std::back_inserter(next));
        pass.cache->store(pass.cacheKey, pass.cleanRules.stamp, std::move(next));
    }
}

} // namespace

// The entries in [begin, end) against the working tree; each file is looked
// up relative to its open folder.
void checkRange(const WorktreeCheck &check, size_t begin, size_t end, std::vector<WorktreeState> &states,
                ChunkOutcome &outcome)
{
    if (begin >= end)
        return;
    const PassState &pass = check.pass;
    // The remembered files are in path order like the entries: the walk goes
    // alongside, from the first one of its range.
    RangeWalk walk(outcome, std::lower_bound(check.known.begin(), check.known.end(), pass.paths[begin],
                                             [](const GitStatHashCache::Remembered &remembered, std::string_view path) {
                                                 return rememberedPath(remembered) < path;
                                             }));
    for (size_t i = begin; i < end; ++i) {
        const std::string_view folder = folderOf(pass.paths[i]);
        if (!walk.haveFolder || folder != walk.currentFolder) {
            walk.folderFd = openFolder(pass.rootFd.get(), folder);
            walk.currentFolder = folder;
            walk.haveFolder = true;
        }
        if (const std::optional<FileStat> file = compareByStat(pass, i, walk.folderFd.get(), states[i]))
            compareByContent(check, walk, i, *file, states[i]);
    }
}

// The index against the working tree, shared out in ranges of entries next
// to each other (so that the entries of one folder mostly stay together):
// more ranges than threads, so that a thread kept waiting for a CPU holds up
// little of the work.
void checkWorkingTree(PassState &pass)
{
    const std::shared_ptr<const GitStatHashCache::Table> knownTable =
        pass.cache ? pass.cache->table(pass.cacheKey, pass.cleanRules.stamp) : nullptr;
    static const GitStatHashCache::Table nothingKnown;
    const WorktreeCheck check{pass, knownTable ? *knownTable : nothingKnown, ::time(nullptr)};
    const size_t count = pass.entries.size();
    pass.states.resize(count);
    constexpr size_t kRangeSize = 2048;
    const size_t ranges = std::max<size_t>(1, (count + kRangeSize - 1) / kRangeSize);
    std::vector<ChunkOutcome> outcomes(ranges);
    shareOnThreads(pass, ranges, [&](size_t range) {
        checkRange(check, count * range / ranges, count * (range + 1) / ranges, pass.states, outcomes[range]);
    });
    rememberHashes(pass, check.known, outcomes);
}

} // namespace tandro::StatusPass
