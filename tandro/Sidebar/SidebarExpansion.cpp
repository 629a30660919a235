/*
 * Tracks which folders are expanded and the state of their children, and flattens the result into
 * rows. beginExpanding() marks a folder as loading and hands out a token; the caller loads the
 * children and passes them with that token to apply(), which drops them if the folder was
 * collapsed or invalidated meanwhile. material() then sorts the expanded folders by state, and
 * SidebarRowBuilder::rows() walks the top-level entries and loaded children with it. The key,
 * child, url and generation tables must change together for this to hold.
 */
#include "tandro/Sidebar/SidebarExpansion.h"

namespace tandro {

SidebarExpansion::ExpansionToken SidebarExpansion::makeToken(const QString &key, const QString &url)
{
    // Counts up per key from 1, so a new token makes the key's earlier ones stale.
    const qint64 generation = m_generations.value(key, 0) + 1;
    m_generations.insert(key, generation);
    return ExpansionToken{key, url, generation, m_epoch};
}

std::optional<SidebarExpansion::ExpansionToken> SidebarExpansion::beginExpanding(const QString &key, const QString &url)
{
    // An expanded folder is loaded again from here only after a failure; one still loading or
    // already loaded keeps its state and token.
    if (m_expandedKeys.contains(key)) {
        const auto state = m_children.constFind(key);
        if (state == m_children.constEnd() || state->state != Children::State::failed)
            return std::nullopt;
    }
    m_expandedKeys.insert(key);
    m_children.insert(key, Children{Children::State::loading, {}});
    m_urls.insert(key, url);
    return makeToken(key, url);
}

bool SidebarExpansion::apply(const std::optional<std::vector<FileListEntry>> &entries, const ExpansionToken &token)
{
    const auto generation = m_generations.constFind(token.key);
    // The generation catches a collapse or newer load of this key. The epoch is needed as well
    // because invalidateAll() clears the generations: a folder expanded afterwards gets generation
    // 1 again, which an old token could also carry.
    if (generation == m_generations.constEnd() || *generation != token.generation || token.epoch != m_epoch)
        return false;
    // No entries means the listing failed, while an empty list is a successful load of an empty
    // folder.
    m_children.insert(token.key, entries ? Children{Children::State::loaded,
                                                    std::make_shared<const std::vector<FileListEntry>>(*entries)}
                                         : Children{Children::State::failed, nullptr});
    return true;
}

void SidebarExpansion::collapse(const QString &key)
{
    // The slash keeps siblings apart: collapsing "/a/b" takes "/a/b/c" along but leaves "/a/bc"
    // expanded.
    const QString below = key + QLatin1Char('/');
    // Iterates over a copy because the loop removes keys from the set itself.
    const QSet<QString> expanded = m_expandedKeys;
    for (const QString &candidate : expanded) {
        if (candidate != key && !candidate.startsWith(below))
            continue;
        // Raised, not removed: if a load with generation 1 is running, it is now 2 and the next
        // expansion gets 3. Removing it would hand out 1 again and let the late result in.
        m_generations.insert(candidate, m_generations.value(candidate, 0) + 1);
        m_expandedKeys.remove(candidate);
        m_children.remove(candidate);
        m_urls.remove(candidate);
    }
}

std::vector<SidebarExpansion::ExpansionToken> SidebarExpansion::invalidateChildren()
{
    if (m_expandedKeys.isEmpty())
        return {};
    ++m_epoch;
    std::vector<ExpansionToken> tokens;
    // The children stay in place until apply() replaces them, so rows built meanwhile still show
    // the old ones.
    for (const QString &key : std::as_const(m_expandedKeys)) {
        const auto url = m_urls.constFind(key);
        if (url != m_urls.constEnd())
            tokens.push_back(makeToken(key, *url));
    }
    return tokens;
}

void SidebarExpansion::invalidateAll()
{
    // The epoch is the one counter that survives the reset, which is what keeps earlier tokens
    // stale.
    ++m_epoch;
    m_expandedKeys.clear();
    m_children.clear();
    m_generations.clear();
    m_urls.clear();
    snapshotRoot.reset();
}

QHash<QString, QString> SidebarExpansion::expandedFolderURLs() const
{
    QHash<QString, QString> out;
    for (auto it = m_urls.constBegin(); it != m_urls.constEnd(); ++it) {
        if (m_expandedKeys.contains(it.key()))
            out.insert(it.key(), it.value());
    }
    return out;
}

SidebarExpansion::Material SidebarExpansion::material() const
{
    Material material;
    for (const QString &key : m_expandedKeys) {
        const auto state = m_children.constFind(key);
        if (state == m_children.constEnd() || state->state == Children::State::loading) {
            material.loadingKeys.insert(key);
        } else if (state->state == Children::State::failed) {
            material.failedKeys.insert(key);
        } else {
            material.loadedKeys.insert(key);
            // Shares the list instead of copying it; apply() stores a new list rather than
            // altering this one, so a material taken earlier stays as it was.
            material.children.insert(key, state->entries);
        }
    }
    return material;
}

namespace SidebarRowBuilder {

namespace {

struct Flattening {
    const SidebarExpansion::Material &material;
    bool showsDisclosure;
    // Spans the whole build, not just the current path, so a folder reached by two branches opens
    // only where it is met first.
    QSet<QString> visited;
    std::vector<FileListEntry> rows;

