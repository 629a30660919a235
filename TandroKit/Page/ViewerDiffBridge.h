#pragma once

#include <QString>

#include <optional>

namespace tandro::ViewerDiffBridge {

enum class Layout {
    inlineLayout, // "inline"; the first value
    sideBySide,   // "side-by-side"
};
QString storedValue(Layout layout);
// Exactly "side-by-side" is side by side; anything else inline.
Layout layoutFromStoredValue(const QString &text);

// The unified patch text shown over the document; nothing clears the diff.
// `pending` (with no text): a diff is wanted but not loaded yet, and the page
// says so instead of showing the document as if it had no changes. `notice`
// (with no text): why the diff asked for is not shown, said over the document.
QString textScript(const std::optional<QString> &diffText, bool pending = false,
                   const std::optional<QString> &notice = std::nullopt);
QString layoutScript(Layout layout);

} // namespace tandro::ViewerDiffBridge
