// Markdown on the page: rendered to HTML (render/markdownHtml.js), sanitized
// and shown. Fenced code is highlighted; Mermaid fences are drawn by the
// Mermaid module after the text is shown.
//
// A long document is rendered in pieces: the first at once, so the first
// screen is painted quickly, the others in slices after it, their HTML
// written by a worker while the page builds the nodes of the pieces before.
// Code below the first piece is highlighted when it comes near the view.
import { highlightToHtml, knownLanguages, languageFor } from './highlight.js';
import {
  blockStartsAround,
  countLines,
  listAtEnd,
  markdownPieces,
  markdownRenderer,
  NOTE_SYNTAX,
  openFenceAtEnd,
  tableHeadOf,
} from './markdownHtml.js';
import { sliceClock } from './slices.js';
import { blockedImageTitle, sanitizeFragment } from '../sanitize.js';
import { sourceLineOf } from '../sourceLines.js';
import { state, text as textOf } from '../state.js';

const markdown = markdownRenderer({ knows: (lang) => !!languageFor(lang), toHtml: highlightToHtml });

const PROGRESSIVE_FROM = 48 * 1024;

function tooDeepFragment(text) {
  const fragment = document.createDocumentFragment();
  const note = document.createElement('p');
  note.className = 'tandro-render-note';
  note.textContent = textOf('ui', 'markdownTooDeep');
  const pre = document.createElement('pre');
  pre.className = 'tandro-plain-text';
  pre.textContent = text;
  fragment.append(note, pre);
  return fragment;
}

// The nodes of rendered Markdown `text`: HTML the sanitizer would keep whole
// is parsed once; anything else goes through the sanitizer.
function fragmentOf({ html, plain, tooDeep }, text) {
  if (tooDeep) return tooDeepFragment(text);
  if (!plain) {
    const fragment = sanitizeFragment(html, true);
    // Raw HTML may bring tables of its own.
    wrapTables(fragment);
    return fragment;
  }
  // An inert template: nothing in it loads or runs until it is shown.
  const template = document.createElement('template');
  template.innerHTML = html;
  return template.content;
}

// The sanitized nodes of a Markdown text (a fragment: no second parse),
// tables in their scroll boxes. `env` is shared by the pieces of one document.
export function markdownToFragment(text, lineOffset = 0, env = {}) {
  return fragmentOf(markdown.render(text, lineOffset, env, blockedImageTitle), text);
}

// One piece of a long document written as HTML, with its text and lines: as
// the worker hands its pieces, and as a render keeps them to draw again.
function writtenPiece({ text, lineOffset }, env) {
  return { ...markdown.render(text, lineOffset, env, blockedImageTitle), text, lines: countLines(text) };
}

// What the last long document's render wrote, piece by piece ({ html, plain,
// tooDeep, text, lines }), for a switch back to the rendered view of the
// text the page keeps: that parses only the HTML again, not the Markdown,
// and asks no worker. Its HTML holds the image titles of the path and texts
// it was written for. The host's next text, or an append, lets it go.
let keptPieces = null;

// Whether `record` ({ text, docPath, imageStrings }) was written for `text`
// as the page would write it now: image titles depend on the path and texts.
function writtenAsNow(record, text) {
  return (
    record !== null &&
    record.text === text &&
    record.docPath === state.docPath &&
    record.imageStrings === state.strings.image
  );
}

function writtenFor(text) {
  return writtenAsNow(keptPieces, text) ? keptPieces : null;
}

export function forgetWritten() {
  keptPieces = null;
}

// Each piece of a long document is one box, laid out and painted only near
// the view: the page keeps a few hundred boxes instead of every block of the
// document, so laying out the whole costs little. Its height until then is
// estimated from its lines.
function pieceBox(fragment, lines) {
  const box = document.createElement('div');
  box.className = 'tandro-md-piece';
  box.appendChild(fragment);
  highlightWhenNear(box);
  box.style.containIntrinsicSize = `auto ${(lines * 1.5).toFixed(1)}em`;
  return box;
}

