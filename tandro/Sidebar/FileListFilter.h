#pragma once

#include "tandro/Sidebar/FileListEntry.h"
#include "tandro/Sidebar/SidebarGitStatus.h"

#include <optional>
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

    // The filter prepared for one folder's rows: the pattern folded once, the
    // status looked up once, each row tested without allocating.
    class Matcher {
    public:
        Matcher(const FileListFilter &filter, const QString &folder);
        bool passesEverything() const { return m_text.isEmpty() && !m_status; }
        bool passes(const FileListEntry &row) const;

    private:
        bool nameMatches(QStringView name) const;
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
