#pragma once

#include "TandroKit/Loading/FileReading.h"

#include <QString>

#include <optional>

namespace tandro {

// Which file to open for a path: a file itself; for a folder, its README (or
// index) document, else its first supported file in display order. None when
// the folder has no such file or the path is neither. Blocking.
namespace SupportedFileResolver {
std::optional<QString> resolveFileToOpen(const QString &path, const FileReading &fileReader);
} // namespace SupportedFileResolver

} // namespace tandro