// The worker that writes the HTML of later pieces, made for the first long
// document; null where it cannot run (the page then writes every piece
// itself). It is replaced after a few documents: a worker keeps much of what
// it parsed until it collects, which grew the page's memory render after
// render of a long document.
/* global MARKDOWN_WORKER_SOURCE */
let pieceWorker;
let workerUrl = null;
let workerDocuments = 0;
const DOCUMENTS_PER_WORKER = 3;
// A worker left idle this long is let go: a window of long documents would
// otherwise keep one in every view.
const WORKER_IDLE_MS = 10000;
let idleTimer = 0;

function releaseWorkerWhenIdle() {
  clearTimeout(idleTimer);
  if (!pieceWorker) return;
  idleTimer = setTimeout(() => {
    if (!pieceWorker || currentJob) return;
    pieceWorker.terminate();
    pieceWorker = undefined;
  }, WORKER_IDLE_MS);
}
let jobs = 0;
let currentJob = null;

function markdownWorker() {
  clearTimeout(idleTimer);
  if (pieceWorker !== undefined) return pieceWorker;
  pieceWorker = null;
  if (typeof Worker === 'undefined') return null;
  try {
    // Its script is the page's own, built into it: the page's origin is
    // opaque, so a worker file beside it would be refused.
    workerUrl ??= URL.createObjectURL(new Blob([MARKDOWN_WORKER_SOURCE], { type: 'text/javascript' }));
    const worker = new Worker(workerUrl);
    worker.onmessage = (event) => {
      if (event.data.readAhead) readAheadDone(event.data, worker);
      else currentJob?.receive(event.data);
    };
    worker.onerror = () => {
      worker.terminate();
      pieceWorker = null;
      currentJob?.receive({ failed: true });
    };
    worker.postMessage({ languages: knownLanguages() });
    pieceWorker = worker;
    workerDocuments = 0;
  } catch {
    pieceWorker = null;
  }
  return pieceWorker;
}

// Asks the worker for the pieces of `text` after the first, numbered from 1.
// `next(after)` answers the next piece after piece `after` ({ index, html,
// plain, tooDeep, text, lines }), null after the last, or { failed } when
// the worker stopped working; `readyAfter(after)` says whether it has one.
// `wroteUpTo(index)` tells the worker the page wrote the pieces up to
// `index` itself. A newer job ends this one (null).
function workerPieces(worker, text) {
  const job = ++jobs;
  const results = [];
  let wake = null;
  const drop = (after) => {
    while (results.length && results[0] && results[0].index <= after) results.shift();
  };
  const stream = {
    receive(data) {
      if (!data.failed && !data.superseded) {
        if (data.job !== job) return;
        if (!data.done) {
          results.push(data);
          wake?.();
          return;
        }
      }
      if (currentJob === stream) currentJob = null;
      stream.dropped = !!data.superseded;
      results.push(data.failed ? { failed: true } : null);
      wake?.();
    },
    readyAfter(after) {
      drop(after);
      return results.length > 0;
    },
    async next(after) {
      while (!stream.readyAfter(after)) await new Promise((resolve) => (wake = resolve));
      wake = null;
      return results.shift();
    },
    wroteUpTo(index) {
      if (currentJob === stream) worker.postMessage({ job, written: index });
    },
  };
  currentJob = stream;
  worker.postMessage({ job, text, docPath: state.docPath, imageStrings: state.strings.image });
  return stream;
}

// The page writes this many pieces after the first itself, and more while
// the worker has none ready: its own renderer stays warm for the first
// pieces of the next document, and a worker still starting keeps no one
// waiting.
const OWN_PIECES = 4;

