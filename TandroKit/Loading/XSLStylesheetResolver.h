#pragma once

#include "TandroKit/Loading/FileReading.h"

#include <QString>

#include <optional>

namespace tandro {

// Finds the XSLT stylesheet an XML document names in its prolog
// (<?xml-stylesheet type="text/xsl" href="..."?>). Only a local file inside
// the document's folder tree (symlinks resolved) is used; remote, absolute
// outside the tree, missing or oversized stylesheets give none. Reads files:
// never call it on the main thread.
namespace XSLStylesheetResolver {
std::optional<QString> resolve(const QString &xml, const QString &fileURL, const FileReading &fileReader);
// The href of the first XSLT stylesheet instruction in the prolog, as written.
std::optional<QString> stylesheetReference(const QString &xml);
} // namespace XSLStylesheetResolver

// Applies an XSLT stylesheet to an XML document with libxslt. The stylesheet
// may not read files, reach the network or write anything, and neither
// document may load external entities or DTDs. None when either fails to
// parse or the transform fails (the caller then shows the XML as code).
// Blocking; call it off the main thread.
namespace XSLTransformer {
std::optional<QString> transform(const QString &xml, const QString &xsl);
} // namespace XSLTransformer

} // namespace tandro
