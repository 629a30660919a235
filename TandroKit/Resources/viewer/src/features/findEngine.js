// Find in the shown document: a query compiled to a regular expression per
// the three switches, matched over the text of the content (one string built
// from its text nodes), and highlighted by splitting text nodes into <mark>s
// that are undone exactly when the query changes.
import { rowLineOf } from '../sourceLines.js';

const SYNTAX = /[\\^$.*+?()[\]{}|]/g;

// Compiles a query. Answers { regex } or { error } (an invalid expression is a
// value, never thrown) or { empty: true } for an empty query.
export function compileQuery(query, options = {}) {
  if (!query) return { empty: true };
  const { caseSensitive = false, wholeWord = false, useRegex = false } = options;
  const flags = `g${caseSensitive ? '' : 'i'}m`;
  const attempts = useRegex ? [[query, true], [query, false]] : [[query.replace(SYNTAX, '\\$&'), true]];
  let error = null;
  for (const [source, unicode] of attempts) {
    const word = unicode ? '[\\p{L}\\p{N}_]' : '\\w';
    const pattern = wholeWord ? `(?<!${word})(?:${source})(?!${word})` : source;
    try {
      return { regex: new RegExp(pattern, flags + (unicode ? 'u' : '')) };
    } catch (e) {
      error ??= String(e?.message ?? e);
    }
  }
  return { error };
}

// All non-empty matches of a compiled regex in text, as [start, end) pairs.
export function matchRanges(text, regex, limit = Infinity) {
  const ranges = [];
  regex.lastIndex = 0;
  let m;
  while (ranges.length < limit && (m = regex.exec(text)) !== null) {
    if (m[0].length === 0) {
      regex.lastIndex = m.index + (regex.unicode && text.codePointAt(m.index) > 0xffff ? 2 : 1);
      if (regex.lastIndex > text.length) break;
      continue;
    }
    ranges.push([m.index, m.index + m[0].length]);
  }
  return ranges;
}

const BLOCK_TAGS = new Set([
  'ADDRESS', 'ARTICLE', 'ASIDE', 'BLOCKQUOTE', 'BR', 'DD', 'DETAILS', 'DIV', 'DL', 'DT', 'FIGCAPTION', 'FIGURE',
  'FOOTER', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'HEADER', 'HR', 'LI', 'MAIN', 'NAV', 'OL', 'P', 'PRE', 'SECTION',
  'SUMMARY', 'TABLE', 'TBODY', 'TD', 'TFOOT', 'TH', 'THEAD', 'TR', 'UL', 'CAPTION',
]);

const SKIP_TAGS = new Set(['SCRIPT', 'STYLE', 'NOSCRIPT', 'TEMPLATE', 'svg', 'IFRAME', 'OBJECT', 'IMG', 'CANVAS']);

function skipped(element) {
  return SKIP_TAGS.has(element.tagName) || element.hidden || element.hasAttribute('data-find-skip');
}

