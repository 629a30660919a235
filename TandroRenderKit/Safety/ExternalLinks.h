#pragma once

#include <QUrl>

namespace tandro {

// Links a document hands to the desktop: only what isOpenableWebAddress
// allows (web and mail addresses); any other scheme is ignored.
namespace ExternalLinks {
bool isOpenable(const QUrl &url);
// Opens the URL when it is openable; returns whether it was handed on.
bool open(const QUrl &url);
} // namespace ExternalLinks

} // namespace tandro
