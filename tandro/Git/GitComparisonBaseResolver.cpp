/*
 * Finds the commit a comparison starts from, and supplies the titles, tags and choices for picking
 * its target. The resolver opens the repository, determines the default branch, and looks up the
 * current branch's parent in a stack file. It then answers with the HEAD commit itself, or with
 * the merge base of HEAD and the parent or default branch. A repository without a recognisable
 * default branch gets no answer for any target, HEAD included. Parent names pass the JSON decoding
 * and a name check before they are used as references.
 */
#include "tandro/Git/GitComparisonBaseResolver.h"

#include "TandroKit/Foundation/RegularFile.h"
#include "TandroKit/Foundation/Strings.h"
#include "tandro/Git/GitLibrary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace tandro {

namespace {

// Peels whatever the revision names down to a commit, so an annotated tag yields the commit it
// points to, while a revision naming a tree or blob yields none. The handles take over the raw
// objects and free them on each way out.
std::optional<QString> commitOf(git_repository *repo, const QByteArray &revision)
{
    git_object *rawObject = nullptr;
    if (git_revparse_single(&rawObject, repo, revision.constData()) != 0 || !rawObject)
        return std::nullopt;
    GitObjectHandle object(rawObject);
    git_object *rawCommit = nullptr;
    if (git_object_peel(&rawCommit, object.get(), GIT_OBJECT_COMMIT) != 0 || !rawCommit)
        return std::nullopt;
    GitObjectHandle commit(rawCommit);
    const QString text = gitOidText(git_object_id(commit.get()));
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// None when HEAD has no commit yet, when the revision does not resolve, or when the two histories
// share no ancestor.
std::optional<QString> mergeBaseWithHead(git_repository *repo, const QByteArray &revision)
{
    const auto head = commitOf(repo, "HEAD");
    const auto other = commitOf(repo, revision);
    if (!head || !other)
        return std::nullopt;
    git_oid headId;
    git_oid otherId;
    git_oid base;
    if (git_oid_fromstr(&headId, head->toLatin1().constData()) != 0 ||
        git_oid_fromstr(&otherId, other->toLatin1().constData()) != 0)
        return std::nullopt;
    if (git_merge_base(&base, repo, &headId, &otherId) != 0)
        return std::nullopt;
    const QString text = gitOidText(&base);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Looks up the exact full name, without the shorthand search that revision parsing does.
bool referenceExists(git_repository *repo, const QByteArray &name)
{
    git_reference *raw = nullptr;
    if (git_reference_lookup(&raw, repo, name.constData()) != 0 || !raw)
        return false;
    git_reference_free(raw);
    return true;
}

// The result has two shapes: "origin/main" when the remote's HEAD names a branch, or a bare "main"
// or "master" found locally. The target of the remote's HEAD is not checked for existence here; a
// dangling one fails later, when the merge base is sought.
std::optional<QString> defaultBranch(git_repository *repo)
{
    git_reference *raw = nullptr;
    if (git_reference_lookup(&raw, repo, "refs/remotes/origin/HEAD") == 0 && raw) {
        GitReferenceHandle originHead(raw);
        if (const char *target = git_reference_symbolic_target(originHead.get())) {
            QString name = QString::fromUtf8(target);
            // Drops the 13 characters of the prefix: "refs/remotes/origin/main" becomes
            // "origin/main".
            if (name.startsWith(QLatin1String("refs/remotes/")))
                name.remove(0, 13);
            if (!name.isEmpty())
                return name;
        }
    }
    for (const char *local : {"main", "master"}) {
        git_reference *branch = nullptr;
        if (git_branch_lookup(&branch, repo, local, GIT_BRANCH_LOCAL) == 0 && branch) {
            git_reference_free(branch);
            return QString::fromLatin1(local);
        }
    }
    return std::nullopt;
}

// None on a detached HEAD or on a branch without commits; the caller then goes on without a
// parent.
std::optional<QString> currentBranch(git_repository *repo)
{
    git_reference *raw = nullptr;
    if (git_repository_head(&raw, repo) != 0 || !raw)
        return std::nullopt;
    GitReferenceHandle head(raw);
    if (git_reference_is_branch(head.get()) != 1)
        return std::nullopt;
    const char *shorthand = git_reference_shorthand(head.get());
    if (!shorthand)
        return std::nullopt;
    return QString::fromUtf8(shorthand);
}

// `name` is the bare branch name, comparable with the default branch's short name; `reference` is
// the full name used for resolving.
struct UsableParent {
    QString name;
    QByteArray reference;
    QString shownReference; // "b1" or "origin/b1", as git names the ref
};

// Searches the common git directory first, then the worktree's own; outside a linked worktree they
// are the same folder, which is read once. A file that is unreadable, undecodable or silent about
// the branch passes the search on to the next.
std::optional<UsableParent> usableParent(git_repository *repo, const QString &branch)
{
    QStringList candidates;
    for (const char *folder : {git_repository_commondir(repo), git_repository_path(repo)}) {
        if (!folder)
            continue;
        const QString path = gitPathString(folder);
        if (!candidates.contains(path))
            candidates.append(path);
    }
    for (const QString &folder : candidates) {
        // Whoever made the repository made this file too: it may be a FIFO,
        // a link to a device or a huge sparse file.
        const RegularFile::Read file =
            RegularFile::read(folder + QStringLiteral("/gh-stack"), GitParentBranchResolver::maxStackFileBytes);
        if (!file.bytes)
            continue;
        const auto parent = GitParentBranchResolver::parentBranch(branch, *file.bytes);
        if (!parent)
            continue;
        // The local branch wins over the one on origin. Full reference names keep a tag with the
        // same name from being resolved instead.
        if (const QByteArray local = "refs/heads/" + parent->toUtf8(); referenceExists(repo, local))
            return UsableParent{*parent, local, *parent};
        if (const QByteArray remote = "refs/remotes/origin/" + parent->toUtf8(); referenceExists(repo, remote))
            return UsableParent{*parent, remote, QStringLiteral("origin/") + *parent};
        return std::nullopt; // a named but missing parent ends the search
    }
    return std::nullopt;
}

} // namespace

std::optional<GitComparisonResolution> GitComparisonBaseResolver::comparisonBase(const QString &rootPath,
                                                                                 GitComparisonTarget target) const
{
    auto opened = GitLibrary::open(rootPath);
    if (!opened.handle)
        return std::nullopt;
    git_repository *repo = opened.handle.get();
    const auto defaultName = defaultBranch(repo);
    if (!defaultName)
        return std::nullopt;
    QString defaultShort = *defaultName;
    // "origin/main" becomes "main", because parent names in the stack file are compared without a
    // remote prefix.
    if (defaultShort.startsWith(QLatin1String("origin/")))
        defaultShort.remove(0, 7);

    std::optional<UsableParent> parent;
    if (const auto branch = currentBranch(repo))
        parent = usableParent(repo, *branch);
    // Worked out before the target is looked at, so each resolution carries it. It is false
    // without a usable parent, and for parent "main" with default "origin/main".
    const bool parentDiffers = parent && parent->name != defaultShort;

    if (target == GitComparisonTarget::head) {
        const auto head = commitOf(repo, "HEAD");
        if (!head)
            return std::nullopt;
        return GitComparisonResolution{*head, std::nullopt, parentDiffers, false, QStringLiteral("HEAD")};
    }
    // A parent that is missing, or shares no history with HEAD, falls through to the default
    // branch below.
    if (target == GitComparisonTarget::parentBranch && parent) {
        if (const auto base = mergeBaseWithHead(repo, parent->reference))
            return GitComparisonResolution{*base, parent->name, parentDiffers, false, parent->shownReference};
    }
    const auto base = mergeBaseWithHead(repo, defaultName->toUtf8());
    if (!base)
        return std::nullopt;
    // The fourth value is true when the parent branch was asked for but the default branch had to
    // stand in.
    return GitComparisonResolution{*base, defaultShort, parentDiffers, target == GitComparisonTarget::parentBranch,
                                   *defaultName};
}

namespace GitParentBranchResolver {

namespace {

// An empty string passes here; it is refused by the name check if it turns out to be the parent.
std::optional<QString> branchField(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonValue name = value.toObject().value(QLatin1String("branch"));
    if (!name.isString())
        return std::nullopt;
    return name.toString();
}

bool isValidBranchName(const QString &name)
{
    // libgit2 must be initialised before it is called, and parentBranch() can run without a
    // repository having been opened.
    GitLibrary::bootstrap();
    int valid = 0;
    const QByteArray full = QByteArrayLiteral("refs/heads/") + name.toUtf8();
    return git_reference_name_is_valid(&valid, full.constData()) == 0 && valid == 1;
}

} // namespace

// Stacks are listed from the trunk upwards: with trunk "main" and branches "b1", "b2", the parent
// of "b2" is "b1" and that of "b1" is "main". The first stack listing the branch decides, by
// exact, case-sensitive match. A trunk that is not also listed as a branch has no parent.
std::optional<QString> parentBranch(const QString &currentBranch, const QByteArray &stackFile)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(stackFile, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject top = document.object();
    const QJsonValue version = top.value(QLatin1String("schemaVersion"));
    const QJsonValue stacks = top.value(QLatin1String("stacks"));
    // A version must be a whole number, like the decoder of the stack tool.
    // It is only ever compared as a double: turning a number such as 1e300
    // into an integer type is undefined.
    const double versionNumber = version.toDouble();
    if (!version.isDouble() || versionNumber != std::trunc(versionNumber) || !stacks.isArray())
        return std::nullopt;

    // Decode everything first: a malformed entry anywhere makes the file
    // unreadable as a whole.
    struct Stack {
        QString trunk;
        QStringList branches;
    };
    QList<Stack> decoded;
    for (const QJsonValue &stackValue : stacks.toArray()) {
        if (!stackValue.isObject())
            return std::nullopt;
        const QJsonObject stack = stackValue.toObject();
        const auto trunk = branchField(stack.value(QLatin1String("trunk")));
        const QJsonValue branches = stack.value(QLatin1String("branches"));
        if (!trunk || !branches.isArray())
            return std::nullopt;
        Stack entry{*trunk, {}};
        for (const QJsonValue &branch : branches.toArray()) {
            const auto name = branchField(branch);
            if (!name)
                return std::nullopt;
            entry.branches.append(*name);
        }
        decoded.append(entry);
    }
    if (versionNumber != 1.0)
        return std::nullopt;

    for (const Stack &stack : decoded) {
        const qsizetype position = stack.branches.indexOf(currentBranch);
        if (position < 0)
            continue;
        const QString parent = position == 0 ? stack.trunk : stack.branches.at(position - 1);
        // The name goes into reference lookups and revision parsing: only a
        // valid branch name may get there.
        if (!isValidBranchName(parent))
            return std::nullopt;
        return parent;
    }
    return std::nullopt;
}

} // namespace GitParentBranchResolver

namespace ComparisonTargetPresentation {

QString title(GitComparisonTarget target)
{
    switch (target) {
    case GitComparisonTarget::parentBranch:
        return localized("toolbar.mode.diff.target.parentBranch");
    case GitComparisonTarget::defaultBranch:
        return localized("toolbar.mode.diff.target.defaultBranch");
    case GitComparisonTarget::head:
        return localized("toolbar.mode.diff.target.head");
    }
    // Reached when the value matches none of the cases.
    return {};
}

// Shifted by one, so that an enumerator of value 0 gets tag 1 instead of 0. target() reverses
// this.
int menuItemTag(GitComparisonTarget target)
{
    return static_cast<int>(target) + 1;
}

// Compares with the tags of the known targets instead of casting the number back, so an unknown
// tag gives none and not an invalid enumerator.
std::optional<GitComparisonTarget> target(int menuItemTag)
{
    for (GitComparisonTarget candidate : allGitComparisonTargets) {
        if (ComparisonTargetPresentation::menuItemTag(candidate) == menuItemTag)
            return candidate;
    }
    return std::nullopt;
}

// The default branch is offered when it differs from the parent, and also while it is the current
// choice, so that the selection does not vanish from the list. With no resolution and `head`
// current, the result is parent branch, then head.
QList<GitComparisonTarget> selectableTargets(GitComparisonTarget current,
                                             const std::optional<GitComparisonResolution> &resolution)
{
    QList<GitComparisonTarget> targets{GitComparisonTarget::parentBranch};
    if (current == GitComparisonTarget::defaultBranch || (resolution && resolution->parentDiffersFromDefault))
        targets.append(GitComparisonTarget::defaultBranch);
    targets.append(GitComparisonTarget::head);
    return targets;
}

} // namespace ComparisonTargetPresentation

} // namespace tandro
