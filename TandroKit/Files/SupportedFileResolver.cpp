#include "TandroKit/Files/SupportedFileResolver.h"

#include "TandroKit/Files/DirectoryEnumeration.h"
#include "TandroKit/Loading/FileType.h"

#include <QFileInfo>

namespace tandro::SupportedFileResolver {

std::optional<QString> resolveFileToOpen(const QString &path, const FileReading &fileReader)
{
    if (!fileReader.directoryExists(path))
        return fileReader.fileExists(path) ? std::optional<QString>(path) : std::nullopt;

    const auto contents = DirectoryEnumeration::sortedContents(path, /*showHiddenFiles=*/false, fileReader);
    if (!contents)
        return std::nullopt;
    // What a repository shows first: its README, then an index document.
    static const char *const preferred[] = {"readme.md",  "readme.markdown", "readme",    "readme.txt",
                                            "readme.rst", "index.md",        "index.html"};
    for (const char *wanted : preferred) {
        for (const QString &file : contents->files) {
            if (QFileInfo(file).fileName().compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0)
                return file;
        }
    }
    // A file of a kind we know before one that would open as plain text.
    for (const QString &file : contents->files) {
        if (FileType(file).isKnown() && fileReader.regularFileExists(file))
            return file;
    }
    for (const QString &file : contents->files) {
        if (FileType::isSupported(file) && fileReader.regularFileExists(file))
            return file;
    }
    return std::nullopt;
}

} // namespace tandro::SupportedFileResolver
