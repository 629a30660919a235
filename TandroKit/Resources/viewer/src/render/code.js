// Source text as numbered, highlighted lines. Also the source view of every
// other text type.
import { BLOCK_LINES, codeBlocksHtml, codeLinesHtml } from './highlight.js';
import { contentsOf, sliceClock } from './slices.js';
import { state } from '../state.js';

// Text types shown as source: the highlight language of each.
const SOURCE_LANG = { md: 'markdown', mmd: null, csv: null, svg: 'xml', html: 'xml', xslt: 'xml' };

export function sourceLanguage(type, lang) {
  if (type === 'code') return lang;
  return Object.prototype.hasOwnProperty.call(SOURCE_LANG, type) ? SOURCE_LANG[type] : lang;
}

// A text of up to this many lines is drawn at once.
const WHOLE_LINES = 600;
// A longer one shows this many lines first, or more where two view heights
// hold more (a tall window, a small font, zoomed out): each line of the first
// screen costs the switch to the source its highlighting, style and layout.
const FIRST_LINES = 100;
const CODE_LINE_HEIGHT = 1.45; // .tandro-code, in ems

function firstLines() {
  // The code font's size as the host set it (the style sheet's 13 px
  // otherwise), read without a style pass over the document.
  const size = parseFloat(document.documentElement.style.getPropertyValue('--tandro-code-font-size')) || 13;
  const lineHeight = size * CODE_LINE_HEIGHT * (state.zoom || 1);
  return Math.max(FIRST_LINES, Math.ceil((2 * window.innerHeight) / lineHeight));
}

const SLICE_LINES = BLOCK_LINES;

// The starts of the text's lines, found only as far as they are asked for:
// a long text's first screen waits for no pass over all of it (a megabyte's
// fifty thousand lines cost a cold page several milliseconds).
function lineIndex(text) {
  const starts = [0];
  let ended = false;
  const reach = (line) => {
    while (!ended && starts.length <= line) {
      const lineFeed = text.indexOf('\n', starts[starts.length - 1]);
      if (lineFeed < 0) ended = true;
      else starts.push(lineFeed + 1);
    }
  };
  return {
    // Whether the text has a line `line` (counted from 0).
    has(line) {
      reach(line);
      return line < starts.length;
    },
    // Where line `line` starts, or the text's length past its last line.
    start(line) {
      return this.has(line) ? starts[line] : text.length + 1;
    },
    count() {
      reach(Infinity);
      return starts.length;
    },
  };
}

// Where the next slice of lines ends: at a blank line when one is near, so
// a highlighted construct (a comment, a string) is rarely cut in two.
function sliceEnd(lines, text, from, size) {
  const target = from + size;
  if (!lines.has(target)) return lines.count();
  for (let i = target; i < target + 200 && lines.has(i); i++) {
    if (text.slice(lines.start(i), lines.start(i + 1) - 1).trim() === '') return i + 1;
  }
  return target;
}

// The HTML of the last long source view's slices of lines, by first line,
// for a switch back to the source of the text the page keeps: its lines are
// not highlighted again. The host's next text, or an append, lets it go.
let keptLines = null; // { content, lang, slices: Map(from -> { to, html }) }

export function forgetWrittenLines() {
  keptLines = null;
}

