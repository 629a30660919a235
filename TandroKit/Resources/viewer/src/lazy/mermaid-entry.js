// Mermaid for the page, as the global tandroMermaid. Strict security level:
// no click handlers, no HTML in labels beyond what Mermaid sanitizes itself.
// First, so Mermaid finds what it calls.
import './engine-polyfills.js';
import mermaid from 'mermaid';

let configuredDark = null;

function configure(dark) {
  if (configuredDark === dark) return;
  configuredDark = dark;
  mermaid.initialize({
    startOnLoad: false,
    securityLevel: 'strict',
    theme: dark ? 'dark' : 'default',
    fontFamily: '-apple-system, "Segoe UI", "Noto Sans", Helvetica, Arial, sans-serif',
    htmlLabels: false,
    flowchart: { htmlLabels: false },
    // Labels stay SVG text whatever a diagram's own settings ask: the page's
    // sanitizer keeps no HTML in a drawing, so HTML labels came out empty.
    secure: [...mermaid.mermaidAPI.defaultConfig.secure, 'htmlLabels'],
  });
}

window.tandroMermaid = {
  async render(id, source, dark) {
    configure(dark);
    const { svg } = await mermaid.render(id, source);
    return svg;
  },
};
