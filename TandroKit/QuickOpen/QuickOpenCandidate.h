#pragma once

#include <QString>

namespace tandro {

// One row quick open can show.
struct QuickOpenCandidate {
    enum class Source { recentDocument, bookmark, other };

    QString url;      // the file's absolute path
    QString pathText; // shown under the name and matched: relative to the scanned root, else with "~"
    Source source = Source::other;
    QString resolvedPath; // symlinks resolved

    bool operator==(const QuickOpenCandidate &) const = default;
};

} // namespace tandro
