#pragma once

#include "TandroKit/GitIndexing/GitFileIndexing.h"

namespace tandro {

// An index that knows no repository, for callers that want no git lookups
// (quick open over the home folder).
class DisabledGitFileIndex final : public GitFileIndexing {
public:
    std::shared_ptr<const SuffixPathIndex> trackedFileIndex(const QString &) override { return nullptr; }
    std::optional<QString> repositoryRoot(const QString &) override { return std::nullopt; }
    GitRootLookup repositoryRootLookup(const QString &) override { return GitRootLookup::noRepository(); }
    void warm(const QString &) override {}
};

} // namespace tandro
