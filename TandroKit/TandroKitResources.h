#pragma once

#include <QString>
#include <QUrl>

namespace tandro::TandroKitResources {

// The core library's resources (Qt resources compiled into TandroKit).
QString root(); // ":/tandro"
// A resource by name and extension ("viewer", "html"); empty when missing.
QString path(const QString &name, const QString &extension);
// The viewer page and the folder of everything it loads (bundle, styles,
// fonts, the pdf.js worker); serve the folder as one origin.
QString viewerDirectory(); // ":/tandro/viewer"
QString viewerPagePath();  // ":/tandro/viewer/viewer.html"
QUrl viewerPageUrl();      // qrc:/tandro/viewer/viewer.html

} // namespace tandro::TandroKitResources
