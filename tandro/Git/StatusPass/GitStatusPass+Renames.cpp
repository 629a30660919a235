// Renames and copies, staged and in the working tree, paired as git pairs
// them (GitRenameDetector), and how a renamed entry tells where it came from.
#include "tandro/Git/StatusPass/GitStatusPassSteps.h"

#include <algorithm>
#include <variant>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tandro::StatusPass {

// Staged renames and copies: what HEAD held and the index does not, paired
// with what the index added, as git pairs them; with copies, files changed
// in the index are sources too.
void pairStagedRenames(PassState &pass)
{
    pass.renames = GitRenameDetector::readSettings(pass.config.get());
    const std::vector<char> &staged = pass.headComparison->staged;
    std::vector<GitRenameDetector::File> destinations;
    for (size_t i = 0; i < pass.entries.size(); ++i) {
        if (staged[i] == 'A')
            destinations.push_back({QByteArray(pass.entries[i]->path), pass.entries[i]->mode, pass.entries[i]->id});
    }
    if (destinations.empty())
        return;
    struct Source {
        GitRenameDetector::File file;
        bool kept;
    };
    std::vector<Source> sources;
    for (const HeadEntry &gone : pass.headComparison->removed)
        sources.push_back({{QByteArray::fromStdString(gone.path), gone.mode, gone.id}, false});
    if (pass.renames.mode == GitRenameDetector::Mode::copies) {
        for (size_t i = 0; i < pass.entries.size(); ++i) {
            const HeadComparison::Side &head = pass.headComparison->head[i];
            if ((staged[i] == 'M' || staged[i] == 'T') && head.present)
                sources.push_back({{QByteArray(pass.entries[i]->path), head.mode, head.id}, true});
        }
    }
    if (sources.empty())
        return;
    std::sort(sources.begin(), sources.end(),
              [](const Source &a, const Source &b) { return a.file.path < b.file.path; });
    std::vector<GitRenameDetector::File> sourceFiles;
    std::vector<bool> kept;
    for (const Source &source : sources) {
        sourceFiles.push_back(source.file);
        kept.push_back(source.kept);
    }
    const auto content = [&](bool isSource, size_t index) {
        return blobContent(pass.repository, isSource ? *sourceFiles[index].id : *destinations[index].id);
    };
    for (const GitRenameDetector::Pair &pair :
         GitRenameDetector::detect(pass.renames, sourceFiles, kept, destinations, content)) {
        const GitRenameDetector::File &source = sourceFiles[pair.source];
        PassState::Origin origin;
        origin.path = source.path;
        origin.headMode = source.mode;
        origin.headId = *source.id;
        origin.score = pair.score;
        origin.copied = pair.copied;
        pass.stagedFrom.insert(destinations[pair.destination].path, origin);
        if (!pair.copied)
            pass.renamedAway.insert(source.path);
    }
}

