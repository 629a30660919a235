// What the bundled libraries call but this engine (Chromium 102) lacks.
// Mermaid checks `click` targets with URL.canParse; without it a diagram
// with a click line is not drawn at all (its clicks stay inert anyway under
// the strict security level).
if (typeof URL.canParse !== 'function') {
  Object.defineProperty(URL, 'canParse', {
    value: function canParse(url, base) {
      try {
        // eslint-disable-next-line no-new
        new URL(url, base);
        return true;
      } catch {
        return false;
      }
    },
    writable: true,
    configurable: true,
  });
}
