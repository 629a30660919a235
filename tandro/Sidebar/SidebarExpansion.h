#pragma once

#include "tandro/Sidebar/FileListEntry.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tandro {

// The folders expanded in a sidebar's tree, with each one's children and a
// token per children load so that late results are recognised. Main thread.
class SidebarExpansion {
public:
    struct Children {
        enum class State { loaded, loading, failed };
        using Entries = std::shared_ptr<const std::vector<FileListEntry>>;
        State state = State::loading;
        Entries entries; // for loaded; shared with every row build
        friend bool operator==(const Children &a, const Children &b)
        {
            if (a.state != b.state)
                return false;
            if (!a.entries || !b.entries)
                return !a.entries == !b.entries;
            return *a.entries == *b.entries;
        }
    };

    struct ExpansionToken {
        QString key;
        QString url;
        qint64 generation = 0;
        qint64 epoch = 0;
        friend bool operator==(const ExpansionToken &, const ExpansionToken &) = default;
    };

    struct Material {
        QSet<QString> loadedKeys;
        QHash<QString, Children::Entries> children;
        QSet<QString> loadingKeys;
        QSet<QString> failedKeys;
    };

    // None when the folder is expanded already (and not failed).
    std::optional<ExpansionToken> beginExpanding(const QString &key, const QString &url);
    // Stores a load's result (none: the listing failed) if its token is current.
    bool apply(const std::optional<std::vector<FileListEntry>> &entries, const ExpansionToken &token);
    // Collapses the folder and every expanded folder below it.
    void collapse(const QString &key);
    // Makes every running load stale; a fresh token per expanded folder.
    std::vector<ExpansionToken> invalidateChildren();
    void invalidateAll();

    QHash<QString, QString> expandedFolderURLs() const;
    Material material() const;

    const QSet<QString> &expandedKeys() const { return m_expandedKeys; }
    const QHash<QString, Children> &children() const { return m_children; }
    std::optional<QString> snapshotRoot;

private:
    ExpansionToken makeToken(const QString &key, const QString &url);

    QSet<QString> m_expandedKeys;
    QHash<QString, Children> m_children;
    QHash<QString, QString> m_urls;
    QHash<QString, qint64> m_generations;
    qint64 m_epoch = 0;
};

// Flattens a listing and the loaded children into the rows a sidebar shows,
// depth first. A folder met twice in one build (a link back to an ancestor)
// is shown without disclosure and not descended into, which ends any cycle.
namespace SidebarRowBuilder {
std::vector<FileListEntry> rows(const std::vector<FileListEntry> &entries, const SidebarExpansion::Material &material,
                                bool showsDisclosure);
} // namespace SidebarRowBuilder

} // namespace tandro
