/*
 * Tests how the sidebar turns a folder listing, a Git status and a filter into the rows it shows.
 * Statuses are built from hand-written tables, rows run through the name and changed-files filter,
 * and the result becomes a snapshot in which the folders leading to a match are kept. A slow,
 * plain version of that path lives here as a reference, and the one-pass snapshot and the stateful
 * list model are compared with it. The model test applies its steps in sequence to one model, so
 * each expectation depends on the steps before it. Navigation queries and the choice of whether a
 * file has a diff are covered at the end.
 */
#include "tests/tandro/Sidebar/SidebarFakes.h"

#include "TandroKit/Files/WildcardMatcher.h"
#include "tandro/Sidebar/FileListFilter.h"
#include "tandro/Sidebar/FileListModel.h"
#include "tandro/Sidebar/FileListSnapshot.h"
#include "tandro/Sidebar/GitDiffAvailabilityRule.h"
#include "tandro/Sidebar/SidebarGitStatus.h"

#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tandro;
using namespace tandro::test;

namespace {

// Dereferences the result of make without a check, so callers must pass a root that make accepts.
// For GitStatusResult::empty() it gives nothing, as the first test shows.
SidebarGitStatus statusOf(const QString &root, QHash<QString, GitFileStatus> files, QSet<QString> nested = {})
{
    GitStatusResult result;
    result.repositoryRoot = root;
    result.statuses = std::move(files);
    result.indeterminateRoots = std::move(nested);
    return *SidebarGitStatus::make(result);
}

// Stands in for a look at the disk: a path counts as a folder when it is in the set. The inner
// lambda holds its own copy of the set, so the predicate stays valid after the argument is gone.
const auto isFolderNamed = [](const QSet<QString> &folders) {
    return [folders](const QString &path) { return folders.contains(path); };
};

} // namespace

TEST(SidebarGitStatus, UntrackedAncestorsAndNestedRepositories)
{
    EXPECT_FALSE(SidebarGitStatus::make(GitStatusResult::empty()));

    // One untracked folder holds three special cases: an entry of its own without any change, a
    // nested repository at sub whose state is unknown, and an entry inside that nested repository.
    const SidebarGitStatus status = statusOf(
        "/r",
        {{"/r/new", untracked()},
         {"/r/new/empty.md", GitFileStatus{}},
         {"/r/docs/a.md", modified()},
         {"/r/new/sub/folder", GitFileStatus{std::nullopt, std::nullopt, false, GitFileStatus::Change::added}}},
        {"/r/new/sub"});
    struct Case {
        QString path;
        std::optional<GitFileStatus> file;
    };
    // A file without an entry takes "untracked" from a folder above it, as a.md does from /r/new.
    // An entry of its own wins even when it says nothing, so empty.md has no status, and below the
    // nested repository nothing is inherited. docs/b.md gains nothing from its modified sibling.
    for (const Case &c : std::vector<Case>{{"/r/new/a.md", untracked()},
                                           {"/r/new/empty.md", std::nullopt},
                                           {"/r/new/sub/a.md", std::nullopt},
                                           {"/r/docs/a.md", modified()},
                                           {"/r/docs/b.md", std::nullopt}})
        EXPECT_EQ(status.fileStatus(c.path), c.file) << qPrintable(c.path);

    // The nearest ancestor decides: both /r/new/sub and /r/new lie above this file, and the
    // indeterminate one is closer.
    EXPECT_EQ(status.ancestorFact("/r/new/sub/x/y.md"), SidebarGitStatus::AncestorFact::indeterminate);
    EXPECT_EQ(status.ancestorFact("/r/new/x/y.md"), SidebarGitStatus::AncestorFact::untracked);
    // A path is not its own ancestor. /r/new is listed as untracked, but nothing above it is.
    EXPECT_FALSE(status.ancestorFact("/r/new"));
    // A folder with an entry of its own keeps it; one below an untracked
    // folder without one reports only "untracked".
    EXPECT_EQ(status.folderStatus("/r/new/sub/folder"), (GitFolderStatus{false, false, false, true}));
    EXPECT_EQ(status.folderStatus("/r/new/other"), (GitFolderStatus{false, false, true, false}));
    // /r/docs has no entry; its status is gathered from the modified a.md below it.
    EXPECT_EQ(status.folderStatus("/r/docs"), (GitFolderStatus{false, true, false, false}));

    GitStatusResult other;
    other.repositoryRoot = "/r";
    other.comparison = GitComparisonResolution{"abc", "main", false, false};
    // Root and files are equal here and just the comparison differs, so equality has to take the
    // comparison into account.
    EXPECT_NE(statusOf("/r", {}), *SidebarGitStatus::make(other));
}