function binarySearch(starts, offset) {
  let lo = 0;
  let hi = starts.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (starts[mid] <= offset) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

// The text under an element as one string, with a line feed at every block
// boundary (so words of two paragraphs never join), and the text nodes it
// came from with their offsets in it. Hidden subtrees and the page's own
// controls (data-find-skip) are left out. A plain walker loop: a filter
// callback per node costs several times more on large documents.
export class DomTextIndex {
  constructor(root, { textOnly = false } = {}) {
    const parts = [];
    this.nodes = [];
    this.starts = [];
    this.lengths = [];
    let length = 0;
    const walker = document.createTreeWalker(root, textOnly ? NodeFilter.SHOW_TEXT : NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);
    let node = walker.nextNode();
    while (node) {
      if (node.nodeType === Node.TEXT_NODE) {
        const data = node.data;
        if (data) {
          this.nodes.push(node);
          this.starts.push(length);
          this.lengths.push(data.length);
          parts.push(data);
          length += data.length;
        }
      } else if (skipped(node)) {
        let next = walker.nextSibling();
        while (!next && walker.parentNode()) next = walker.nextSibling();
        node = next;
        continue;
      } else if (length > 0 && BLOCK_TAGS.has(node.tagName)) {
        parts.push('\n');
        length += 1;
      }
      node = walker.nextNode();
    }
    this.text = parts.join('');
  }

  // [textNode, from, to] pieces of the range [start, end).
  pieces(start, end, base = 0) {
    const result = [];
    for (let i = binarySearch(this.starts, start - base); i < this.nodes.length && this.starts[i] + base < end; i++) {
      const nodeStart = this.starts[i] + base;
      const from = Math.max(start, nodeStart) - nodeStart;
      const to = Math.min(end, nodeStart + this.lengths[i]) - nodeStart;
      if (to > from) result.push([this.nodes[i], from, to]);
    }
    return result;
  }

  // An element whose position stands for the match starting at `start`.
  anchor(start) {
    return this.nodes[binarySearch(this.starts, start)]?.parentElement ?? null;
  }
}

// A source view of numbered lines (one element per line): the text is read
// line by line, and a line's text nodes are indexed only when a match in it
// is highlighted, so large files stay cheap to search.
// Where each line of a source text starts, kept for the last text: marks
// and other changes of the page rebuild the index, not the text's lines.
let lastSourceLines = null;

export function sourceLines(sourceText) {
  if (lastSourceLines?.source !== sourceText) {
    const text = sourceText.endsWith('\n') ? sourceText.slice(0, -1) : sourceText;
    const starts = [0];
    for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) starts.push(i + 1);
    lastSourceLines = { source: sourceText, text, starts };
  }
  return lastSourceLines;
}

export class LineTextIndex {
  // sourceText, when given, is the text the view shows, one view line per
  // text line: reading it is far cheaper than asking every line element.
  constructor(view, sourceText = null) {
    // Lines sit in blocks (render/code.js); a loose line is a group of its
    // own. A line's element is looked up when needed: taking all of a long
    // file's line elements up front cost most of a first search.
    this.groups = [];
    this.groupStarts = [];
    this.lineCount = 0;
    for (const child of view.children) {
      this.groups.push(child);
      this.groupStarts.push(this.lineCount);
      // A block says how many rows it holds: counting the rows of every
      // block of a long file cost a first search more than its matching.
      const rows = Number(child.dataset.lines);
      this.lineCount += child.classList.contains('tandro-line') ? 1 : rows > 0 ? rows : child.childElementCount;
    }
    this.lineIndexes = new Map();
    if (sourceText !== null) {
      const { text, starts } = sourceLines(sourceText);
      if (starts.length === this.lineCount) {
        this.text = text;
        this.starts = starts;
        return;
      }
    }
    const texts = [];
    for (let i = 0; i < this.lineCount; i++) texts.push(this.line(i).textContent);
    this.starts = new Array(texts.length);
    let length = 0;
    texts.forEach((text, i) => {
      this.starts[i] = length;
      length += text.length + 1;
    });
    this.text = texts.join('\n');
  }

  // The element of line i (0-based), or undefined.
  line(i) {
    if (!(i >= 0 && i < this.lineCount)) return undefined;
    const g = binarySearch(this.groupStarts, i);
    const group = this.groups[g];
    return group.classList.contains('tandro-line') ? group : group.children[i - this.groupStarts[g]];
  }

  lineIndex(i) {
    let index = this.lineIndexes.get(i);
    if (!index) {
      index = new DomTextIndex(this.line(i), { textOnly: true });
      this.lineIndexes.set(i, index);
    }
    return index;
  }

