#pragma once

#include "tandro/Git/GitLibrary.h"

#include <QByteArray>

#include <functional>
#include <optional>
#include <vector>

namespace tandro {

// Pairs paths that went away with paths that came, as git's rename and
// copy detection does for `git status`: identical contents first (a source
// not used yet and with the same file name preferred, else the first in
// path order), then, unless there are more candidates than the rename
// limit allows, contents similar by git's measure (chunks of text up to a
// line or 64 bytes, counted by hash; at least 50 % of the larger file in
// common; the four best sources kept per destination, the best pairs taken
// first).
class GitRenameDetector {
public:
    enum class Mode { off, renames, copies };

    struct Settings {
        Mode mode = Mode::renames;
        int limit = 1000; // sources x destinations beyond limit^2: identical contents only; 0: no limit
    };
    // status.renames / status.renameLimit, else diff.renames / diff.renameLimit.
    static Settings readSettings(git_config *config);

    struct File {
        QByteArray path;
        quint32 mode = 0;
        std::optional<git_oid> id; // none when it could not be read
    };
    struct Pair {
        size_t source;
        size_t destination;
        int score;   // percent, as git prints it
        bool copied; // the source stays (a copy, not a rename)
    };
    // Sources and destinations each in path order; `kept[i]`: source i
    // stays (a modified file, a copy candidate only). `content` gives the
    // bytes of a source (`isSource`) or destination, once each.
    using ContentLoader = std::function<std::optional<QByteArray>(bool isSource, size_t index)>;
    static std::vector<Pair> detect(const Settings &settings, const std::vector<File> &sources,
                                    const std::vector<bool> &kept, const std::vector<File> &destinations,
                                    const ContentLoader &content);
};

} // namespace tandro