// Renders Markdown into container. A short text is rendered whole and the
// answer's `rest` is null; a long one shows its first piece now, and
// `rest(isCurrent)` adds the others in slices, answering false when a newer
// render took over. `reuse`: the text is the one the page keeps, and the
// HTML written for it last may be used again. `drawnHeight` (pixels): the
// pieces that end further below the top than this are kept back, and
// `rest` answers where the text kept back starts ({ from, line }).
export function renderMarkdown(container, text, { reuse = false, drawnHeight = Infinity } = {}) {
  const article = document.createElement('article');
  article.className = 'markdown-body';
  article.setAttribute('data-tandro-view', 'markdown');
  container.appendChild(article);
  const env = markdown.sharedEnv(text);
  if (text.length < PROGRESSIVE_FROM) {
    dropJobAhead(null);
    article.appendChild(markdownToFragment(text, 0, env));
    // Text too deep to draw is shown as written, without a list after it.
    const notes = env.tandroTooDeep ? [] : appendNotes(article, env);
    shown = { article, env, unparsed: null, notes, referred: null, blocksFrom: null };
    return { article, rest: null };
  }
  const kept = reuse ? writtenFor(text) : null;
  if (kept) {
    dropJobAhead(null);
    return rewrite(article, text, env, kept);
  }
  // A worker not yet running starts while the first piece is written and
  // painted: started after, it had the page write most pieces of half a
  // megabyte itself.
  markdownWorker();
  const pieces = markdownPieces(text);
  const stream = { article, env, unparsed: pieces, notes: [], referred: null, blocksFrom: null };
  shown = stream;
  // What this render writes, kept once it is whole (see `keptPieces`).
  const record = { text, docPath: state.docPath, imageStrings: state.strings.image, first: null, pieces: [] };
  keptPieces = null;
  // The first piece goes in as loose blocks: painted with the first frame.
  const first = pieces.next();
  if (!first.done) {
    record.first = writtenPiece(first.value, env);
    article.appendChild(fragmentOf(record.first, record.first.text));
  }
  env.tandroLazyHighlight = true;
  // The rest is built apart from the page and added in one step: no frame
  // in between lays out or paints a document still growing.
  const ahead = writtenAsNow(jobAhead, text) ? jobAhead.stream : null;
  dropJobAhead(ahead);
  const rest = async (isCurrent) => {
    const worker = markdownWorker();
    const fromWorker = ahead && !ahead.dropped ? ahead : worker ? workerPieces(worker, text) : null;
    let clock = sliceClock();
    const boxes = [];
    let notesBox = null;
    let written = 0; // pieces after the first the page wrote itself, in order
    let allWritten = false;
    // How much of the text the pieces drawn hold: as much as the first
    // piece shows per pixel, enough for `drawnHeight`.
    let drawnLength = record.first?.text.length ?? 0;
    const shownHeight = drawnHeight === Infinity ? 0 : article.getBoundingClientRect().height;
    const drawnMost = shownHeight > 0 ? (drawnLength * drawnHeight) / shownHeight : Infinity;
    let held = null;
    const writeOwn = async (until) => {
      for (;;) {
        if (until()) return true;
        const piece = pieces.next();
        if (piece.done) {
          allWritten = true;
          return true;
        }
        if (drawnLength >= drawnMost) {
          held = { from: drawnLength, line: piece.value.lineOffset };
          return true;
        }
        drawnLength += piece.value.text.length;
        if (clock.due()) {
          await clock.yield();
          if (!isCurrent()) return false;
        }
        const own = writtenPiece(piece.value, env);
        record.pieces.push(own);
        boxes.push(pieceBox(fragmentOf(own, own.text), own.lines));
        written++;
        fromWorker?.wroteUpTo(written);
      }
    };
    const workerReady = () => written >= OWN_PIECES && fromWorker.readyAfter(written);
    if (!(await writeOwn(fromWorker ? workerReady : () => false))) return false;
    if (fromWorker && !allWritten && !held) {
      for (;;) {
        const waited = !fromWorker.readyAfter(boxes.length);
        const piece = await fromWorker.next(boxes.length);
        if (!isCurrent()) return false;
        if (piece === null) break;
        if (piece.failed) {
          // The page writes the rest, from where it stopped: what the worker
          // wrote is dropped.
          boxes.length = written;
          record.pieces.length = written;
          notesBox = null;
          if (!(await writeOwn(() => false))) return false;
          break;
        }
        if (waited) clock = sliceClock();
        else if (clock.due()) {
          await clock.yield();
          if (!isCurrent()) return false;
        }
        boxes.push(pieceBox(fragmentOf(piece, piece.text), piece.lines));
        record.pieces.push(piece);
        if (piece.notes) notesBox = boxes[boxes.length - 1];
      }
    }
    // The footnote list follows the last piece; the worker sent it when it
    // wrote that piece.
    if (allWritten) {
      const notes = markdown.footnotes(env, blockedImageTitle);
      if (notes) {
        boxes.push((notesBox = pieceBox(fragmentOf(notes, ''), notes.lines)));
        record.pieces.push({ ...notes, text: '', notes: true });
      }
    }
    if (notesBox) stream.notes = [notesBox];
    // The page wrote the last pieces itself: the worker need not.
    if (fromWorker && currentJob === fromWorker) forgetWorkerJob();
    if (worker && pieceWorker === worker && ++workerDocuments >= DOCUMENTS_PER_WORKER) {
      worker.terminate();
      pieceWorker = undefined;
    }
    releaseWorkerWhenIdle();
    if (!isCurrent()) return false;
    const built = document.createDocumentFragment();
    built.append(...boxes);
    article.appendChild(built);
    if (held) {
      // The pieces not drawn are not in the env either.
      stream.unparsed = null;
      return held;
    }
    keptPieces = record;
    return true;
  };
  return { article, rest };
}

