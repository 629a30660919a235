#pragma once

#include "TandroKit/Requests/CLIOpenOptions.h"

#include <QString>
#include <QStringList>

namespace tandro {

// One request from the command-line tool to the running application: open
// paths with display options, or bookmark paths.
struct CLIRequest {
    enum class Kind { open, bookmark };

    Kind kind = Kind::open;
    QStringList paths;
    CLIOpenOptions options; // only for open; always the defaults for bookmark

    static CLIRequest open(QStringList paths, CLIOpenOptions options)
    {
        return {Kind::open, std::move(paths), options};
    }
    static CLIRequest bookmark(QStringList paths) { return {Kind::bookmark, std::move(paths), {}}; }

    bool operator==(const CLIRequest &) const = default;
};

} // namespace tandro
