#pragma once

#include <QString>

namespace tandro::TandroKitResources {

// The core library's resource folder: "resources" beside libTandroKit
// (build/bundle/resources, <prefix>/lib/tandro/resources), wherever the
// program that loaded the library lives.
QString directory();
// A resource file by name and extension ("viewer", "html"), looked up in the
// resource folder and its subfolders "viewer" and "docs"; empty when missing.
QString path(const QString &name, const QString &extension);
// The viewer page and the folder of everything it loads (scripts, styles, the
// pdf.js worker); serve the folder as one origin.
QString viewerDirectory();
QString viewerPagePath();

} // namespace tandro::TandroKitResources