  pieces(start, end) {
    const result = [];
    for (let i = binarySearch(this.starts, start); i < this.lineCount && this.starts[i] < end; i++) {
      const lineEnd = i + 1 < this.starts.length ? this.starts[i + 1] - 1 : this.text.length;
      const index = this.lineIndex(i);
      // An empty line shows a line feed of its own; only text that is the
      // line's own text can be marked.
      if (index.text.length !== lineEnd - this.starts[i]) continue;
      result.push(...index.pieces(start, end, this.starts[i]));
    }
    return result;
  }

  anchor(start) {
    return this.line(binarySearch(this.starts, start)) ?? null;
  }

  // Text offset of the first line in view, from one hit test: asking every
  // candidate line for its box would lay out blocks far off screen. Null
  // when no line is found there.
  firstVisibleOffset() {
    const x = Math.min(60, Math.max(0, window.innerWidth - 1));
    for (const y of [2, 48, 96, window.innerHeight >> 1]) {
      const line = document.elementFromPoint(x, y)?.closest?.('.tandro-line');
      let number = line ? rowLineOf(line) : NaN;
      if (!(number >= 1 && number <= this.starts.length) || this.line(number - 1) !== line) continue;
      // Lines above the hit point (under a bar) that still show count too:
      // only lines on screen are asked, and they are laid out already.
      while (number > 1 && this.line(number - 2).getBoundingClientRect().bottom > 0) number--;
      return this.starts[number - 1];
    }
    return null;
  }
}

// The index for what the reader sees under root: a visible source view is
// searched by lines, anything else through its DOM text.
export function buildTextIndex(root, sourceText = null) {
  const view = root.querySelector('[data-tandro-view="code"]');
  if (view && !view.closest('[hidden]') && view.querySelector('.tandro-line[data-line]'))
    return new LineTextIndex(view, sourceText);
  return new DomTextIndex(root);
}

// Highlights: wraps matched pieces in <mark>. Each touched text node keeps
// its original text and the fragments it was split into, so pieces can be
// highlighted in any order and in batches, and clear() puts the DOM back
// exactly: the text index stays valid across searches.
export class Highlighter {
  constructor() {
    this.touched = new Map(); // original text node -> { text, fragments: [{ node, start }], marks: [] }
  }

  // Makes original offset `at` of the record's text start a fragment.
  splitAt(record, at) {
    const { fragments } = record;
    for (let i = fragments.length - 1; i >= 0; i--) {
      const fragment = fragments[i];
      if (fragment.start > at) continue;
      if (fragment.start === at) return i;
      if (at >= fragment.start + fragment.node.data.length) return -1;
      const tail = fragment.node.splitText(at - fragment.start);
      fragments.splice(i + 1, 0, { node: tail, start: at });
      return i + 1;
    }
    return -1;
  }

  highlight(index, ranges) {
    return ranges.map(([start, end]) => {
      const marks = [];
      for (const [node, from, to] of index.pieces(start, end)) {
        let record = this.touched.get(node);
        if (!record) {
          record = { text: node.data, fragments: [{ node, start: 0 }], marks: [] };
          this.touched.set(node, record);
        }
        if (to < record.text.length) this.splitAt(record, to);
        const at = this.splitAt(record, from);
        if (at < 0) continue;
        const piece = record.fragments[at].node;
        const mark = document.createElement('mark');
        mark.className = 'tfind-match';
        piece.parentNode.insertBefore(mark, piece);
        mark.appendChild(piece);
        record.marks.push(mark);
        marks.push(mark);
      }
      return marks;
    });
  }

  clear() {
    for (const [node, record] of this.touched) {
      for (const mark of record.marks) if (mark.parentNode) mark.replaceWith(...mark.childNodes);
      for (let i = 1; i < record.fragments.length; i++) record.fragments[i].node.remove();
      node.data = record.text;
    }
    this.touched.clear();
  }
}

function isInsideSkipped(node) {
  const element = node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement;
  return !!element?.closest('[data-find-skip]');
}

