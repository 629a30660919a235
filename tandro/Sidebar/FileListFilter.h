#pragma once

#include "tandro/Sidebar/FileListEntry.h"
#include "tandro/Sidebar/SidebarGitStatus.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace tandro {

// The name pattern and, under "changed files only", the git status that
// narrow a sidebar's rows at one moment.
struct FileListFilter {
    QString filterText;
    std::optional<SidebarGitStatus> gitStatus;
    // The selected row, which the changed-files filter always keeps.
    std::optional<QString> presentedPathKey;

    // The status that filters this folder's rows: none outside its repository.
    const SidebarGitStatus *gitChangeFilter(const QString &folder) const;
    // The rows that pass both filters, in order, unchanged.
    std::vector<FileListEntry> apply(const std::vector<FileListEntry> &rows, const QString &folder) const;
    // Whether every row `to` passes in a folder also passes `from` there:
    // the same status and selection, and a name pattern holding the other.
    static bool narrows(const FileListFilter &from, const FileListFilter &to);

    class Matcher;

    // Every row's name case-folded once, end to end in one buffer, each
    // followed by a NUL (which no name holds): a keystroke then searches one
    // run of memory rather than fold each row's own string again.
    class FoldedNames {
    public:
        static std::shared_ptr<const FoldedNames> of(const std::vector<FileListEntry> &rows);
        size_t size() const { return m_starts.empty() ? 0 : m_starts.size() - 1; }

    private:
        friend class Matcher;
        std::u16string m_text;
        std::vector<quint32> m_starts; // one per row and one past the last
    };

    // The filter prepared for one folder's rows: the pattern folded once, the
    // status looked up once, each row tested without allocating.
    class Matcher {
    public:
        Matcher(const FileListFilter &filter, const QString &folder);
        bool passesEverything() const { return m_text.isEmpty() && !m_status; }
        bool passes(const FileListEntry &row) const;
        // Marks in `passed` the rows that pass, testing only `candidates`
        // when given, and returns how many. Reads the names from `names`,
        // folding the rows' into it first when it holds none for them.
        size_t markPassing(const std::vector<FileListEntry> &rows, const std::vector<bool> *candidates,
                           std::shared_ptr<const FoldedNames> &names, std::vector<bool> &passed) const;

    private:
        bool nameMatches(QStringView name) const;
        // Whether the search can run over folded names: a plain, non-empty
        // text.
        bool searchesFoldedNames() const;
        bool statusPasses(const FileListEntry &row) const { return !m_status || changed(row); }
        bool changed(const FileListEntry &row) const;
        bool hasDecidingAncestor(QStringView path) const;

        struct ViewHash {
            size_t operator()(QStringView view) const noexcept { return qHash(view); }
        };

        QString m_text; // trimmed and case-folded, as the wildcard matcher folds it
        bool m_isGlob = false;
        const SidebarGitStatus *m_status = nullptr;
        // The status's untracked paths and nested repositories: a row below
        // one is changed. Gathered once, so most rows cost no walk upwards.
        std::unordered_set<QStringView, ViewHash> m_deciders;
        const std::optional<QString> &m_presentedPathKey;
    };

    friend bool operator==(const FileListFilter &, const FileListFilter &) = default;
};

} // namespace tandro
