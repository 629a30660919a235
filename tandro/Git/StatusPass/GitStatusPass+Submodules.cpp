// Submodules and nested repositories: which folder git takes for a repository
// of its own, which of a submodule's changes count, and what a checked-out
// submodule holds.
#include "tandro/Git/StatusPass/GitStatusPassSteps.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tandro::StatusPass {

namespace {

// A small file of a git folder, read whole; none when it is missing or no
// regular file (never waited on).
std::optional<QByteArray> readGitFile(const QByteArray &path, qint64 limit = 1024 * 1024)
{
    return GitWorkingTree::readRegularFile(AT_FDCWD, path.constData(), limit, /*followLink=*/true);
}

bool isHexId(std::string_view text)
{
    if (text.size() < 40)
        return false;
    for (size_t i = 0; i < 40; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

// git's test of a HEAD: a link into refs/, a "ref: refs/..." line or an id.
bool isValidHead(const QByteArray &gitDir)
{
    const QByteArray head = gitDir + "/HEAD";
    struct stat info;
    if (::lstat(head.constData(), &info) != 0)
        return false;
    if (S_ISLNK(info.st_mode)) {
        char target[256];
        const ssize_t length = ::readlink(head.constData(), target, sizeof target - 1);
        return length >= 5 && std::memcmp(target, "refs/", 5) == 0;
    }
    const auto text = readGitFile(head, 255);
    if (!text)
        return false;
    std::string_view content(text->constData(), size_t(text->size()));
    if (content.starts_with("ref:")) {
        content.remove_prefix(4);
        while (!content.empty() && std::isspace(static_cast<unsigned char>(content.front())))
            content.remove_prefix(1);
        if (content.starts_with("refs/"))
            return true;
    }
    return isHexId(std::string_view(text->constData(), size_t(text->size())));
}

// The folder the repository's objects and refs live in: a "commondir" file
// names it for a linked worktree.
QByteArray commonDirOf(const QByteArray &gitDir)
{
    auto text = readGitFile(gitDir + "/commondir");
    if (!text)
        return gitDir;
    while (!text->isEmpty() && (text->endsWith('\n') || text->endsWith('\r')))
        text->chop(1);
    if (text->isEmpty())
        return gitDir;
    return text->startsWith('/') ? *text : gitDir + '/' + *text;
}

// git's is_git_directory: a valid HEAD, and objects and refs to enter.
bool isGitDirectory(const QByteArray &gitDir)
{
    if (!isValidHead(gitDir))
        return false;
    const QByteArray common = commonDirOf(gitDir);
    return ::access((common + "/objects").constData(), X_OK) == 0 &&
           ::access((common + "/refs").constData(), X_OK) == 0;
}

// The git folder a folder's ".git" names, as git finds it: a folder that is
// a git directory, or a "gitdir:" file naming one. An unreadable .git file
// counts as a repository too, as it does for git; a .git file with anything
// else in it, or naming nothing, does not.
std::optional<QByteArray> nestedGitDir(const QByteArray &folder)
{
    const QByteArray dotGit = folder + "/.git";
    struct stat info;
    if (::stat(dotGit.constData(), &info) == 0 && S_ISREG(info.st_mode)) {
        if (info.st_size > 1024 * 1024)
            return std::nullopt;
        std::optional<QByteArray> read = readGitFile(dotGit);
        if (!read || read->size() != info.st_size)
            return dotGit; // git: it could not be read, so a repository
        QByteArray text = *read;
        if (!text.startsWith("gitdir: "))
            return std::nullopt;
        while (!text.isEmpty() && (text.endsWith('\n') || text.endsWith('\r')))
            text.chop(1);
        if (text.size() < 9)
            return std::nullopt;
        QByteArray dir = text.mid(8);
        if (!dir.startsWith('/'))
            dir = folder + '/' + dir;
        return isGitDirectory(dir) ? std::optional<QByteArray>(dir) : std::nullopt;
    }
    return isGitDirectory(dotGit) ? std::optional<QByteArray>(dotGit) : std::nullopt;
}

// The commit a nested repository's HEAD names, following symbolic refs
// through loose refs and packed-refs; none when HEAD is unborn or unreadable.
std::optional<git_oid> nestedHead(const QByteArray &gitDir)
{
    const QByteArray common = commonDirOf(gitDir);
    QByteArray ref = "HEAD";
    for (int hop = 0; hop < 5; ++hop) {
        std::optional<QByteArray> text = readGitFile(gitDir + '/' + ref, 4096);
        if (!text && ref != "HEAD")
            text = readGitFile(common + '/' + ref, 4096);
        if (!text && ref.startsWith("refs/")) {
            const auto packed = readGitFile(common + "/packed-refs", 256 * 1024 * 1024);
            if (!packed)
                return std::nullopt;
            for (const QByteArray &line : packed->split('\n')) {
                if (line.size() > 41 && line.at(40) == ' ' && line.mid(41).trimmed() == ref)
                    text = line.left(40);
            }
        }
        if (!text)
            return std::nullopt;
        const QByteArray value = text->trimmed();
        if (value.startsWith("ref:")) {
            ref = value.mid(4).trimmed();
            if (!ref.startsWith("refs/") || ref.contains(".."))
                return std::nullopt;
            continue;
        }
        git_oid oid;
        if (value.size() < 40 || git_oid_fromstrn(&oid, value.constData(), 40) != 0)
            return std::nullopt;
        return oid;
    }
    return std::nullopt;
}

// One `[submodule "name"]` section of a .gitmodules file.
struct SubmoduleSection {
    QByteArray name;
    QByteArray path;
    QByteArray ignore;
};

// The submodule sections of a .gitmodules file, read as git reads its
// configuration files (quoted values, escapes, comments); other sections and
// continued lines are of no interest here.
std::vector<SubmoduleSection> parseGitmodules(const QByteArray &text)
{
    std::vector<SubmoduleSection> sections;
    SubmoduleSection *current = nullptr;
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';'))
            continue;
        if (line.startsWith('[')) {
            current = nullptr;
            const qsizetype quote = line.indexOf('"');
            const qsizetype close = line.lastIndexOf('"');
            if (quote < 0 || close <= quote || line.left(quote).trimmed().toLower() != "[submodule")
                continue;
            QByteArray name;
            for (qsizetype i = quote + 1; i < close; ++i) {
                if (line.at(i) == '\\' && i + 1 < close)
                    ++i;
                name += line.at(i);
            }
            sections.push_back({name, {}, {}});
            current = &sections.back();
            continue;
        }
        if (!current)
            continue;
        const qsizetype equals = line.indexOf('=');
        const QByteArray key = (equals < 0 ? line : line.left(equals)).trimmed().toLower();
        QByteArray value;
        bool quoted = false;
        for (qsizetype i = equals < 0 ? line.size() : equals + 1; i < line.size(); ++i) {
            const char c = line.at(i);
            if (c == '"') {
                quoted = !quoted;
            } else if (c == '\\' && i + 1 < line.size()) {
                const char next = line.at(++i);
                value += next == 'n' ? '\n' : next == 't' ? '\t' : next;
            } else if (!quoted && (c == '#' || c == ';')) {
                break;
            } else {
                value += c;
            }
        }
        value = value.trimmed();
        if (key == "path")
            current->path = value;
        else if (key == "ignore")
            current->ignore = value;
    }
    return sections;
}

