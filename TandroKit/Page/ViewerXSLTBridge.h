#pragma once

#include "TandroKit/Loading/XSLStylesheetResolver.h"
#include "TandroKit/Page/RenderType.h"

#include <QString>

#include <optional>

namespace tandro::ViewerXSLTBridge {

// The page's render type for the result of a stylesheet.
inline const QString renderType = wireName(RenderType::xslt);

// Applies `xsl` to `xml` and returns what the page renders: the transformed
// document as HTML text, shown sanitized like restricted HTML. Nothing when
// either text does not parse, the transform fails or it was cancelled; a
// transform stopped by its limits shows why, then the XML. Stylesheets may
// read no file and reach no network; documents load no external entities.
std::optional<QString> payload(const QString &xml, const QString &xsl, const XSLTransformer::Limits &limits = {});

} // namespace tandro::ViewerXSLTBridge