// Renames in the working tree: a file meant to be added (intent to add)
// whose content came from a tracked file deleted from the working tree, as
// git pairs them; with copies, files changed in the working tree are
// sources too.
void pairWorktreeRenames(PassState &pass)
{
    std::vector<GitRenameDetector::File> destinations;
    std::vector<size_t> destinationEntries;
    for (size_t i = 0; i < pass.entries.size(); ++i) {
        const git_index_entry &entry = *pass.entries[i];
        if ((entry.flags_extended & GIT_INDEX_ENTRY_INTENT_TO_ADD) && GIT_INDEX_ENTRY_STAGE(&entry) == 0 &&
            pass.states[i].change == 'A') {
            destinations.push_back({QByteArray(entry.path), pass.states[i].mode, std::nullopt});
            destinationEntries.push_back(i);
        }
    }
    // Pairing reads the index's blobs, which a SHA-256 repository's are not
    // to libgit2.
    if (destinations.empty() || pass.renames.mode == GitRenameDetector::Mode::off ||
        pass.objectFormat == GitLibrary::ObjectFormat::sha256)
        return;
    std::vector<GitRenameDetector::File> sources;
    std::vector<size_t> sourceEntries;
    std::vector<bool> kept;
    const bool copies = pass.renames.mode == GitRenameDetector::Mode::copies;
    for (size_t i = 0; i < pass.entries.size(); ++i) {
        const git_index_entry &entry = *pass.entries[i];
        const char change = pass.states[i].change;
        if (GIT_INDEX_ENTRY_STAGE(&entry) != 0 || !(change == 'D' || (copies && (change == 'M' || change == 'T'))))
            continue;
        sources.push_back({QByteArray(entry.path), entry.mode, entry.id});
        sourceEntries.push_back(i);
        kept.push_back(change != 'D');
    }
    if (sources.empty())
        return;
    // A working file's content as git would store it, and its id.
    GitCleanFilter filter(pass.workdirPath, pass.cleanRules);
    std::vector<std::optional<QByteArray>> cleaned(destinations.size());
    for (size_t d = 0; d < destinations.size(); ++d) {
        const std::string_view path = pass.paths[destinationEntries[d]];
        const Fd folderFd = openFolder(pass.rootFd.get(), folderOf(path));
        const std::string name(nameOf(pass.entries[destinationEntries[d]]->path));
        struct stat info;
        if (!folderFd.valid() || ::fstatat(folderFd.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISLNK(info.st_mode)) {
            std::string target(size_t(info.st_size) + 1, '\0');
            const ssize_t got = ::readlinkat(folderFd.get(), name.c_str(), target.data(), target.size());
            if (got >= 0 && size_t(got) <= size_t(info.st_size))
                cleaned[d] = QByteArray(target.data(), qsizetype(got));
        } else if (S_ISREG(info.st_mode)) {
            const char *entryPath = pass.entries[destinationEntries[d]]->path;
            const auto result = filter.clean(folderFd.get(), name.c_str(), entryPath, quint64(info.st_size));
            if (const auto *done = std::get_if<GitCleanFilter::Cleaned>(&result)) {
                cleaned[d] = done->content;
            } else if (std::get<GitCleanFilter::Failure>(result) == GitCleanFilter::Failure::tooLarge) {
                // Too large to hold: it pairs only with identical content.
                const auto hashed = filter.hash(folderFd.get(), name.c_str(), entryPath, quint64(info.st_size));
                if (const auto *id = std::get_if<git_oid>(&hashed))
                    destinations[d].id = *id;
            }
        }
        if (cleaned[d])
            destinations[d].id = GitCleanFilter::blobId(*cleaned[d]);
    }
    const auto content = [&](bool isSource, size_t index) -> std::optional<QByteArray> {
        if (isSource)
            return blobContent(pass.repository, *sources[index].id);
        return cleaned[index];
    };
    for (const GitRenameDetector::Pair &pair :
         GitRenameDetector::detect(pass.renames, sources, kept, destinations, content)) {
        const size_t from = sourceEntries[pair.source];
        PassState::Origin origin;
        origin.path = sources[pair.source].path;
        origin.indexMode = pass.entries[from]->mode;
        origin.indexId = pass.entries[from]->id;
        // git tells HEAD's side as the index's where the index has no
        // change of its own.
        const HeadComparison::Side &head = pass.headComparison->head[from];
        const bool stagedChange = pass.headComparison->staged[from] != '.';
        origin.headMode = stagedChange ? (head.present ? head.mode : 0) : origin.indexMode;
        origin.headId = stagedChange ? (head.present ? head.id : git_oid{}) : origin.indexId;
        origin.score = pair.score;
        origin.copied = pair.copied;
        pass.worktreeFrom.insert(destinations[pair.destination].path, origin);
        if (!pair.copied)
            pass.movedInWorktree.insert(origin.path);
    }
}

// A renamed or copied entry tells where it came from, and that origin's
// modes and ids.
void markRenamed(const PassState &pass, GitStatusEntry &out)
{
    if (out.index == 'A') {
        const auto from = pass.stagedFrom.constFind(out.path);
        if (from == pass.stagedFrom.constEnd())
            return;
        out.kind = GitStatusEntry::Kind::renamed;
        out.index = from->copied ? 'C' : 'R';
        out.originalPath = from->path;
        out.headMode = from->headMode;
        out.headId = from->headId;
        out.renameScore = from->score;
        return;
    }
    if (out.worktree == 'A') {
        const auto from = pass.worktreeFrom.constFind(out.path);
        if (from == pass.worktreeFrom.constEnd())
            return;
        out.kind = GitStatusEntry::Kind::renamed;
        out.worktree = from->copied ? 'C' : 'R';
        out.originalPath = from->path;
        out.headMode = from->headMode;
        out.headId = from->headId;
        out.indexMode = from->indexMode;
        out.indexId = from->indexId;
        out.renameScore = from->score;
    }
}

} // namespace tandro::StatusPass