// renderMarkdown of a text whose pieces' HTML is kept (`kept`): the same
// boxes from that HTML, the first piece now and the rest in slices. The
// pieces are parsed for their labels only when a chunk is appended, as the
// worker's are.
function rewrite(article, text, env, kept) {
  const stream = { article, env, unparsed: markdownPieces(text), notes: [], referred: null, blocksFrom: null };
  shown = stream;
  if (kept.first) article.appendChild(fragmentOf(kept.first, kept.first.text));
  env.tandroLazyHighlight = true;
  const rest = async (isCurrent) => {
    const clock = sliceClock();
    const boxes = [];
    for (const piece of kept.pieces) {
      if (clock.due()) {
        await clock.yield();
        if (!isCurrent()) return false;
      }
      boxes.push(pieceBox(fragmentOf(piece, piece.text), piece.lines));
      if (piece.notes) stream.notes = [boxes[boxes.length - 1]];
    }
    if (!isCurrent()) return false;
    const built = document.createDocumentFragment();
    built.append(...boxes);
    article.appendChild(built);
    return true;
  };
  return { article, rest };
}

// Has the worker read ahead what `text`, the start of a long text still
// coming, defines (see prepareDefinitions), and the page take what it read:
// drawn whole once it is complete, its first screen and the worker's pieces
// then wait for none of it. The worker is started meanwhile. One text is
// read at a time, the latest one asked for next: texts queued up would hold
// the worker's pieces back.
let readingAhead = null; // { worker, generation, next, waiters } while the worker reads

// The reading under way, unless its worker was let go meanwhile.
function readingUnderWay() {
  if (readingAhead && readingAhead.worker !== pieceWorker) {
    const { waiters } = readingAhead;
    readingAhead = null;
    for (const resolve of waiters) resolve();
  }
  return readingAhead;
}

export function prepareDefinitions(text) {
  if (readingUnderWay()) {
    readingAhead.next = text;
    return;
  }
  const worker = markdownWorker();
  if (!worker) return;
  readingAhead = { worker, generation: state.renderGeneration, length: text.length, next: null, waiters: [] };
  worker.postMessage({ prepare: text, generation: state.renderGeneration });
  releaseWorkerWhenIdle();
}

function readAheadDone({ readAhead, generation }, worker) {
  const reading = readingAhead;
  if (reading?.worker !== worker) return;
  readingAhead = null;
  // Read for the text of a render since replaced: dropped.
  if (generation === state.renderGeneration) markdown.readAhead(readAhead);
  if (reading.next !== null && reading.generation === state.renderGeneration) prepareDefinitions(reading.next);
  for (const resolve of reading.waiters) resolve();
}

// Settles once the worker has read what it was asked to read ahead, or after
// `longest` ms: `text`, drawn whole, reads what it has not. A reading that
// brings no run the page has not read already is not waited for.
export function readAheadSettled(text, longest) {
  if (!readingUnderWay()) return Promise.resolve();
  readingAhead.next = null;
  if (!markdown.unreadWithin(text, readingAhead.length)) return Promise.resolve();
  const { waiters } = readingAhead;
  return new Promise((resolve) => {
    waiters.push(resolve);
    setTimeout(resolve, longest);
  });
}

// Code blocks waiting for their colours get them when their piece comes near
// the view. Pieces are watched as they are built, so the finished document
// is not searched for its code.
let highlightObserver = null;