SubmoduleIgnore parseSubmoduleIgnore(const QByteArray &value, SubmoduleIgnore fallback)
{
    const QByteArray lower = value.toLower();
    if (lower == "none")
        return SubmoduleIgnore::none;
    if (lower == "untracked")
        return SubmoduleIgnore::untracked;
    if (lower == "dirty")
        return SubmoduleIgnore::dirty;
    if (lower == "all")
        return SubmoduleIgnore::all;
    return fallback;
}

} // namespace

// Whether the folder at `path` is a repository of its own, as git tells:
// its .git names a git directory that is not this repository's own.
std::optional<QByteArray> nestedRepository(const PassState &pass, std::string_view path)
{
    std::optional<QByteArray> gitDir = nestedGitDir(pass.workdirPath + QByteArray(path.data(), qsizetype(path.size())));
    if (!gitDir)
        return std::nullopt;
    char *resolved = ::realpath(gitDir->constData(), nullptr);
    const bool own = resolved && pass.ownGitDir == resolved;
    std::free(resolved);
    return own ? std::nullopt : gitDir;
}

bool isNestedRepository(const PassState &pass, std::string_view path)
{
    return nestedRepository(pass, path).has_value();
}

// A nested repository whose HEAD resolves to a commit: what git takes for a
// checked-out submodule.
bool isRepositoryWithCommit(const PassState &pass, std::string_view path)
{
    const std::optional<QByteArray> gitDir = nestedRepository(pass, path);
    return gitDir && nestedHead(*gitDir).has_value();
}