// Regular expressions the reader typed run in a worker with a deadline: a
// catastrophic one (`(a+)+$` over a long line) is stopped there and reported.
// Plain text searches cannot backtrack and stay on the page's thread.
const REGEX_DEADLINE_MS = 1500;

// The worker's script, put in as text by the page's build.
/* global FIND_WORKER_SOURCE */
function workerUrl() {
  workerUrl.url ??= URL.createObjectURL(new Blob([FIND_WORKER_SOURCE], { type: 'text/javascript' }));
  return workerUrl.url;
}

export class RegexMatcher {
  constructor(deadline = REGEX_DEADLINE_MS) {
    this.deadline = deadline;
    this.worker = null;
    this.sentText = null;
    this.pending = null;
    this.nextId = 0;
  }

  // Answers { ranges } or { stopped: true } (deadline passed) or { error }.
  // A new call while one runs ends the busy worker: its answer is not wanted.
  match(text, regex) {
    if (this.pending) this.stop({ superseded: true });
    if (!this.worker) {
      this.worker = new Worker(workerUrl());
      this.worker.onmessage = (event) => this.answer(event.data);
      this.worker.onerror = () => this.stop({ error: 'worker failed' });
      this.sentText = null;
    }
    const id = ++this.nextId;
    const message = { id, source: regex.source, flags: regex.flags };
    if (text !== this.sentText) {
      message.text = text;
      this.sentText = text;
    }
    return new Promise((resolve) => {
      const timer = setTimeout(() => this.stop({ stopped: true }), this.deadline);
      this.pending = { id, resolve, timer };
      this.worker.postMessage(message);
    });
  }

  answer(data) {
    const pending = this.pending;
    if (!pending || data.id !== pending.id) return;
    this.pending = null;
    clearTimeout(pending.timer);
    if (data.error) {
      pending.resolve({ error: data.error });
      return;
    }
    const ranges = new Array(data.starts.length);
    for (let i = 0; i < ranges.length; i++) ranges[i] = [data.starts[i], data.ends[i]];
    pending.resolve({ ranges });
  }

  stop(result) {
    const pending = this.pending;
    this.pending = null;
    this.worker?.terminate();
    this.worker = null;
    this.sentText = null;
    if (pending) {
      clearTimeout(pending.timer);
      pending.resolve(result);
    }
  }
}

// Eagerly highlighted matches; beyond this the rest are highlighted in
// batches after the answer, so a huge match count never holds the frame.
const EAGER_HIGHLIGHTS = 200;
const BATCH_HIGHLIGHTS = 1000;

// The find state of one page: query, options, matches and current match.
export class FindEngine {
  constructor(root, { onChange = () => {}, sourceText = () => null, isFilling = () => false } = {}) {
    this.root = root;
    this.sourceText = sourceText;
    // While a long document fills in, a search waits for the whole of it.
    this.isFilling = isFilling;
    this.waitingForFill = false;
    this.onChange = onChange;
    this.options = { caseSensitive: false, wholeWord: false, useRegex: false };
    this.query = '';
    this.index = null;
    this.ranges = [];
    this.marks = [];
    this.current = -1;
    this.error = null;
    this.highlighter = new Highlighter();
    this.regexMatcher = null;
    this.searching = false; // a regular expression is being matched in the worker
    this.stopped = false; // the last one was stopped at its deadline
    this.searchSerial = 0;
    this.pendingBatch = 0;
    this.generation = 0;
    this.timings = {}; // milliseconds into the last search, for the benchmark
    // Changes inside the page's own controls (find bar, banner) are not
    // document changes.
    this.observer = new MutationObserver((records) => {
      if (records.some((record) => !isInsideSkipped(record.target))) this.contentChanged();
    });
    this.observer.observe(root, { childList: true, subtree: true, characterData: true });
  }

  setRoot(root) {
    if (root === this.root) return;
    this.clearHighlights();
    this.observer.disconnect();
    this.root = root;
    this.index = null;
    this.observer.observe(root, { childList: true, subtree: true, characterData: true });
  }

