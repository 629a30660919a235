#pragma once

#include "TandroKit/Loading/FileReading.h"

#include <QString>

#include <atomic>
#include <memory>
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

// What one transform may spend. A stylesheet that recurses without end,
// doubles its work per level or builds a huge result is stopped, so a
// hostile file cannot hold a loading thread or exhaust memory.
struct Limits {
    qint64 milliseconds = 3000;
    qint64 memoryBytes = 256 * 1024 * 1024;
    // Set by the requester once nobody wants the result any more (the file
    // was saved again, the window shows another file or closed): the
    // transform stops at its next step and frees its thread.
    std::shared_ptr<const std::atomic<bool>> cancelled;
};

// Why a transform that started was stopped.
enum class Stop { tooSlow, tooLarge, failed, cancelled };

struct Outcome {
    std::optional<QString> output;
    // Set when both texts parsed but the transform did not finish.
    std::optional<Stop> stopped;
};

Outcome transformWithin(const QString &xml, const QString &xsl, const Limits &limits = {});

// The output, or nothing for whatever reason.
std::optional<QString> transform(const QString &xml, const QString &xsl);

} // namespace XSLTransformer

} // namespace tandro
