#pragma once

#include "TandroKit/Loading/FileType.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tandro {

// What the viewer page is given for a loaded document. Windows, tabs and
// previews all build it here, so a document reaches the page the same way
// wherever it is shown.
namespace PageContent {

// Images and PDFs reach the page as data URLs; an image's type is sniffed
// from its bytes (as the load pipeline checked them), not taken from its name.
QString dataURL(const FileType &fileType, const QByteArray &data);

// The text to render: the loaded bytes as a data URL when there are any,
// else the loaded text.
QString text(const QString &loadedText, const std::optional<QByteArray> &data, const FileType &fileType);

} // namespace PageContent

} // namespace tandro
