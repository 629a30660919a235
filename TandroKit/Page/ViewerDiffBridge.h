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
// The patch, the page keeping it under `keepKey` until another patch comes
// with a key (also while no diff is shown), so that showing the same patch
// again need not send it (keptTextScript).
QString textScript(const QString &diffText, qint64 keepKey);
// Shows the patch the page keeps under `key` again: a switch back to the diff
// sends no megabytes the page holds already. A page that keeps no patch
// under `key` (it was loaded anew, say) throws an error that holds
// keptPatchMissing, and the patch must be sent with its text.
QString keptTextScript(qint64 key);
inline constexpr char keptPatchMissing[] = "no kept patch";
QString layoutScript(Layout layout);

} // namespace tandro::ViewerDiffBridge
