#pragma once

namespace tandro {

// The switches the renderer offers a web view.
struct RendererFeatures {
    bool directHTML = true;       // HTML files shown rendered are loaded by the web view itself
    bool siblingFileReads = true; // Markdown may embed local images below the document's folder
    bool interactivePage = true;  // links, context menus, more lines and link resolution reach the host

    // Document windows.
    static constexpr RendererFeatures allEnabled() { return {true, true, true}; }
    // File previews and the licences panel: HTML stays in the page's restricted
    // mode and the page sends nothing but its display reports; local images of
    // a previewed Markdown file still show.
    static constexpr RendererFeatures quickLookRestricted() { return {false, true, false}; }

    friend constexpr bool operator==(const RendererFeatures &, const RendererFeatures &) = default;
};

} // namespace tandro