function highlightNow(pre) {
  if (!pre.isConnected || !pre.classList.contains('tandro-highlight-pending')) return;
  pre.classList.remove('tandro-highlight-pending');
  const code = pre.querySelector('code');
  if (code) code.innerHTML = highlightToHtml(code.textContent, pre.getAttribute('data-tandro-lang'));
}

function highlightWhenNear(piece) {
  if (!highlightObserver) {
    highlightObserver = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) {
          if (!entry.isIntersecting) continue;
          highlightObserver.unobserve(entry.target);
          for (const pre of entry.target.querySelectorAll('pre.tandro-highlight-pending')) highlightNow(pre);
        }
      },
      { rootMargin: '1500px 0px' }
    );
  }
  highlightObserver.observe(piece);
}

// The worker's job for the next render of a long text, given as soon as
// that render is decided on ({ text, docPath, imageStrings, stream }): a
// streamed text complete, the worker writes its pieces while the page still
// waits for what is read ahead and writes its own first pieces, so they are
// ready when the page wants them.
let jobAhead = null;

export function writeAhead(text) {
  if (text.length < PROGRESSIVE_FROM) return;
  const worker = markdownWorker();
  if (!worker) return;
  forgetWorkerJob();
  jobAhead = { text, docPath: state.docPath, imageStrings: state.strings.image, stream: workerPieces(worker, text) };
}

// Lets go of the job given ahead unless it is `kept`.
function dropJobAhead(kept) {
  const ahead = jobAhead;
  jobAhead = null;
  if (ahead && ahead.stream !== kept && currentJob === ahead.stream) forgetWorkerJob();
}

// A new render lets go of the old document's blocks, the worker of the
// pieces it still writes, and what appends to it would have needed; a job
// given ahead for `text` (the Markdown it renders, or null) is kept for it.
export function forgetPendingWork(text = null) {
  shown = null;
  highlightObserver?.disconnect();
  if (jobAhead === null || jobAhead.text !== text) {
    dropJobAhead(null);
    forgetWorkerJob();
  }
  releaseWorkerWhenIdle();
}

function forgetWorkerJob() {
  if (currentJob) {
    currentJob.receive({ superseded: true });
    pieceWorker?.postMessage({ stop: true });
  }
}

// Wide tables scroll sideways inside their own box instead of the page.
function wrapTables(root) {
  for (const table of root.querySelectorAll('table')) {
    if (table.parentElement && table.parentElement.classList.contains('tandro-table-scroll')) continue;
    const box = document.createElement('div');
    box.className = 'tandro-table-scroll';
    table.replaceWith(box);
    box.appendChild(table);
  }
}

// The Markdown document shown, for the chunks appended to it: the env its
// pieces shared, the pieces the worker wrote (not parsed on the page yet),
// the nodes of its footnote list, the labels its text refers to (read when
// first needed), and where in its text its last block begins ({ offset,
// line }, found at the first append).
let shown = null;

// Adds the footnote list of what `env` rendered to `parent`; its nodes.
function appendNotes(parent, env) {
  const notes = markdown.footnotes(env, blockedImageTitle);
  if (!notes) return [];
  const fragment = fragmentOf(notes, '');
  const nodes = Array.from(fragment.childNodes);
  parent.appendChild(fragment);
  return nodes;
}

// Where the article's last blocks are: a long document's last piece, or the
// article itself.
function lastBlocksParent(article) {
  const last = article.lastElementChild;
  return last?.classList.contains('tandro-md-piece') ? last : article;
}

// The source line of a block the document shows at its top level, or null
// where it has none (raw HTML). A table's line is on the table inside its
// scroll box.
function blockLineOf(element) {
  const at = element.classList.contains('tandro-table-scroll') ? element.firstElementChild : element;
  return at ? sourceLineOf(at) : null;
}

// Takes away the blocks drawn from source line `line` on, which end the
// article (in a long document's last piece), with the marks of a rendered
// diff among them and just before them. Raw HTML among them has no source
// line: it is known to be among them once the block on line `line`, where
// they start, is found before it. Answers false, and takes nothing away,
// where that cannot be told (they start with raw HTML).
function removeBlocksFrom(article, line) {
  const parent = lastBlocksParent(article);
  const doomed = [];
  let unlined = false;
  let started = false;
  for (let node = parent.lastChild; node; node = node.previousSibling) {
    const marker = node.nodeType === Node.ELEMENT_NODE && node.classList.contains('tdiff-removed-block');
    // Before the first block only the diff's marks of what was removed there
    // go with it; text there ends the raw HTML before.
    if (started && !marker) break;
    if (node.nodeType === Node.ELEMENT_NODE && !marker) {
      const at = blockLineOf(node);
      if (at !== null && at < line) break;
      if (at === null) unlined = true;
      if (at === line) started = true;
    }
    doomed.push(node);
  }
  if (unlined && !started) return false;
  for (const node of doomed) node.remove();
  if (parent !== article && !parent.firstChild) parent.remove();
  return true;
}