TEST(SidebarGitStatus, FoldersToReveal)
{
    const GitFileStatus deletedInWorktree{std::nullopt, GitFileStatus::Change::deleted, false, std::nullopt};
    struct Case {
        const char *name;
        QHash<QString, GitFileStatus> files;
        QSet<QString> nested;
        QSet<QString> onDisk;
        QSet<QString> expected;
    };
    // The folders to open are those strictly between the given folder and a changed file, so c.md
    // in /r/a/b yields /r/a and /r/a/b but not /r itself. A file deleted in the worktree opens
    // nothing. An untracked entry is added itself when the predicate calls it a folder, unless it
    // is a nested repository: then neither it nor the path to x.md inside it is opened, and just
    // /r/a remains.
    const std::vector<Case> cases{
        {"modified deep file", {{"/r/a/b/c.md", modified()}}, {}, {}, {"/r/a", "/r/a/b"}},
        {"deleted in the worktree", {{"/r/a/b/c.md", deletedInWorktree}}, {}, {}, {}},
        {"file directly in the folder", {{"/r/x.md", modified()}}, {}, {}, {}},
        {"sibling with the same prefix", {{"/r2/a/x.md", modified()}}, {}, {}, {}},
        {"untracked folder on disk", {{"/r/a/new", untracked()}}, {}, {"/r/a/new"}, {"/r/a", "/r/a/new"}},
        {"untracked entry not a folder", {{"/r/a/new", untracked()}}, {}, {}, {"/r/a"}},
        {"untracked nested repository",
         {{"/r/a/sub", untracked()}, {"/r/a/sub/in/x.md", modified()}},
         {"/r/a/sub"},
         {"/r/a/sub"},
         {"/r/a"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(statusOf("/r", c.files, c.nested).foldersToReveal("/r", isFolderNamed(c.onDisk)), c.expected)
            << c.name;
}

TEST(FileListFilter, NameAndChangedFilesRules)
{
    const SidebarGitStatus status = statusOf(
        "/r", {{"/r/a.md", modified()}, {"/r/docs/deep/x.md", modified()}, {"/r/new", untracked()}}, {"/r/sub"});
    // a.md is listed twice on purpose, since filtering must not merge rows. n.md and s.md have no
    // status entry; they depend on the folders /r/new and /r/sub above them.
    const std::vector<FileListEntry> rows{fileRow("/r/a.md"),        fileRow("/r/b.md"),
                                          folderRow("/r/docs"),      folderRow("/r/clean"),
                                          folderRow("/r/new"),       fileRow("/r/new/deep/n.md", 2),
                                          fileRow("/r/sub/s.md", 1), fileRow("/r/a.md")};
    struct Case {
        const char *name;
        QString text;
        bool changedOnly;
        std::optional<QString> selected;
        QString folder;
        QStringList expected;
    };
    // With changed files only, docs stays for the change deep inside it, n.md because it is below
    // an untracked folder, and s.md because its nested repository is indeterminate and so cannot
    // be ruled out. For /r2 the status does not apply and the rows pass untouched. With the text
    // "a", the folder clean matches by name but has no change, which leaves the two a.md rows.
    const std::vector<Case> cases{
        {"nothing filters: rows unchanged, duplicates too", "", false, {}, "/r", names(rows)},
        {"changed only", "", true, {}, "/r", {"a.md", "docs", "new", "n.md", "s.md", "a.md"}},
        {"the selected clean row stays",
         "",
         true,
         "/r/b.md",
         "/r",
         {"a.md", "b.md", "docs", "new", "n.md", "s.md", "a.md"}},
        {"outside the repository: name only", "", true, {}, "/r2", names(rows)},
        {"both filters", "a", true, {}, "/r", {"a.md", "a.md"}},
        {"the name filter spares no selection", "docs", true, "/r/b.md", "/r", {"docs"}},
    };
    for (const Case &c : cases) {
        // An absent status is what turns the changed-files rule off; the filter has no separate
        // flag for it.
        FileListFilter filter{c.text, c.changedOnly ? std::optional<SidebarGitStatus>(status) : std::nullopt,
                              c.selected};
        EXPECT_EQ(names(filter.apply(rows, c.folder)), c.expected) << c.name;
    }
    // The prepared name test agrees with the shared wildcard matcher.
    for (const char *pattern : {"md", " MD ", "a*.md", "?.md", "*", "x?z", "É", "docs*", "\xF0\x90\x90\xA8"}) {
        for (const char *name : {"a.md", "A.MD", "abc.md", "b.txt", "xyz", "é.md", "docs", "\xF0\x90\x90\x80.md"}) {
            const FileListFilter byName{pattern, {}, {}};
            // One row goes in, so a size of one means the name matched.
            EXPECT_EQ(byName.apply({fileRow(QString("/r/") + name)}, "/r").size() == 1,
                      WildcardMatcher::matches(pattern, name))
                << pattern << " " << name;
        }
    }
    FileListFilter filter{"", status, {}};
    EXPECT_TRUE(filter.gitChangeFilter("/r/a"));
    // /r2 begins with the same characters as the root /r but is not inside it, so a bare prefix
    // comparison would fail here.
    EXPECT_FALSE(filter.gitChangeFilter("/r2"));
}

namespace {

// The full rows that passed the filter or lead to one that did, rows
// recognised by url: what FileListSnapshot::make keeps, the plain way.
std::vector<FileListEntry> keepingAncestors(const std::vector<FileListEntry> &filtered,
                                            const std::vector<FileListEntry> &all)
{
    // Relies on the filter dropping rows without adding any: equal counts then mean that nothing
    // was dropped and no ancestor can be missing.
    if (filtered.size() == all.size())
        return filtered;
    // A listing with no row at depth 1 or more has no ancestors to bring back, so the filtered
    // rows are already the answer.
    bool nested = false;
    for (const FileListEntry &row : all) {
        if (row.depth >= 1) {
            nested = true;
            break;
        }
    }
    if (!nested)
        return filtered;
    QSet<QString> matching;
    matching.reserve(qsizetype(filtered.size()));
    for (const FileListEntry &row : filtered)
        matching.insert(row.url);
    // Starts as the matches and only grows, which lets the size comparison further down tell
    // whether an ancestor was added.
    QSet<QString> keep = matching;
    // Holds the latest row seen at each depth, which gives the path to the current row as long as
    // parents are listed before their children. In treeRows with "y.md", depth 0 holds A, and
    // depth 1 holds B, which has replaced x.md, so A and B are kept. The pointers refer to rows of
    // the full listing, which does not change during the walk.
    std::vector<const QString *> lastAtDepth;
    for (const FileListEntry &row : all) {
        // A negative depth counts as top level; converted directly to size_t it would become a
        // huge index.
        const size_t depth = size_t(std::max(row.depth, 0));
        if (lastAtDepth.size() <= depth)
            lastAtDepth.resize(depth + 1, nullptr);
        lastAtDepth[depth] = &row.url;
        if (row.depth >= 1 && matching.contains(row.url)) {
            for (size_t d = 0; d < depth; ++d) {
                // A level that no row has used yet is still null from the resize, for instance
                // when a listing starts below depth 0.
                if (lastAtDepth[d])
                    keep.insert(*lastAtDepth[d]);
            }
        }
    }
    if (keep.size() <= matching.size())
        return filtered;
    std::vector<FileListEntry> out;
    out.reserve(size_t(keep.size()));
    // Walking the full listing again puts the ancestors back in their places, ahead of their
    // children. Rows sharing a kept url all come through, so duplicates survive.
    for (const FileListEntry &row : all) {
        if (keep.contains(row.url))
            out.push_back(row);
    }
    return out;
}

// A (folder, expanded), A/x.md, A/B (folder, expanded), A/B/y.md, C.md
std::vector<FileListEntry> treeRows()
{
    return {folderRow("/t/A", 0, SidebarDisclosureState::expanded()), fileRow("/t/A/x.md", 1),
            folderRow("/t/A/B", 1, SidebarDisclosureState::expanded()), fileRow("/t/A/B/y.md", 2), fileRow("/t/C.md")};
}

// Filters by name alone, with no status and no selection. Ancestors must be put back before the
// disclosure is resolved, because whether a folder counts as empty depends on which rows are left
// beneath it.
FileListSnapshot snapshotOf(const std::vector<FileListEntry> &rows, const QString &pattern)
{
    const std::vector<FileListEntry> filtered = FileListFilter{pattern, {}, {}}.apply(rows, "/t");
    return FileListSnapshot(SidebarDisclosureResolver::resolving(keepingAncestors(filtered, rows)), filtered);
}

} // namespace

TEST(FileListSnapshot, KeepsAncestorsAndMarksFilteredFolders)
{
    const FileListSnapshot all = snapshotOf(treeRows(), "");
    EXPECT_EQ(all.visible(), treeRows());

    // A and B come back just to lead to y.md. They are visible but not among the filtered rows,
    // and the first selectable row passes over them.
    const FileListSnapshot y = snapshotOf(treeRows(), "y.md");
    EXPECT_EQ(names(y.filtered()), QStringList({"y.md"}));
    EXPECT_EQ(names(y.visible()), QStringList({"A", "B", "y.md"}));
    EXPECT_EQ(y.visible()[0].disclosure, SidebarDisclosureState::expanded());
    EXPECT_EQ(y.visible()[1].disclosure, SidebarDisclosureState::expanded());
    EXPECT_EQ(y.firstSelectable()->name(), "y.md");

    // B matches by itself while y.md below it does not, so B is still open but has nothing to show
    // and is marked as expanded and empty. A keeps its plain expanded state because B remains
    // under it.
    const FileListSnapshot b = snapshotOf(treeRows(), "B");
    EXPECT_EQ(names(b.visible()), QStringList({"A", "B"}));
    EXPECT_EQ(b.visible()[0].disclosure, SidebarDisclosureState::expanded());
    EXPECT_EQ(b.visible()[1].disclosure, SidebarDisclosureState::expandedEmpty(true));

    // Only expanded folders are marked; collapsed and failed ones keep their state.
    const std::vector<FileListEntry> ends{folderRow("/t/F", 0, SidebarDisclosureState::expandedFailed()),
                                          folderRow("/t/G", 0, SidebarDisclosureState::collapsed()),
                                          folderRow("/t/H", 0, SidebarDisclosureState::expanded())};
    const auto resolved = SidebarDisclosureResolver::resolving(ends);
    EXPECT_EQ(resolved[0].disclosure, SidebarDisclosureState::expandedFailed());
    EXPECT_EQ(resolved[1].disclosure, SidebarDisclosureState::collapsed());
    EXPECT_EQ(resolved[2].disclosure, SidebarDisclosureState::expandedEmpty(true));

    // With no match there is nothing to select, and the answer is empty instead of falling back to
    // a row.
    EXPECT_EQ(snapshotOf({fileRow("/t/a"), fileRow("/t/b")}, "zzz").firstSelectable(), std::nullopt);
}

TEST(FileListSnapshot, MadeInOnePassAgreesWithTheFilterStepByStep)
{
    using D = SidebarDisclosureState;
    const std::vector<FileListEntry> rows{
        folderRow("/t/A", 0, D::expanded()),
        fileRow("/t/A/x.md", 1),
        folderRow("/t/A/B", 1, D::expanded()),
        fileRow("/t/A/B/y.md", 2),
        folderRow("/t/A/B/E", 2, D::expanded()),
        folderRow("/t/A/D", 1, D::collapsed()),
        fileRow("/t/C.md"),
        folderRow("/t/F", 0, D::expanded()),
        folderRow("/t/F/G", 1, D::expanded()),
        fileRow("/t/F/G/z.md", 2),
        folderRow("/t/H", 0, D::loadingChildren()),
        folderRow("/t/I", 0, D::expandedFailed()),
        folderRow("/t/new", 0, D::expanded()),
        fileRow("/t/new/n.md", 1),
        fileRow("/t/readme.md"),
        fileRow(QString::fromUtf8("/t/\xF0\x90\x90\x80x.md"))}; // a capital beyond 16 bits
    const SidebarGitStatus status = statusOf("/t", {{"/t/F/G/z.md", modified()}, {"/t/new", untracked()}});
    struct Case {
        QString text;
        bool changedOnly;
        std::optional<QString> selected;
    };
    // "z" has to bring back F and G, "nothing" leaves no rows, and the cases with a selection add
    // a clean file to the changed ones.
    const std::vector<Case> cases{
        {"", false, {}},        {"x", false, {}},         {"y.md", false, {}},
        {"B", false, {}},       {"*.md", false, {}},      {"z", false, {}},
        {"nothing", false, {}}, {"A", false, {}},         {"E", false, {}},
        {"", true, {}},         {"", true, "/t/C.md"},    {"md", true, {}},
        {"G", true, {}},        {"n", true, "/t/A/x.md"}, {QString::fromUtf8("\xF0\x90\x90\xA8X"), false, {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE((c.text + (c.changedOnly ? " (changed only)" : "")).toStdString());
        const FileListFilter filter{c.text, c.changedOnly ? std::optional<SidebarGitStatus>(status) : std::nullopt,
                                    c.selected};
        const std::vector<FileListEntry> filtered = filter.apply(rows, "/t");
        const std::vector<FileListEntry> visible =
            SidebarDisclosureResolver::resolving(keepingAncestors(filtered, rows));
        const FileListSnapshot made =
            FileListSnapshot::make(std::make_shared<const std::vector<FileListEntry>>(rows), filter, "/t");
        EXPECT_EQ(made.visible(), visible);
        EXPECT_EQ(made.filtered(), filtered);
        // This one must stop the test on failure, since the loop below uses positions in the
        // expected rows to index the snapshot.
        ASSERT_EQ(made.size(), visible.size());
        for (size_t i = 0; i < visible.size(); ++i) {
            // A visible row that is absent from the filtered ones was kept as an ancestor, and the
            // snapshot must not report it as matching.
            const bool matching = std::any_of(filtered.begin(), filtered.end(),
                                              [&](const FileListEntry &e) { return e.url == visible[i].url; });
            EXPECT_EQ(made.isMatchingAt(i), matching) << visible[i].url.toStdString();
        }
    }
}

TEST(FileListSnapshot, TheLastSnapshotLendsNothingThatChangesTheResult)
{
    // Made after another snapshot, of these rows or of others as long, the
    // result is the one made from nothing.
    const auto rows = [](QStringList names) {
        auto out = std::make_shared<std::vector<FileListEntry>>();
        for (const QString &name : names)
            out->push_back(fileRow("/t/" + name));
        return std::shared_ptr<const std::vector<FileListEntry>>(std::move(out));
    };
    const auto listed = rows({"abc.md", "abd.md", "xyz.md"});
    const auto other = rows({"abx.md", "xab.md", "abc.txt"});
    struct Case {
        std::shared_ptr<const std::vector<FileListEntry>> before;
        QString wider;
        QString folder;
        QString text;
    };
    // Only some of these pairs permit reuse. "ab" then "abc" on the same rows narrows the result.
    // The other listing also has three rows, so a check on length would not notice the swap, and
    // /u differs by folder. Going from "abc" to "ab" widens: the earlier result holds just abc.md,
    // yet abd.md must appear.
    const std::vector<Case> cases{{listed, "ab", "/t", "abc"},      {other, "ab", "/t", "abc"},
                                  {other, "", "/t", "abd"},         {listed, "ab", "/u", "abd"},
                                  {listed, "a?c*", "/t", "a?c.md"}, {listed, "abc", "/t", "ab"}};
    for (const Case &c : cases) {
        SCOPED_TRACE((c.wider + " then " + c.text).toStdString());
        const FileListSnapshot previous = FileListSnapshot::make(c.before, FileListFilter{c.wider, {}, {}}, c.folder);
        const FileListFilter filter{c.text, {}, {}};
        const FileListSnapshot fresh = FileListSnapshot::make(listed, filter, "/t");
        // The earlier snapshot is passed by pointer and may influence how the result is found, but
        // not which rows it contains.
        const FileListSnapshot lent = FileListSnapshot::make(listed, filter, "/t", &previous);
        EXPECT_EQ(names(lent.visible()), names(fresh.visible()));
        EXPECT_EQ(names(lent.filtered()), names(fresh.filtered()));
    }
}

TEST(FileListModel, EachKeystrokeShowsWhatAFreshFilterWould)
{
    // The model reuses the last keystroke's result while the filter only
    // narrows it; after every step here it must show what filtering the
    // present rows afresh shows.
    using D = SidebarDisclosureState;
    const std::vector<FileListEntry> first{folderRow("/t/ab", 0, D::expanded()),
                                           fileRow("/t/ab/abc.md", 1),
                                           fileRow("/t/ab/abd.md", 1),
                                           folderRow("/t/ab/inner", 1, D::expanded()),
                                           fileRow("/t/ab/inner/zabcz.md", 2),
                                           folderRow("/t/x", 0, D::expanded()),
                                           fileRow("/t/x/ABC.txt", 1),
                                           fileRow("/t/x/y.md", 1),
                                           fileRow("/t/abc.md"),
                                           fileRow("/t/Éabc.md")};
    // The same folder listed again: one name more under x, one gone.
    std::vector<FileListEntry> second = first;
    // Position 8 is directly after y.md, the last child of x, so the new row belongs to x. With
    // Éabc.md then removed, the second listing has ten rows like the first, and its length does
    // not give the change away.
    second.insert(second.begin() + 8, fileRow("/t/x/abcd.md", 1));
    second.pop_back();
    const SidebarGitStatus abd = statusOf("/t", {{"/t/ab/abd.md", modified()}});
    const SidebarGitStatus both = statusOf("/t", {{"/t/ab/abd.md", modified()}, {"/t/x/y.md", modified()}});

    struct Step {
        const char *what;
        std::optional<QString> text;
        const std::vector<FileListEntry> *rows = nullptr;
        // The outer optional says whether the step touches the status at all; the inner one is the
        // status to set, where an empty value takes the status away.
        std::optional<std::optional<SidebarGitStatus>> status;
        std::optional<QString> selection;
        QStringList shown;
    };
    // Fields left empty keep what earlier steps set, so the order of the steps matters. "ab?" asks
    // for exactly three characters and matches nothing, while the longer "ab?.md" matches abc.md:
    // a longer pattern is not always a narrower one. When y.md becomes changed it still stays
    // hidden under "ab" and shows once the text is cleared. The null character at the end is a
    // text of length one, not an empty filter.
    const std::vector<Step> steps{
        {"a first letter",
         "a",
         {},
         {},
         {},
         {"ab", "abc.md", "abd.md", "inner", "zabcz.md", "x", "ABC.txt", "abc.md", "Éabc.md"}},
        {"narrower",
         "ab",
         {},
         {},
         {},
         {"ab", "abc.md", "abd.md", "inner", "zabcz.md", "x", "ABC.txt", "abc.md", "Éabc.md"}},
        {"folders kept for a matching child",
         "abc",
         {},
         {},
         {},
         {"ab", "abc.md", "inner", "zabcz.md", "x", "ABC.txt", "abc.md", "Éabc.md"}},
        {"nothing left", "abcd", {}, {}, {}, {}},
        {"deleting back brings rows back",
         "abc",
         {},
         {},
         {},
         {"ab", "abc.md", "inner", "zabcz.md", "x", "ABC.txt", "abc.md", "Éabc.md"}},
        {"back to one letter",
         "a",
         {},
         {},
         {},
         {"ab", "abc.md", "abd.md", "inner", "zabcz.md", "x", "ABC.txt", "abc.md", "Éabc.md"}},
        {"the listing changes under the filter",
         {},
         &second,
         {},
         {},
         {"ab", "abc.md", "abd.md", "inner", "zabcz.md", "x", "ABC.txt", "abcd.md", "abc.md"}},
        {"narrower in the new listing finds its new row", "abcd", {}, {}, {}, {"x", "abcd.md"}},
        {"case and blanks fold away", " ABCD ", {}, {}, {}, {"x", "abcd.md"}},
        {"a pattern matches whole names", "ab?", {}, {}, {}, {}},
        {"a longer pattern matches names the shorter did not",
         "ab?.md",
         {},
         {},
         {},
         {"ab", "abc.md", "abd.md", "abc.md"}},
        {"a text inside the pattern",
         "ab",
         {},
         {},
         {},
         {"ab", "abc.md", "abd.md", "inner", "zabcz.md", "x", "ABC.txt", "abcd.md", "abc.md"}},
        {"changed files only narrows", {}, {}, abd, {}, {"ab", "abd.md"}},
        {"a wider status widens", {}, {}, both, {}, {"ab", "abd.md"}},
        {"a wider status and a shorter text", "", {}, {}, {}, {"ab", "abd.md", "x", "y.md"}},
        {"the selected clean row joins", {}, {}, {}, "/t/x/ABC.txt", {"ab", "abd.md", "x", "ABC.txt", "y.md"}},
        {"and a letter keeps it", "c", {}, {}, {}, {"x", "ABC.txt"}},
        {"no status: name only",
         {},
         {},
         std::optional<SidebarGitStatus>(),
         {},
         {"ab", "abc.md", "inner", "zabcz.md", "x", "ABC.txt", "abcd.md", "abc.md"}},
        {"back to the first listing",
         {},
         &first,
         {},
         {},
         {"ab", "abc.md", "inner", "zabcz.md", "x", "ABC.txt", "abc.md", "Éabc.md"}},
        {"a letter outside ASCII", "é", {}, {}, {}, {"Éabc.md"}},
        {"a text no name can hold", QString(QChar(u'\0')), {}, {}, {}, {}},
    };
    SidebarDisplaySettings settings;
    settings.layoutMode = SidebarLayoutMode::tree;
    // Switched on from the start, but without a status it hides nothing, so the early steps filter
    // by name alone until the first status arrives.
    settings.showChangedFilesOnly = true;
    FileListModel model("/t", first, std::nullopt, settings);
    model.listSnapshot();                    // as the list shows it before the first keystroke
    model.transient().setFilterActive(true); // the names are folded ahead of it
    // Gives work queued on the main loop the chance to run before the first step.
    drainMainLoop();
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        // Within a step the listing changes first, then the status, the selection and the text,
        // and the snapshot is taken after the last of them.
        if (step.rows)
            model.setEntries(*step.rows, "/t", false);
        if (step.status)
            model.setGitStatus(*step.status);
        if (step.selection)
            model.setSelection(*step.selection);
        if (step.text)
            model.transient().setFilterText(*step.text);
        const FileListSnapshot shown = model.listSnapshot();
        // The names written by hand guard against a mistake shared by the model and the reference
        // path below, which takes its filter and rows from the model.
        EXPECT_EQ(names(shown.visible()).join(' ').toStdString(), step.shown.join(' ').toStdString());

        const FileListFilter filter = model.listFilter();
        const std::vector<FileListEntry> filtered = filter.apply(model.entries(), "/t");
        const std::vector<FileListEntry> visible =
            SidebarDisclosureResolver::resolving(keepingAncestors(filtered, model.entries()));
        // Compares whole rows, so a wrong disclosure state fails here even when the names agree.
        EXPECT_EQ(shown.visible(), visible);
        EXPECT_EQ(shown.filtered(), filtered);
        for (size_t i = 0; i < visible.size(); ++i) {
            const bool matching = std::any_of(filtered.begin(), filtered.end(),
                                              [&](const FileListEntry &e) { return e.url == visible[i].url; });
            EXPECT_EQ(shown.isMatchingAt(i), matching) << visible[i].url.toStdString();
        }
    }
}

TEST(FileListSnapshot, NavigationQueriesSkipFoldersAndNeverWrap)
{
    // The visible order is A, x.md, B, y.md, C.md, with A and B being folders.
    const FileListSnapshot s = snapshotOf(treeRows(), "");
    const auto name = [](const std::optional<FileListEntry> &e) { return e ? e->name() : QString("-"); };
    EXPECT_EQ(name(s.previous(QString("/t/A"))), "-");
    // A url that is not in the list is treated like no selection at all, and going back then
    // starts from the end.
    EXPECT_EQ(name(s.previous(QString("/t/elsewhere"))), "C.md");
    EXPECT_EQ(name(s.previous(std::nullopt)), "C.md");
    EXPECT_EQ(name(s.previous(QString("/t/A/B"))), "x.md");
    // B lies between the two files and is stepped over.
    EXPECT_EQ(name(s.nextFile(QString("/t/A/x.md"))), "y.md");
    EXPECT_EQ(name(s.nextFile(QString("/t/A"))), "x.md");
    EXPECT_EQ(name(s.nextFile(QString("/t/C.md"))), "-");
    EXPECT_EQ(name(s.nextFile(std::nullopt)), "x.md");
    // The one row before x.md is the folder A, so there is no previous file, and the search does
    // not continue from the bottom.
    EXPECT_EQ(name(s.previousFile(QString("/t/A/x.md"))), "-");
    EXPECT_EQ(name(s.previousFile(QString("/t/C.md"))), "y.md");
    EXPECT_EQ(name(s.previousFile(std::nullopt)), "C.md");
    EXPECT_EQ(name(s.parent("/t/A/B/y.md")), "B");
    // A top-level row has no parent, even though /t contains it on disk.
    EXPECT_EQ(name(s.parent("/t/A")), "-");
    // Positions count from zero and include folders: A is 0, x.md is 1 and B is 2.
    EXPECT_EQ(s.index(QString("/t/A/B")), 2);
    EXPECT_EQ(s.index(QString("/t/missing")), std::nullopt);
}

TEST(GitDiffAvailability, FromBaseFolderAndStatus)
{
    SampleTree tree;
    QDir().mkpath(tree.path("repo/sub"));
    QDir().mkpath(tree.path("repo2"));
    // QFile::link takes the target first, so repolink points to repo and the same file can be
    // reached by two paths.
    QFile::link(tree.path("repo"), tree.path("repolink"));
    const QString root = tree.path("repo");
    // branch.md has just the last field set, which lets the cases check that a change in that
    // field alone is enough to count as changed.
    const SidebarGitStatus status = statusOf(
        root,
        {{root + "/changed.md", modified()},
         {root + "/new.md", untracked()},
         {root + "/sub/branch.md", GitFileStatus{std::nullopt, std::nullopt, false, GitFileStatus::Change::modified}}});
    // Both descriptors name the same folder, so a difference between their results comes from the
    // kind alone.
    const BaseDirectoryDescriptor repository{BaseDirectoryDescriptor::Kind::repository, root};
    const BaseDirectoryDescriptor plain{BaseDirectoryDescriptor::Kind::plainFolder, root};
    struct Case {
        const char *name;
        std::optional<BaseDirectoryDescriptor> base;
        std::optional<SidebarGitStatus> status;
        QString file;
        GitDiffAvailability expected;
    };
    // The base is considered before the status: a plain folder is outside a repository even with a
    // status at hand, and a missing base stays unknown. A repository without a status, or a file
    // outside its root such as repo2/x.md, is also unknown. Untracked files count as unchanged,
    // the same as files without an entry.
    const std::vector<Case> cases{
        {"plain folder with a stale status", plain, status, root + "/changed.md", GitDiffAvailability::notInRepository},
        {"no base yet", std::nullopt, status, root + "/changed.md", GitDiffAvailability::unknown},
        {"no status yet", repository, std::nullopt, root + "/changed.md", GitDiffAvailability::unknown},
        {"sibling with the root's prefix", repository, status, tree.path("repo2/x.md"), GitDiffAvailability::unknown},
        {"changed at the root", repository, status, root + "/changed.md", GitDiffAvailability::changed},
        {"through a link", repository, status, tree.path("repolink/changed.md"), GitDiffAvailability::changed},
        {"branch change only", repository, status, root + "/sub/branch.md", GitDiffAvailability::changed},
        {"untracked only", repository, status, root + "/new.md", GitDiffAvailability::unchanged},
        {"clean", repository, status, root + "/sub/clean.md", GitDiffAvailability::unchanged},
    };
    for (const Case &c : cases)
        EXPECT_EQ(makeGitDiffAvailability(c.base, c.status, c.file), c.expected) << c.name;
}
