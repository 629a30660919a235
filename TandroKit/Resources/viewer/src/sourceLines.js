// Lines of the document on the page: which element shows a line, which line
// an element shows, and bringing a line into view. Everything that maps
// between lines and elements reads them here.
//
// A source view's rows (`.tandro-line`, render/highlight.js) carry their
// line in `data-line`. A rendered block carries the line it starts on in
// `data-source-line` ("12"), or the lines it covers ("12-15"): Markdown's
// top-level blocks (render/markdownRules/lineAttributes.js), CSV rows
// (render/csv.js) and a diagram file's box (render/mermaid.js). Blocks come
// in line order in the document. Any other value (a document's raw HTML may
// write one) is no source line.

export const SOURCE_LINE_SELECTOR = '[data-source-line]';

const SOURCE_LINES = /^(\d+)(?:-(\d+))?$/;

// The lines of a `data-source-line` value: { first, last }, `last` null
// where only the first is given; null where the value is none.
export function parseSourceLines(value) {
  const m = SOURCE_LINES.exec(value ?? '');
  return m ? { first: Number(m[1]), last: m[2] === undefined ? null : Number(m[2]) } : null;
}

// The lines of a block, as parseSourceLines() answers.
export function sourceLinesOf(element) {
  return parseSourceLines(element.getAttribute('data-source-line'));
}

// The line a block starts on, or null.
export function sourceLineOf(element) {
  return sourceLinesOf(element)?.first ?? null;
}

// A block with a source line that holds no other: the diff marks these.
export function isInnermostBlock(element) {
  return element.hasAttribute('data-source-line') && !element.querySelector(SOURCE_LINE_SELECTOR);
}

// The line of a source view's row (NaN for anything else).
export function rowLineOf(row) {
  return Number(row.getAttribute('data-line'));
}

// The source view's row of line `line` (1-based) under `root`, or null.
export function rowForLine(root, line) {
  return root.querySelector(`.tandro-line[data-line="${line}"]`);
}

// The block under `root` that holds line `line`: the last that starts at or
// before it, or null. Blocks are in line order, so the search ends at the
// first that starts after it.
export function blockForLine(root, line) {
  let best = null;
  for (const element of root.querySelectorAll(SOURCE_LINE_SELECTOR)) {
    const first = sourceLineOf(element);
    if (first === null) continue;
    if (first > line) break;
    best = element;
  }
  return best;
}

// The element that shows line `line` under `root`: its row in a source
// view, else the block that holds it; null where there is none.
export function elementForLine(root, line) {
  return rowForLine(root, line) ?? blockForLine(root, line);
}

// Scrolls to `element`, an element found for a line: a row to the middle of
// the view, a block to the top. `flash` (a line the host asked for) centres
// either and marks it for a moment.
export function revealElement(element, { flash = false } = {}) {
  if (!flash) {
    element.scrollIntoView({ block: element.classList.contains('tandro-line') ? 'center' : 'start' });
    return;
  }
  element.scrollIntoView({ block: 'center' });
  element.classList.remove('tandro-revealed');
  void element.offsetWidth; // restart the highlight animation
  element.classList.add('tandro-revealed');
}

// Scrolls to line `line` under `root` (a jump bar's entry); answers the
// element shown, or null.
export function revealLine(root, line) {
  const element = elementForLine(root, line);
  if (element) revealElement(element);
  return element;
}