    void append(const std::vector<FileListEntry> &entries, int depth)
    {
        constexpr size_t ahead = 8;
        for (size_t i = 0; i < entries.size(); ++i) {
            // Copying a row counts a reference on its strings, each in an
            // allocation of its own (the count sits just before the text):
            // fetched a few rows ahead, a large tree does not wait for memory
            // row by row.
            if (i + ahead < entries.size()) {
                __builtin_prefetch(entries[i + ahead].url.constData(), 1);
                __builtin_prefetch(entries[i + ahead].pathKey.constData(), 1);
            }
            const FileListEntry &entry = entries[i];
            bool isNew = false;
            if (entry.isFolder()) {
                // QSet::insert does not tell whether the key was new, but the size does.
                const qsizetype before = visited.size();
                visited.insert(entry.pathKey);
                isNew = visited.size() != before;
            }
            FileListEntry row = entry;
            row.depth = depth;
            row.disclosure.reset();
            if (entry.isFolder() && showsDisclosure && isNew)
                row.disclosure = disclosure(entry.pathKey);
            rows.push_back(std::move(row));
            if (isNew && material.loadedKeys.contains(entry.pathKey)) {
                const auto children = material.children.constFind(entry.pathKey);
                if (children != material.children.constEnd() && *children)
                    append(**children, depth + 1);
            }
        }
    }

    SidebarDisclosureState disclosure(const QString &key) const
    {
        if (material.failedKeys.contains(key))
            return SidebarDisclosureState::expandedFailed();
        // Collapsed means in none of the three sets, so this has to come after the failed check.
        if (!material.loadedKeys.contains(key) && !material.loadingKeys.contains(key))
            return SidebarDisclosureState::collapsed();
        const auto children = material.children.constFind(key);
        if (children == material.children.constEnd())
            return SidebarDisclosureState::loadingChildren();
        return !*children || (*children)->empty() ? SidebarDisclosureState::expandedEmpty(false)
                                                  : SidebarDisclosureState::expanded();
    }
};

} // namespace

std::vector<FileListEntry> rows(const std::vector<FileListEntry> &entries, const SidebarExpansion::Material &material,
                                bool showsDisclosure)
{
    Flattening flattening{material, showsDisclosure, {}, {}};
    // An upper bound on the rows, as a folder's children are appended at most once: 3 entries with
    // loaded lists of 2 and 4 reserve 9.
    size_t total = entries.size();
    for (const SidebarExpansion::Children::Entries &children : material.children)
        total += children ? children->size() : 0;
    flattening.rows.reserve(total);
    flattening.append(entries, 0);
    // A returned member is not moved implicitly, so without std::move the whole list would be
    // copied.
    return std::move(flattening.rows);
}

} // namespace SidebarRowBuilder

} // namespace tandro