// Chunks of a long document do not end on a line break, so an append
// continues the last line; the split keeps that line complete. A long text
// shows its first lines at once; `rest(isCurrent)` adds the others in slices,
// and `finish()` all of them at once. `reuse`: the text is the one the page
// keeps, and the lines written for it last may be used again.
export function renderCode(container, content, lang, { reuse = false } = {}) {
  const view = document.createElement('div');
  view.className = 'tandro-code hljs';
  view.setAttribute('data-tandro-view', 'code');
  const text = content.endsWith('\n') ? content.slice(0, -1) : content;
  view.dataset.trailingNewline = content.endsWith('\n') ? '1' : '0';
  container.appendChild(view);
  const lines = lineIndex(text);
  let written = null;
  const slice = (from, to, target = view) => {
    const known = written?.slices.get(from);
    let html = known?.to === to ? known.html : null;
    if (html === null) {
      ({ html } = codeBlocksHtml(text.slice(lines.start(from), lines.start(to) - 1), lang, from + 1));
      written?.slices.set(from, { to, html });
    }
    target.insertAdjacentHTML('beforeend', html);
    view.dataset.lineCount = String(to);
  };
  if (!lines.has(WHOLE_LINES)) {
    slice(0, lines.count());
    return { view, rest: null };
  }
  const kept = reuse && keptLines?.content === content && keptLines.lang === lang ? keptLines : null;
  keptLines = written = kept ?? { content, lang, slices: new Map() };
  let next = sliceEnd(lines, text, 0, firstLines());
  slice(0, next);
  // Built apart from the page and added in one step (see markdown.js).
  const built = document.createElement('div');
  let placed = false;
  // Printing takes what is on the page: the lines not made yet are made at
  // once, in one go, and everything is put in place.
  const finish = () => {
    if (lines.has(next)) slice(next, lines.count(), built);
    next = lines.count();
    if (placed) return;
    placed = true;
    view.appendChild(contentsOf(built));
  };
  const rest = async (isCurrent) => {
    const clock = sliceClock();
    while (lines.has(next)) {
      if (clock.due()) {
        await clock.yield();
        if (!isCurrent()) return false;
        continue;
      }
      const to = sliceEnd(lines, text, next, SLICE_LINES);
      slice(next, to, built);
      next = to;
    }
    if (!isCurrent()) return false;
    finish();
    return true;
  };
  return { view, rest, finish };
}

// A line that grows past this many characters through appends is not merged
// further: each merge highlights the whole line again, which made a 200 MB
// line cost the square of its length.
const MAX_MERGED_LINE = 256 * 1024;

function lastLineOf(view) {
  return view.lastElementChild?.lastElementChild ?? null;
}

export function appendCode(container, chunk, lang) {
  const view = container.querySelector('[data-tandro-view="code"]');
  if (!view) return [];
  let count = Number(view.dataset.lineCount || '0');
  let text = chunk;
  // A chunk that continues a line without a break is merged with that line.
  if (view.dataset.trailingNewline !== '1' && count > 0) {
    const lastLine = lastLineOf(view);
    const firstBreak = text.indexOf('\n');
    const head = firstBreak < 0 ? text : text.slice(0, firstBreak);
    if (lastLine) {
      const shown = lastLine.querySelector('.tandro-lc').textContent;
      // A row that goes on with a line shown above it has no number.
      const unnumbered = (html) => html.replace(`data-ln="${count}"`, 'data-ln=""');
      const continued = lastLine.querySelector('.tandro-ln')?.dataset.ln === '';
      if (shown.length + head.length <= MAX_MERGED_LINE) {
        const { html } = codeLinesHtml(shown + head, lang, count);
        lastLine.outerHTML = continued ? unnumbered(html) : html;
      } else {
        const { html } = codeLinesHtml(head, lang, count);
        lastLine.insertAdjacentHTML('afterend', unnumbered(html));
        const block = lastLine.parentElement;
        if (block?.dataset.lines) block.dataset.lines = String(Number(block.dataset.lines) + 1);
      }
    }
    if (firstBreak < 0) {
      view.dataset.trailingNewline = '0';
      return [lastLineOf(view)];
    }
    text = text.slice(firstBreak + 1);
    if (text === '') {
      view.dataset.trailingNewline = '1';
      return [lastLineOf(view)];
    }
  }
  const trailing = text.endsWith('\n');
  if (trailing) text = text.slice(0, -1);
  if (text === '' && trailing) {
    view.dataset.trailingNewline = '1';
    return [];
  }
  const { html, count: added } = codeBlocksHtml(text, lang, count + 1);
  const before = view.lastElementChild;
  view.insertAdjacentHTML('beforeend', html);
  count += added;
  view.dataset.lineCount = String(count);
  view.dataset.trailingNewline = trailing ? '1' : '0';
  const nodes = [];
  for (let block = before ? before.nextElementSibling : view.firstElementChild; block; block = block.nextElementSibling)
    nodes.push(...block.children);
  return nodes;
}
