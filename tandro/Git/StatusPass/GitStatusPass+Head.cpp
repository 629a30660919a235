// HEAD against the index, folder by folder, on a thread of its own while the
// working tree is checked.
#include "tandro/Git/StatusPass/GitStatusPassSteps.h"

#include <algorithm>

namespace tandro::StatusPass {

void HeadComparison::removeAll(const git_tree *tree, std::string &prefix)
{
    const size_t base = prefix.size();
    for (size_t t = 0; t < git_tree_entrycount(tree); ++t) {
        const git_tree_entry *entry = git_tree_entry_byindex(tree, t);
        prefix.resize(base);
        prefix.append(git_tree_entry_name(entry));
        const quint32 mode = quint32(git_tree_entry_filemode(entry));
        if ((mode & kTypeMask) != 0040000) {
            removed.push_back({prefix, mode, *git_tree_entry_id(entry)});
            continue;
        }
        git_tree *raw = nullptr;
        if (git_tree_lookup(&raw, m_repository, git_tree_entry_id(entry)) != 0 || !raw)
            continue;
        const GitTreeHandle subtree(raw);
        prefix.push_back('/');
        removeAll(subtree.get(), prefix);
    }
    prefix.resize(base);
}

// The tree `treeId` at `prefix` ("" or "folder/") against the index
// entries in [begin, end), which all start with `prefix`.
void HeadComparison::compare(const git_oid &treeId, std::string &prefix, size_t begin, size_t end)
{
    // The index remembers the tree its entries of a folder make: when
    // that is HEAD's, the whole folder is unchanged without reading it.
    if (m_indexFile) {
        if (const git_oid *cached = m_indexFile->cachedTree(prefix); cached && git_oid_equal(cached, &treeId)) {
            for (size_t i = begin; i < end; ++i) {
                if (counts(*m_entries[i]))
                    head[i] = {true, m_entries[i]->mode, m_entries[i]->id};
            }
            return;
        }
    }
    git_tree *raw = nullptr;
    if (git_tree_lookup(&raw, m_repository, &treeId) != 0 || !raw)
        return;
    const GitTreeHandle tree(raw);
    const size_t base = prefix.size();
    size_t i = begin;
    for (size_t t = 0; t < git_tree_entrycount(tree.get()); ++t) {
        const git_tree_entry *entry = git_tree_entry_byindex(tree.get(), t);
        prefix.resize(base);
        prefix.append(git_tree_entry_name(entry));
        const quint32 mode = quint32(git_tree_entry_filemode(entry));
        if ((mode & kTypeMask) == 0040000) {
            prefix.push_back('/');
            const std::string_view childPrefix(prefix);
            size_t first = i;
            while (first < end && m_paths[first] < childPrefix)
                ++first;
            added(i, first);
            const auto last =
                std::partition_point(m_paths.begin() + qsizetype(first), m_paths.begin() + qsizetype(end),
                                     [&](std::string_view other) { return other.starts_with(childPrefix); });
            const size_t stop = size_t(last - m_paths.begin());
            if (first == stop) {
                git_tree *rawSubtree = nullptr;
                if (git_tree_lookup(&rawSubtree, m_repository, git_tree_entry_id(entry)) == 0 && rawSubtree) {
                    const GitTreeHandle subtree(rawSubtree);
                    removeAll(subtree.get(), prefix);
                }
            } else {
                compare(*git_tree_entry_id(entry), prefix, first, stop);
            }
            i = stop;
            continue;
        }
        const std::string_view path(prefix);
        while (i < end && m_paths[i] < path) {
            added(i, i + 1);
            ++i;
        }
        if (i == end || m_paths[i] != path) {
            removed.push_back({prefix, mode, *git_tree_entry_id(entry)});
            continue;
        }
        // Every stage of the path meets the same HEAD entry.
        for (; i < end && m_paths[i] == path; ++i) {
            const git_index_entry &stage = *m_entries[i];
            if (!counts(stage))
                continue;
            head[i] = {true, mode, *git_tree_entry_id(entry)};
            if (!sameType(stage.mode, mode))
                staged[i] = 'T';
            else if (stage.mode != mode || !git_oid_equal(&stage.id, git_tree_entry_id(entry)))
                staged[i] = 'M';
        }
    }
    added(i, end);
    prefix.resize(base);
}

// HEAD against the index, on a thread of its own while the working tree is
// checked (with its own handle: handles are not shared by threads).
void startHeadComparison(PassState &pass)
{
    // No object of a SHA-256 repository can be read: HEAD holds what the
    // index holds, as far as this read tells.
    if (pass.objectFormat == GitLibrary::ObjectFormat::sha256) {
        pass.headComparison.emplace(pass.repository, pass.entries, pass.paths, nullptr);
        return;
    }
    git_object *head = nullptr;
    if (git_revparse_single(&head, pass.repository, "HEAD^{tree}") == 0 && head)
        pass.headTree.reset(reinterpret_cast<git_tree *>(head));
    git_repository *own = nullptr;
    if (git_repository_open_ext(&own, pass.workdir, GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr) == 0 && own)
        pass.headRepository.reset(own);
    pass.headComparison.emplace(pass.headRepository ? pass.headRepository.get() : pass.repository, pass.entries,
                                pass.paths, pass.indexFile ? &*pass.indexFile : nullptr);
    if (!pass.headTree) {
        pass.headComparison->runWithoutHead();
        return;
    }
    const git_oid treeId = *git_tree_id(pass.headTree.get());
    if (pass.headRepository)
        pass.headReader.emplace([&comparison = *pass.headComparison, treeId] {
            const GitReadBound bound;
            comparison.run(treeId);
        });
    else
        pass.headComparison->run(treeId);
}

void finishHeadComparison(PassState &pass)
{
    if (pass.headReader)
        pass.headReader->finish();
}

} // namespace tandro::StatusPass
