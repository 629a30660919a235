#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace tandro {

// What one path of a check or bookmark command yields: the text reported for
// it (lines joined by line feeds, no final line feed) and 0 or 1.
struct CLICommandResult {
    QString message;
    int exitCode = 0;

    bool operator==(const CLICommandResult &) const = default;
};

namespace CLICommandResultPrinter {
using Writer = std::function<void(const QByteArray &)>;
// A success goes to `out`, anything else to `err`, each with one line feed.
void print(const CLICommandResult &result, const Writer &out, const Writer &err);
// Standard output (buffered) and standard error (written at once).
void print(const CLICommandResult &result);
} // namespace CLICommandResultPrinter

} // namespace tandro