// Which changes of each submodule count, as git decides: the repository's
// submodule.<name>.ignore, else the one in .gitmodules (read from the working
// tree, else from the index, else from HEAD), else diff.ignoreSubmodules.
void readSubmoduleSettings(PassState &pass)
{
    if (std::none_of(pass.entries.begin(), pass.entries.end(),
                     [](const git_index_entry *entry) { return (entry->mode & kTypeMask) == kGitlink; }))
        return;
    git_buf buffer{};
    if (git_config_get_string_buf(&buffer, pass.config.get(), "diff.ignoresubmodules") == 0) {
        pass.defaultSubmoduleIgnore = parseSubmoduleIgnore(buffer.ptr ? buffer.ptr : "", SubmoduleIgnore::none);
        git_buf_dispose(&buffer);
    }
    std::optional<QByteArray> modules =
        GitWorkingTree::readRegularFile(pass.rootFd.get(), ".gitmodules", 1024 * 1024, /*followLink=*/false);
    if (!modules) {
        const auto found = std::lower_bound(pass.paths.begin(), pass.paths.end(), std::string_view(".gitmodules"));
        if (found != pass.paths.end() && *found == ".gitmodules")
            modules = blobContent(pass.repository, pass.entries[size_t(found - pass.paths.begin())]->id);
    }
    if (!modules && pass.headTree) {
        git_tree_entry *raw = nullptr;
        if (git_tree_entry_bypath(&raw, pass.headTree.get(), ".gitmodules") == 0 && raw) {
            modules = blobContent(pass.repository, *git_tree_entry_id(raw));
            git_tree_entry_free(raw);
        }
    }
    if (!modules)
        return;
    for (const SubmoduleSection &section : parseGitmodules(*modules)) {
        if (section.path.isEmpty())
            continue;
        std::optional<SubmoduleIgnore> ignore;
        const QByteArray key = "submodule." + section.name + ".ignore";
        if (git_config_get_string_buf(&buffer, pass.config.get(), key.constData()) == 0) {
            ignore = parseSubmoduleIgnore(buffer.ptr ? buffer.ptr : "", pass.defaultSubmoduleIgnore);
            git_buf_dispose(&buffer);
        } else if (!section.ignore.isEmpty()) {
            ignore = parseSubmoduleIgnore(section.ignore, pass.defaultSubmoduleIgnore);
        }
        if (ignore)
            pass.submoduleIgnore.insert(section.path, *ignore);
    }
}

SubmoduleIgnore submoduleIgnoreFor(const PassState &pass, const char *path)
{
    return pass.submoduleIgnore.value(QByteArray(path), pass.defaultSubmoduleIgnore);
}

// Submodules as libgit2 knows them: in the index, in HEAD, or named in
// .gitmodules; sorted, each once.
std::vector<QByteArray> knownSubmodulePaths(const PassState &pass)
{
    std::vector<QByteArray> paths;
    for (const git_index_entry *entry : pass.entries) {
        if ((entry->mode & kTypeMask) == kGitlink)
            paths.emplace_back(entry->path);
    }
    for (const HeadEntry &entry : pass.headComparison->removed) {
        if ((entry.mode & kTypeMask) == kGitlink)
            paths.emplace_back(entry.path.data(), qsizetype(entry.path.size()));
    }
    const QByteArray modulesFile = pass.workdirPath + ".gitmodules";
    git_config *modules = nullptr;
    if (::access(modulesFile.constData(), F_OK) == 0 &&
        git_config_open_ondisk(&modules, modulesFile.constData()) == 0 && modules) {
        const GitConfigHandle owned(modules);
        git_config_foreach_match(
            modules, "^submodule\\..*\\.path$",
            [](const git_config_entry *entry, void *payload) {
                if (entry->value && *entry->value)
                    static_cast<std::vector<QByteArray> *>(payload)->emplace_back(entry->value);
                return 0;
            },
            &paths);
    }
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

// Submodules: a commit of their own, changed or untracked content.
void inspectSubmodule(const PassState &pass, const git_index_entry &entry, GitStatusEntry &out)
{
    const SubmoduleIgnore ignore = submoduleIgnoreFor(pass, entry.path);
    if (ignore == SubmoduleIgnore::all)
        return;
    const QByteArray path = pass.workdirPath + entry.path;
    git_repository *raw = nullptr;
    if (git_repository_open_ext(&raw, path.constData(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr) != 0 || !raw)
        return; // not checked out: nothing to tell
    GitRepositoryHandle submodule(raw);
    GitLibrary::addWorktreeConfig(submodule.get());
    git_oid head;
    if (git_reference_name_to_id(&head, submodule.get(), "HEAD") == 0)
        out.submoduleCommitChanged = !git_oid_equal(&head, &entry.id);
    if (ignore == SubmoduleIgnore::dirty)
        return;
    const bool countUntracked =
        ignore != SubmoduleIgnore::untracked && pass.untrackedFiles != GitStatusPass::UntrackedFiles::no;
    GitStatusPass inner(submodule.get(), nullptr, QString(), 1,
                        countUntracked ? GitStatusPass::UntrackedFiles::normal : GitStatusPass::UntrackedFiles::no);
    const auto changes = inner.run();
    if (!changes)
        return;
    // As git reads a submodule's own status: a submodule of its own with
    // nothing but untracked files counts as untracked, anything else as a
    // change.
    for (const GitStatusEntry &change : *changes) {
        if (change.kind == GitStatusEntry::Kind::untracked) {
            out.submoduleUntracked = true;
            continue;
        }
        if (change.isSubmodule && change.submoduleUntracked)
            out.submoduleUntracked = true;
        const bool onlyUntracked = change.kind == GitStatusEntry::Kind::ordinary && change.isSubmodule &&
                                   !change.submoduleCommitChanged && !change.submoduleModified &&
                                   change.submoduleUntracked;
        if (!onlyUntracked)
            out.submoduleModified = true;
    }
}

} // namespace tandro::StatusPass