  // The document changed under us (render, append): rebuild the index and
  // search again, keeping the current match number where it can.
  contentChanged() {
    this.observer.takeRecords();
    this.index = null;
    if (this.isFilling()) {
      this.waitingForFill = true;
      return;
    }
    if (this.refreshQueued) return;
    this.refreshQueued = true;
    queueMicrotask(() => {
      this.refreshQueued = false;
      if (this.query) this.run({ keepCurrent: true, reveal: false });
    });
  }

  clearHighlights() {
    this.generation++;
    this.highlighter.clear();
    this.marks = [];
    this.observer.takeRecords();
  }

  ensureIndex() {
    if (!this.index) this.index = buildTextIndex(this.root, this.sourceText() ?? null);
    return this.index;
  }

  setQuery(query, { reveal = true } = {}) {
    this.query = query;
    return this.run({ keepCurrent: false, reveal });
  }

  setOptions(options) {
    this.options = { ...this.options, ...options };
    if (this.query) this.run({ keepCurrent: false, reveal: true });
    else this.onChange(this.state());
  }

  // The document is whole again: a search asked for meanwhile runs now.
  fillDone() {
    if (!this.waitingForFill) return;
    this.waitingForFill = false;
    this.index = null;
    if (this.query) this.run({ keepCurrent: false, reveal: true });
  }

  run({ keepCurrent, reveal }) {
    if (this.isFilling()) {
      this.waitingForFill = true;
      return this.state();
    }
    const t0 = performance.now();
    const previous = this.current;
    const serial = ++this.searchSerial;
    this.error = null;
    this.stopped = false;
    const compiled = compileQuery(this.query, this.options);
    if (compiled.error) this.error = compiled.error;
    if (!this.index) this.clearHighlights(); // the index must see the DOM without marks
    if (compiled.regex && this.options.useRegex) {
      const index = this.ensureIndex();
      this.searching = true;
      this.regexMatcher ??= new RegexMatcher();
      this.regexMatcher.match(index.text, compiled.regex).then((result) => {
        if (serial !== this.searchSerial || result.superseded) return;
        this.searching = false;
        // The document changed meanwhile: its own search follows.
        if (index !== this.index) return this.onChange(this.state());
        if (result.stopped) this.stopped = true;
        if (result.error) this.error = result.error;
        this.show(result.ranges ?? [], { keepCurrent, reveal, previous, t0 });
      });
      this.onChange(this.state());
      return this.state();
    }
    this.searching = false;
    let ranges = [];
    if (compiled.regex) {
      const index = this.ensureIndex();
      this.timings.index = performance.now() - t0;
      ranges = matchRanges(index.text, compiled.regex);
      this.timings.match = performance.now() - t0;
    }
    return this.show(ranges, { keepCurrent, reveal, previous, t0 });
  }

  // Takes the matches of a search: picks the current one, highlights around it.
  show(ranges, { keepCurrent, reveal, previous, t0 }) {
    this.ranges = ranges;
    this.current = -1;
    if (this.ranges.length) {
      // Chosen before the old marks go, while layout is still clean.
      this.current = keepCurrent && previous >= 0 ? Math.min(previous, this.ranges.length - 1) : this.firstVisibleMatch();
      // A match already in view is not scrolled to: no forced layout of a
      // large document on every keystroke.
      if (reveal && this.isInView(this.current)) reveal = false;
    }
    this.timings.current = performance.now() - t0;
    this.clearHighlights();
    this.timings.clear = performance.now() - t0;
    if (this.current >= 0) {
      this.highlightAround(this.current);
      this.timings.highlight = performance.now() - t0;
      this.markCurrent(reveal);
    }
    this.timings.total = performance.now() - t0;
    this.onChange(this.state());
    return this.state();
  }

