#pragma once

#include <QUrl>

namespace tandro {

// Links a document hands to the desktop. Only web and mail addresses open in
// the desktop's handler: any other scheme could start whatever program is
// registered for it, so it is ignored.
namespace ExternalLinks {
bool isOpenable(const QUrl &url);
// Opens the URL when it is openable; returns whether it was handed on.
bool open(const QUrl &url);
} // namespace ExternalLinks

} // namespace tandro