// Footnotes are numbered as their references are drawn: text that refers to
// one or defines one (NOTE_SYNTAX) is not drawn twice.

// A block is drawn again with the chunk that goes on with it up to this
// length. A longer one (a table, a list or fenced code of thousands of lines)
// is continued instead where that shows what the whole text shows: the chunk
// is drawn as the block's next rows, items or lines, which join it, so an
// append costs what the chunk costs. Any other long block is drawn again.
const REDRAWN_MOST = 64 * 1024;

// The block that ends the article (in a long document's last piece), past
// the marks of a rendered diff; null where there is none.
function lastBlock(article) {
  let block = lastBlocksParent(article).lastElementChild;
  while (block?.classList.contains('tdiff-removed-block')) block = block.previousElementSibling;
  return block;
}

// Blocks that a blank line ends whatever follows it.
const ENDED_BY_BLANK_LINE = 'p, h1, h2, h3, h4, h5, h6, hr, blockquote, pre.tandro-fence, .tandro-table-scroll';

// Whether `node` is text a reader sees: the text of a tight list's item is
// the item's own, a loose one's is in paragraphs.
const readableText = (node) => node.nodeType === Node.TEXT_NODE && node.data.trim() !== '';

// How a chunk goes on with the long block `block`, drawn from `tail` (the
// text from where the block starts up to the chunk): the text drawn again
// from the tail (from `from` on), preceded by `prefix`, makes the chunk parse
// as the block's continuation; `drop()` takes away what is drawn again, the
// continuation's parts go into `into()`, and `part(first)` is the element of
// its first block that holds them, past its first `skip` children. `from` is
// the tail's length where only the chunk is drawn. `{ alone: true }` where
// the block ended and the chunk is drawn on its own; null where the block is
// drawn again.
function continuationOf(block, tail, tailLine) {
  const lastLineStart = tail.lastIndexOf('\n', tail.length - 2) + 1;
  const lastLine = tail.slice(lastLineStart);
  // A blank line ended the block, and a paragraph would start anew here: a
  // list item or an indented line starts anew too, but in a list or in
  // indented code.
  if (lastLine.trim() === '' && lastLine.endsWith('\n') && block?.matches(ENDED_BY_BLANK_LINE)) {
    return blockStartsAround(`${tail}x\n`, tail.length).atJoint ? { alone: true } : null;
  }
  // A line cut in its middle: `partial` is its start.
  const partial = tail.endsWith('\n') ? '' : lastLine;
  if (block?.matches('pre.tandro-fence')) {
    const opener = openFenceAtEnd(tail);
    const code = block.querySelector('code');
    // Code goes on as written, but for a line that may yet close it.
    if (opener === null || !code || (partial !== '' && /^[ \t]*(?:`*|~*)$/.test(partial))) return null;
    return {
      prefix: `${opener}\n`,
      from: tail.length,
      into: () => code,
      part: (first) => (first?.matches('pre.tandro-fence') ? first.querySelector('code') : null),
    };
  }
  if (block?.classList.contains('tandro-table-scroll')) {
    const head = tableHeadOf(tail);
    const table = block.querySelector('table');
    const body = table?.tBodies[0];
    if (!head || !body || lastLine.trim() === '') return null;
    // A row cut in its middle is drawn again whole: the last row drawn, if
    // it is drawn from that line.
    const row = partial === '' ? null : body.rows[body.rows.length - 1];
    if (partial !== '' && row?.getAttribute('data-source-line') !== String(lineIn(tail, lastLineStart, tailLine))) {
      return null;
    }
    return {
      prefix: head,
      from: partial === '' ? tail.length : lastLineStart,
      skip: 0,
      drop: () => row && dropFrom(row),
      into: () => body,
      // A chunk that ends the table at once has it end where it is.
      part: (first) =>
        first?.classList.contains('tandro-table-scroll')
          ? (first.querySelector('tbody') ?? document.createElement('tbody'))
          : null,
    };
  }
  if (block?.matches('ul, ol')) return listContinuation(block, tail);
  return null;
}

// The line of offset `at` in `tail`, whose first line is line `tailLine`.
function lineIn(tail, at, tailLine) {
  let line = tailLine;
  for (let i = tail.indexOf('\n'); i >= 0 && i < at; i = tail.indexOf('\n', i + 1)) line++;
  return line;
}

// Takes away `node` and what follows it in its parent.
function dropFrom(node) {
  while (node.nextSibling) node.nextSibling.remove();
  node.remove();
}

// How a chunk goes on with the long list `list`, drawn from `tail`: its last
// top-level item is drawn again with the chunk, after a first item that is
// left out, which gives the items drawn the list's kind and tightness. Its
// items, lazy lines, nested lists and code go on as in the whole text.
// Null where the list's items are not those the text's lines tell, or where
// the items drawn would make a tight list loose: the list is drawn again.
function listContinuation(list, tail) {
  const found = listAtEnd(tail);
  const ordered = found?.marker.length === 2;
  const items = Array.from(list.children).filter((child) => child.tagName === 'LI');
  if (!found || (list.tagName === 'OL') !== ordered || items.length !== found.items) return null;
  const loose = items.some((item) => Array.from(item.children).some((child) => child.tagName === 'P'));
  const tight = !loose && items.some((item) => Array.from(item.childNodes).some(readableText));
  if (!loose && !tight) return null;
  // A blank line before the last item, or the loose list's own, makes the
  // items loose.
  const blankBefore = /\n[ \t]*\n$/.test(tail.slice(0, found.last.offset));
  const last = items[items.length - 1];
  return {
    prefix: `${found.marker} x\n${loose || blankBefore ? '\n' : ''}`,
    from: found.last.offset,
    skip: 1,
    drawAgainOtherwise: true,
    drop: () => {
      // Comments drawn after the list are drawn again with it.
      while (list.nextSibling && list.nextSibling.nodeType !== Node.ELEMENT_NODE) list.nextSibling.remove();
      dropFrom(last);
    },
    into: () => list,
    part: (first) => {
      if (first?.tagName !== list.tagName) return null;
      const left = first.firstElementChild;
      // Tight where the list is: the item left out has no paragraph.
      if (!loose && Array.from(left?.children ?? []).some((child) => child.tagName === 'P')) return null;
      return first;
    },
  };
}

// Appends Markdown that follows what is shown (`previous`): the chunk is
// rendered with the env of the text before it, so footnotes are numbered on
// and references defined earlier resolve, and the footnote list moves after
// it. A chunk ends at any line, inside a paragraph, a list or fenced code:
// the block the text before it ended in is drawn again, with the chunk.
// Answers the elements added, or null when only rendering the whole text
// again shows it as the whole text would (the chunk defines a label that
// text before it referred to and missed, or a footnote it may refer to, or
// the block to draw again has footnotes or raw HTML).
export function appendMarkdown(container, chunk, lineOffset, previous) {
  const article = container.querySelector('[data-tandro-view="markdown"]');
  if (!article) return [];
  const stream = shown?.article === article ? shown : null;
  if (!stream) {
    const fragment = markdownToFragment(chunk, lineOffset);
    const nodes = Array.from(fragment.childNodes);
    article.appendChild(fragment);
    return nodes.filter((node) => node.nodeType === Node.ELEMENT_NODE);
  }
  const { env } = stream;
  // The pieces the worker wrote leave in the env what they leave there on the page.
  if (stream.unparsed) {
    for (const piece of stream.unparsed) markdown.advance(piece.text, piece.lineOffset, env);
    stream.unparsed = null;
  }
  // Scanned from where the last block of the text before began.
  const from = stream.blocksFrom ?? { offset: 0, line: 0 };
  const joined = previous.slice(from.offset) + chunk;
  const joint = previous.length - from.offset;
  const blocks = blockStartsAround(joined, joint);
  // The blocks from the last place the text may be cut before the chunk
  // (`tail`) are drawn again with it, unless they are too long to and the
  // chunk goes on with the last of them (`continued`) or starts anew after it.
  let tail = null;
  let tailLine = 0;
  let continued = null;
  let redrawnFrom = lineOffset + 1;
  if (!blocks.atJoint) {
    tail = joined.slice(blocks.before.offset, joint);
    tailLine = from.line + blocks.before.line + 1;
    redrawnFrom = tailLine;
    if (tail.length > REDRAWN_MOST) continued = continuationOf(lastBlock(article), tail, tailLine);
    if (continued?.alone) {
      tail = null;
      continued = null;
      redrawnFrom = lineOffset + 1;
    } else if (continued) {
      redrawnFrom = continued.from < tail.length ? lineIn(tail, continued.from, tailLine) : lineOffset + 1;
    }
  }
  // A label the chunk defines that text drawn before it referred to without
  // finding it: that text would render otherwise now.
  const { notes, links } = markdown.newLabels(joined, env);
  if (markdown.missedBefore(env, links, redrawnFrom)) return null;
  if (notes.length) {
    const referred = (stream.referred ??= { notes: new Set(), upTo: 0 });
    markdown.collectNoteReferences(previous.slice(referred.upTo), referred.notes);
    referred.upTo = previous.length;
    if (notes.some((key) => referred.notes.has(key))) return null;
  }
  const redrawn = tail === null ? '' : continued ? tail.slice(continued.from) : tail;
  if (NOTE_SYNTAX.test(redrawn)) return null;
  for (const node of stream.notes) node.remove();
  stream.notes = [];
  // Draws the tail again with the chunk: the text to render, or null where
  // that cannot be told apart from what is shown.
  const drawAgain = () => {
    if (!removeBlocksFrom(article, tailLine)) return null;
    markdown.forgetFrom(env, tailLine);
    return tail + chunk;
  };
  let text = chunk;
  let firstLine = lineOffset;
  if (continued) {
    if (continued.from < tail.length) markdown.forgetFrom(env, redrawnFrom);
    text = continued.prefix + tail.slice(continued.from) + chunk;
    firstLine = (continued.from < tail.length ? redrawnFrom - 1 : lineOffset) - countLines(continued.prefix);
  } else if (tail !== null) {
    text = drawAgain();
    if (text === null) return null;
    firstLine = tailLine - 1;
  }
  stream.blocksFrom = { offset: from.offset + blocks.last.offset, line: from.line + blocks.last.line };
  // Appended code is coloured at once, as a short document's is.
  const render = (markdownText, line) => {
    const lazy = env.tandroLazyHighlight;
    env.tandroLazyHighlight = false;
    try {
      return markdownToFragment(markdownText, line, env);
    } finally {
      env.tandroLazyHighlight = lazy;
    }
  };
  let fragment = render(text, firstLine);
  // The continuation of a long block joins it: its rows, items or lines.
  const joinedParts = [];
  const first = fragment.firstElementChild;
  const part = continued?.part(first);
  if (part) {
    continued.drop?.();
    if (continued.skip === undefined) {
      joinedParts.push(...part.children);
      continued.into().append(...part.childNodes);
    } else {
      // Whole elements, past those left out, as the whole text spaces them.
      let node = part.firstElementChild;
      for (let skipped = 0; node && skipped < continued.skip; skipped++) node = node.nextElementSibling;
      const moved = [];
      for (; node; node = node.nextSibling) moved.push(node);
      joinedParts.push(...moved.filter((moving) => moving.nodeType === Node.ELEMENT_NODE));
      continued.into().append(...moved);
    }
    first.remove();
  } else if (continued?.drawAgainOtherwise) {
    // The chunk does not go on with the block as it is drawn: the block is
    // drawn again, which a footnote in the chunk would count twice.
    if (NOTE_SYNTAX.test(tail) || NOTE_SYNTAX.test(chunk)) return null;
    text = drawAgain();
    if (text === null) return null;
    fragment = render(text, tailLine - 1);
  }
  const nodes = Array.from(fragment.childNodes);
  article.appendChild(fragment);
  stream.notes = appendNotes(article, env);
  return [...joinedParts, ...nodes, ...stream.notes].filter((node) => node.nodeType === Node.ELEMENT_NODE);
}