  // The first match whose line is at or below the top of the viewport, so a
  // new search starts where the reader is; a binary search over positions.
  firstVisibleMatch() {
    const index = this.index;
    const offset = index.firstVisibleOffset?.();
    if (offset !== null && offset !== undefined) {
      let lo = 0;
      let hi = this.ranges.length;
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if (this.ranges[mid][0] < offset) lo = mid + 1;
        else hi = mid;
      }
      return lo < this.ranges.length ? lo : 0;
    }
    const bottomOf = (r) => index.anchor(this.ranges[r][0])?.getBoundingClientRect().bottom ?? 0;
    let lo = 0;
    let hi = this.ranges.length - 1;
    if (bottomOf(hi) < 0) return 0;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (bottomOf(mid) < 0) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  }

  highlightAround(center) {
    const total = this.ranges.length;
    this.marks = new Array(total);
    const first = Math.max(0, Math.min(center - (EAGER_HIGHLIGHTS >> 1), total - EAGER_HIGHLIGHTS));
    const last = Math.min(total, first + EAGER_HIGHLIGHTS);
    this.applyHighlights(first, last);
    if (first > 0 || last < total) this.scheduleRest([[last, total], [0, first]]);
  }

  applyHighlights(from, to) {
    this.highlightBatch(from, to);
  }

  scheduleRest(spans) {
    const generation = this.generation;
    const step = () => {
      if (generation !== this.generation) return;
      const span = spans.find(([a, b]) => a < b);
      if (!span) return;
      const end = Math.min(span[1], span[0] + BATCH_HIGHLIGHTS);
      this.highlightBatch(span[0], end);
      span[0] = end;
      setTimeout(step, 0);
    };
    setTimeout(step, 0);
  }

  highlightBatch(from, to) {
    const wanted = [];
    for (let i = from; i < to; i++) if (!this.marks[i]) wanted.push(i);
    const marks = this.highlighter.highlight(this.index, wanted.map((i) => this.ranges[i]));
    wanted.forEach((i, k) => {
      this.marks[i] = marks[k];
    });
    this.observer.takeRecords();
    if (this.marks[this.current] && !this.marks[this.current][0]?.classList.contains('tfind-current')) this.markCurrent(false);
  }

  markCurrent(reveal) {
    for (const mark of this.currentMarks ?? []) mark.classList.remove('tfind-current');
    const marks = this.marks[this.current];
    this.currentMarks = marks;
    if (!marks || !marks.length) return;
    for (const mark of marks) mark.classList.add('tfind-current');
    this.observer.takeRecords();
    if (reveal) marks[0].scrollIntoView({ block: 'center', inline: 'nearest' });
  }

  // In view and below the find bar (the view's scroll padding keeps it
  // clear): a match under the bar is revealed like one out of view.
  isInView(r) {
    const rect = this.index.anchor(this.ranges[r][0])?.getBoundingClientRect();
    const top = parseFloat(getComputedStyle(document.documentElement).scrollPaddingTop) || 0;
    return !!rect && rect.top >= top && rect.bottom <= window.innerHeight;
  }

  step(delta) {
    if (!this.ranges.length) return this.state();
    this.current = (this.current + delta + this.ranges.length) % this.ranges.length;
    const inView = this.isInView(this.current);
    if (!this.marks[this.current]) this.highlightBatch(this.current, this.current + 1);
    this.markCurrent(!inView);
    this.onChange(this.state());
    return this.state();
  }

  next() {
    return this.step(1);
  }

  previous() {
    return this.step(-1);
  }

  reset() {
    this.searchSerial++;
    this.searching = false;
    this.stopped = false;
    this.query = '';
    this.clearHighlights();
    this.ranges = [];
    this.current = -1;
    this.error = null;
    this.onChange(this.state());
  }

  state() {
    return {
      query: this.query,
      options: { ...this.options },
      count: this.ranges.length,
      current: this.current,
      error: this.error,
      searching: this.searching,
      stopped: this.stopped,
    };
  }
}
