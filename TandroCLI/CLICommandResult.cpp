#include "TandroCLI/CLICommandResult.h"

#include "TandroKit/Foundation/FileNameCoding.h"

#include <cstdio>
#include <unistd.h>

namespace tandro {

void CLICommandResultPrinter::print(const CLICommandResult &result, const Writer &out, const Writer &err)
{
    // A path that is not UTF-8 is printed with its own bytes, as typed.
    const QByteArray text = encodeFileName(result.message) + '\n';
    if (result.exitCode == 0)
        out(text);
    else
        err(text);
}

void CLICommandResultPrinter::print(const CLICommandResult &result)
{
    print(
        result,
        [](const QByteArray &text) { std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout); },
        [](const QByteArray &text) {
            // Successes before it are already on the terminal, in order.
            std::fflush(stdout);
            qsizetype written = 0;
            while (written < text.size()) {
                const ssize_t n =
                    ::write(STDERR_FILENO, text.constData() + written, static_cast<size_t>(text.size() - written));
                if (n <= 0)
                    break;
                written += n;
            }
        });
}

} // namespace tandro
