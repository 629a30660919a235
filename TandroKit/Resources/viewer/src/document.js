// The render and append commands: what the page shows.
import { defineCommand, emit } from './api.js';
import { state } from './state.js';
import {
  appendMarkdown,
  forgetPendingWork,
  forgetWritten,
  prepareDefinitions,
  readAheadSettled,
  renderMarkdown,
  writeAhead,
} from './render/markdown.js';
import { withLineFeeds } from './render/markdownHtml.js';
import { renderCode, appendCode, forgetWrittenLines, sourceLanguage } from './render/code.js';
import { renderCsv, appendCsv } from './render/csv.js';
import { renderSvg, renderImage, releaseObjectUrls } from './render/media.js';
import { renderHtml, appendHtml } from './render/html.js';
import { renderPdf } from './render/pdf.js';
import { diagramTimes, drawDiagrams, forgetDiagrams, preloadDiagrams, preloadDiagramsWhenIdle, renderMermaidFile } from './render/mermaid.js';
import { diagramKeyword, markdownDiagramKeywords } from './render/diagramKinds.js';
import { afterPaint, discard, sliceClock, SMALL_TEXT, whileBuilding } from './render/slices.js';
import { RENDER_TYPES, TEXT_TYPES } from './renderTypes.js';

export function documentRoot() {
  return document.getElementById('tandro-document');
}

function showsSource(type) {
  return type === 'code' || (state.viewMode === 'source' && TEXT_TYPES.includes(type));
}

// Line breaks in state.content, counted once and then per chunk, so an
// append costs in proportion to the chunk; null until an append needs it.
let contentBreaks = null;

function countLines(text) {
  let count = 0;
  for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) count++;
  return count;
}

// An empty document root in place of `root`: the old one goes with what it
// holds (see discard), so a long document costs the next one no teardown.
// `newText`: the old one showed another text, so it goes soon (see discard);
// the same text in another view goes once that view is built, so a reader
// switching views waits for none of its teardown.
function emptyRoot(root, textLength, newText) {
  if (!root.firstChild) return root;
  if (textLength <= SMALL_TEXT) {
    root.replaceChildren();
    return root;
  }
  const fresh = root.cloneNode(false);
  // The old one gives up the id first: two at once would cost the next
  // look-up by id a walk over the whole page.
  discard(root, textLength, { soon: newText });
  root.after(fresh);
  return fresh;
}

// Draws `content` as `type`. Returns a promise that settles when everything,
// diagrams and PDF pages included, is drawn; "painted" fires as soon as the
// text itself is on screen. `inPlace` (Markdown drawn again over itself)
// builds the new document aside and puts it in place in one step, where the
// reader was, so the old one stays in view meanwhile. A view on its way out
// waits for it (see discard).
function render(content, type, lang, options) {
  return whileBuilding(draw(content, type, lang, options));
}

async function draw(content, type, lang, { inPlace = false, reuse = false, holdBelow = false } = {}) {
  const kind = RENDER_TYPES.includes(type) ? type : 'code';
  const source = showsSource(kind);
  let text = typeof content === 'string' ? content : '';
  // Rendered Markdown counts its lines as its parser does. Drawn again in
  // place, the text is the one shown, its line ends made already.
  const lineFeeds = kind === 'md' && !source;
  if (lineFeeds) text = withLineFeeds(text);
  if (!inPlace) afterCarriageReturn = lineFeeds && text !== content && content.endsWith('\r');
  cancelRedraw();
  const generation = ++state.renderGeneration;
  const shown = typeof state.content === 'string' ? state.content : '';
  state.filling = false;
  queuedAppends.length = 0;
  const timings = { started: performance.now() };
  lastTimings = timings;
  state.content = text;
  contentBreaks = null;
  state.type = kind;
  state.lang = typeof lang === 'string' ? lang : null;
  emit('willRender', { type: kind });
  releaseObjectUrls();
  forgetPendingWork(kind === 'md' && !source ? text : null);
  forgetDiagrams();
  let root = documentRoot();
  const aside = inPlace && kind === 'md' && !source ? document.createElement('div') : null;
  const isCurrent = () => generation === state.renderGeneration;
  document.body.dataset.renderType = kind;
  document.body.dataset.view = source ? 'source' : 'rendered';
  // A document hidden under a view that stands in for it (a diff being
  // built) is drawn after that view, old one taken down and all: the reader
  // waits for the view, not for it.
  while (root.hidden && state.standIn && !aside) {
    state.filling = true;
    await state.standIn;
    if (!isCurrent()) return false;
    state.filling = false;
  }
  // The rendered view keeps Markdown's line ends as its parser counts them.
  if (!aside) root = emptyRoot(root, shown.length, withLineFeeds(shown) !== withLineFeeds(text));
  // A document with diagrams loads their library while its text is parsed
  // and shown.
  if (kind === 'mmd') preloadDiagrams([diagramKeyword(text)]);
  else if (kind === 'md' && !source) {
    const keywords = markdownDiagramKeywords(text);
    if (keywords.size) preloadDiagrams(keywords);
  }

  let pending = null;
  let rest = null;
  let heldBack = null;
  let finish = null;
  if (source) {
    ({ rest, finish } = renderCode(root, text, sourceLanguage(kind, state.lang), { reuse }));
  } else if (kind === 'md') {
    // A long first text while more is to come is drawn a few view heights
    // down; the rest is kept back as chunks that come far below the reader
    // are: it is drawn with them, once. A place further down to go back to
    // needs the text there drawn.
    const held = holdBelow && !aside && state.textCut && !state.textEnds && !state.scrollPending;
    const drawnHeight = held ? window.innerHeight * (1 + FAR_VIEWPORTS) : Infinity;
    rest = renderMarkdown(aside ?? root, text, { reuse, drawnHeight }).rest;
  } else if (kind === 'csv') {
    rest = renderCsv(root, text, state.lang).rest;
  } else if (kind === 'mmd') {
    renderMermaidFile(root, text);
  } else if (kind === 'svg') {
    pending = renderSvg(root, text);
  } else if (kind === 'image') {
    pending = renderImage(root, text);
  } else if (kind === 'html' || kind === 'xslt') {
    pending = renderHtml(root, text);
  } else if (kind === 'pdf') {
    pending = renderPdf(root, text, generation);
  }
  if (rest) {
    // The first screen is painted before the rest fills in; until then the
    // features that need the whole document wait for "rendered".
    state.filling = true;
    if (kind === 'md' && !source) fillingIn = { generation, stop: false, waiters: [] };
    // Printing takes what is on the page: a view that can make the rest at
    // once does so, also before its first slice ran.
    const printNow = () => {
      if (isCurrent()) finish();
    };
    if (finish) window.addEventListener('beforeprint', printNow);
    try {
      await afterPaint();
      if (!isCurrent()) return false;
      timings.firstScreen = performance.now();
      // A document hidden under a view that stands in for it (a diff) fills in
      // after that view is built: the reader waits for the view, not for it.
      if (root.hidden && state.standIn) {
        await state.standIn;
        if (!isCurrent()) return false;
      }
      const filled = await rest(() => isCurrent() && !fillingIn?.stop);
      if (!filled) return false;
      if (filled !== true) heldBack = filled;
      // Text that came meanwhile is drawn after it.
      state.filling = undrawn !== null || heldBack !== null;
    } finally {
      if (finish) window.removeEventListener('beforeprint', printNow);
      filledIn(generation);
    }
  }
  if (heldBack) drawLater({ cut: true, ends: false }, false, heldBack);
  if (aside) {
    // In one step, where the reader was: no frame shows the old document gone.
    const scroller = document.scrollingElement ?? document.documentElement;
    const top = scroller.scrollTop;
    root.replaceChildren(...aside.childNodes);
    scroller.scrollTop = top;
  }
  emit('rendered', { root, type: kind, view: document.body.dataset.view, generation });
  appendQueued();
  if (pending) await pending;
  if (!isCurrent()) return false;
  emit('laidOut', { root, generation });
  await afterPaint();
  if (!isCurrent()) return false;
  timings.painted = performance.now();
  emit('painted', { root, generation });
  // Just painted: the first diagram in view needs no task of its own.
  // Drawn means on screen: the frame that shows the last image counts.
  if (await drawDiagrams(root, generation, null, true)) await afterPaint();
  timings.finished = performance.now();
  if (!isCurrent()) return false;
  emit('diagramsDrawn', { root, generation });
  markSettled(generation);
  preloadDiagramsWhenIdle();
  return true;
}

// Milliseconds of the last render, from its start: first screen painted
// (long documents only), the whole text laid out and painted, all drawn; of
// a render with diagrams also the diagram library at hand for the first one
// and that first one put in place.
let lastTimings = null;
const since = (time) => (time === undefined ? null : time - lastTimings.started);
defineCommand('lastRenderTimings', () =>
  lastTimings && {
    firstScreen: since(lastTimings.firstScreen),
    painted: since(lastTimings.painted),
    finished: since(lastTimings.finished),
    diagramLibrary: since(diagramTimes().library),
    firstDiagram: since(diagramTimes().firstDrawn),
  }
);

// Settles once the latest render has drawn everything it draws by itself
// (diagrams in view included), so a picture of the page can be taken
// without waiting for a quiet time. Waits for a render when none came yet.
let settledGeneration = 0;
const settleWaiters = [];
function markSettled(generation) {
  if (generation !== state.renderGeneration || undrawn !== null) return;
  settledGeneration = generation;
  for (const resolve of settleWaiters.splice(0)) resolve(true);
}
defineCommand('whenSettled', () =>
  settledGeneration > 0 && settledGeneration === state.renderGeneration
    ? Promise.resolve(true)
    : new Promise((resolve) => settleWaiters.push(resolve))
);

// Chunks that arrive while a render still fills in wait for it to finish,
// each with what the host said of the text when it came.
const queuedAppends = [];

// Markdown text that came but is not drawn yet: `whole` when the whole text
// is to be drawn again (a chunk defines what earlier text referred to),
// else the text from `from` (its length before, `line` its first line) is
// drawn as one chunk. It is drawn once no chunk has come for a moment, or
// at once when the host says the text is complete:
// - a stream defines its links chunk after chunk, and drawing the whole
//   text again for each would cost a whole render each time;
// - a chunk that comes while more is to come, far below where the reader
//   is, is seen by no one yet, and a later chunk may have it all drawn
//   again: drawn with the others, its work is done once.
// Meanwhile the chunks only join the text, and the page counts as filling
// in (a search or line reveal waits). A whole text drawn again is rendered
// in place for a reader further down (the old text stays in view until the
// new one is built); at the top it is drawn as any, its first screen at once.
const DRAW_QUIET_MS = 150;
// Text kept back far below the reader while the host says more is to come
// waits longer: a chunk late by a moment would have it drawn now and drawn
// whole again once the rest came. A chunk asked for far above the end (Load
// More) comes alone and waits as long: nobody sees it meanwhile.
const HELD_QUIET_MS = 500;
// More text not drawn than this is drawn with the rest as a new render (in
// pieces, a worker writing them) rather than appended to what is drawn.
const UNDRAWN_APPENDED_MOST = 1024 * 1024;
// The end of the text drawn further below the view than this many view
// heights is far from the reader.
const FAR_VIEWPORTS = 3;
let undrawn = null;
let undrawnTimer = null;

// The Markdown render whose rest is still being added ({ generation, stop,
// waiters }), or null. A chunk that comes meanwhile while more is to come
// is kept back (the text drawn will end far below the reader), and drawn
// after the rest once it is added; once more is kept back than is appended
// in one step, the rest stops: the whole text is drawn anyway.
let fillingIn = null;

function fillUnderWay() {
  return fillingIn?.generation === state.renderGeneration ? fillingIn : null;
}

function filledIn(generation) {
  if (fillingIn?.generation !== generation) return;
  const { waiters } = fillingIn;
  fillingIn = null;
  // After the render's own steps that follow (its "rendered").
  for (const resolve of waiters) Promise.resolve().then(resolve);
}

// `told`: what the host said with the chunk that came last.
function drawLater(told, whole, from = null) {
  if (undrawn === null) undrawn = { whole, held: from !== null, ...from };
  else {
    undrawn.whole ||= whole;
    // A first text's rest kept back after a chunk that came while it was written.
    if (from !== null && !(undrawn.from <= from.from)) Object.assign(undrawn, from, { held: true });
  }
  clearTimeout(undrawnTimer);
  state.filling = true;
  settledGeneration = 0;
  const quiet = undrawn.held && told.cut ? HELD_QUIET_MS : DRAW_QUIET_MS;
  undrawnTimer = setTimeout(drawUndrawn, told.ends ? 0 : quiet);
  if (!drawnWhole()) return;
  const fill = fillUnderWay();
  if (fill && !fill.stop) {
    fill.stop = true;
    forgetPendingWork();
  }
  if (!told.ends) prepareWhenIdle();
}

// Whether the text not drawn yet is to be drawn with the whole text.
function drawnWhole() {
  return undrawn.whole || state.content.length - undrawn.from > UNDRAWN_APPENDED_MOST;
}

// While more is to come, the worker reads ahead what the text so far
// defines, handed over when the page is idle between chunks: the whole text
// drawn then need not read it first.
let preparing = 0;
function prepareWhenIdle() {
  if (preparing || !window.requestIdleCallback || state.type !== 'md') return;
  preparing = requestIdleCallback(
    () => {
      preparing = 0;
      if (undrawn !== null) prepareDefinitions(state.content);
    },
    { timeout: 200 }
  );
}

function cancelRedraw() {
  clearTimeout(undrawnTimer);
  undrawnTimer = null;
  undrawn = null;
  if (preparing) cancelIdleCallback(preparing);
  preparing = 0;
}

// Waited for at most before the whole text is drawn: what the worker is
// still reading ahead, which the page would otherwise read itself first.
const READ_AHEAD_WAIT_MS = 300;

async function drawUndrawn() {
  if (undrawn === null) return;
  const whole = drawnWhole();
  const fill = fillUnderWay();
  if (!whole && fill) {
    // Appended once the text before it is whole.
    if (!undrawn.afterFill) {
      undrawn.afterFill = true;
      fill.waiters.push(() => {
        if (undrawn?.afterFill) drawUndrawn();
      });
    }
    return;
  }
  const { from, line } = undrawn;
  cancelRedraw();
  const scroller = document.scrollingElement ?? document.documentElement;
  // Chunks that came while the page waited to draw the text again are not
  // in it yet: the new render takes them as chunks that come while it fills in.
  const redraw = () => {
    const queued = queuedAppends.splice(0);
    render(state.content, state.type, state.lang, { inPlace: scroller.scrollTop > 0 });
    appendQueued(queued);
  };
  if (whole) {
    // Chunks that come meanwhile wait for the render (the page still fills in).
    const generation = state.renderGeneration;
    if (state.type === 'md' && !showsSource('md')) writeAhead(state.content);
    await readAheadSettled(state.content, READ_AHEAD_WAIT_MS);
    if (generation === state.renderGeneration) redraw();
    return;
  }
  // Long text is appended a slice at a time, a task each, so no frame waits
  // for all of it; chunks that come meanwhile wait, as during a render's
  // fill, and the page counts as filling in until the last slice is in.
  const generation = state.renderGeneration;
  const text = state.content;
  const clock = sliceClock();
  // Line breaks before the slice, as a chunk that started there would count them.
  let breaks = from === 0 || text[from - 1] === '\n' ? line : line - 1;
  for (let at = from; ; ) {
    const cut = sliceEnd(text, at);
    const last = cut === text.length;
    state.filling = !last;
    const slice = text.slice(at, cut);
    if (!drawMarkdownChunk(slice, at === from ? line : breaks, text.slice(0, at), 'md')) {
      redraw();
      return;
    }
    if (last) break;
    breaks += countLines(slice);
    at = cut;
    if (clock.due()) {
      await clock.yield();
      if (generation !== state.renderGeneration) return;
    }
  }
  appendQueued();
  markSettled(generation);
}

// Appends the chunks that waited (`queued`, taken from the queue), in order.
function appendQueued(queued = queuedAppends.splice(0)) {
  for (const [chunk, chunkType, told] of queued) appendChunk(chunk, chunkType, told);
}

// Text kept back is appended in slices of about this many characters, each
// ended at a line end: one costs about a frame.
const APPENDED_SLICE = 32 * 1024;

// Where the slice of `text` from `at` ends.
function sliceEnd(text, at) {
  if (text.length - at <= APPENDED_SLICE) return text.length;
  const lineEnd = text.indexOf('\n', at + APPENDED_SLICE);
  return lineEnd < 0 ? text.length : lineEnd + 1;
}

// Whether the end of the text drawn is far below the view.
function endFarBelow(root) {
  if (root.hidden) return false;
  return root.getBoundingClientRect().bottom > window.innerHeight * (1 + FAR_VIEWPORTS);
}

// A reader who comes near the end of the text drawn sees what is kept back
// below it drawn now.
window.addEventListener(
  'scroll',
  () => {
    if (!undrawn?.held || undrawnTimer === null || endFarBelow(documentRoot())) return;
    clearTimeout(undrawnTimer);
    undrawnTimer = setTimeout(drawUndrawn, 0);
  },
  { passive: true }
);

// The text drawn last ended in a carriage return: a chunk's first line feed
// ends that line.
let afterCarriageReturn = false;

// Appends `text`; `told` is what the host said of the text with it: more
// to come (`cut`), or this chunk ends it (`ends`).
function appendChunk(text, type, told) {
  if (typeof text !== 'string' || text === '' || state.type === null) return;
  const heldWhileFilling =
    told.cut && !told.ends && state.type === 'md' && !showsSource('md') && fillUnderWay() && !queuedAppends.length;
  if (state.filling && undrawnTimer === null && !heldWhileFilling) {
    queuedAppends.push([text, type, told]);
    return;
  }
  const lineFeeds = state.type === 'md' && !showsSource('md');
  const chunk = lineFeeds ? withLineFeeds(text, afterCarriageReturn) : text;
  afterCarriageReturn = text.endsWith('\r');
  if (chunk === '') return;
  const root = documentRoot();
  if (contentBreaks === null) contentBreaks = countLines(state.content);
  const lineOffset = contentBreaks;
  const previous = state.content;
  state.content += chunk;
  forgetWrittenViews();
  contentBreaks += countLines(chunk);
  if (undrawnTimer !== null) {
    drawLater(told, false);
    return;
  }
  const kind = state.type;
  let nodes = [];
  if (showsSource(kind)) {
    nodes = appendCode(root, chunk, sourceLanguage(kind, state.lang));
  } else if (kind === 'md') {
    const line = previous === '' || previous.endsWith('\n') ? lineOffset : lineOffset + 1;
    if (heldWhileFilling || (told.cut && !told.ends && endFarBelow(root))) {
      drawLater(told, false, { from: previous.length, line });
      return;
    }
    if (!drawMarkdownChunk(chunk, line, previous, type)) drawLater(told, true);
    return;
  } else if (kind === 'csv') {
    nodes = appendCsv(root, chunk);
  } else if (kind === 'html' || kind === 'xslt') {
    nodes = appendHtml(root, chunk);
  } else if (kind === 'mmd') {
    render(state.content, kind, state.lang);
    return;
  } else {
    return;
  }
  emit('appended', { root, nodes, chunkType: type });
}

// Draws Markdown `chunk` after `previous`, which is drawn; answers false,
// drawing nothing, where only the whole text drawn again shows it as the
// whole text would (see appendMarkdown).
function drawMarkdownChunk(chunk, line, previous, type) {
  const root = documentRoot();
  const nodes = appendMarkdown(root, chunk, line, previous);
  if (nodes === null) return false;
  emit('appended', { root, nodes, chunkType: type });
  drawDiagrams(root, state.renderGeneration, nodes);
  return true;
}

// The text of the host's last render, under the key it gave: a switch
// between the source and the rendered view draws it again without the host
// sending megabytes the page already holds. An append changes the text and
// drops it.
let kept = null;
defineCommand('render', (content, type, lang, key) => {
  kept = typeof key === 'number' && typeof content === 'string' ? { key, text: content } : null;
  forgetWrittenViews();
  return keepingRender(content, type, lang, { holdBelow: true });
});
// Throws (before drawing anything) when the page keeps no text under `key`:
// the host then sends the text. The kept text drawn as the page shows it
// already (the source under a diff that comes or goes) stays as it is:
// drawing a megabyte again costs the switch a frame or two.
defineCommand('renderKept', (key, type, lang) => {
  if (kept === null || kept.key !== key) throw new Error('no kept text');
  if (shows(type, lang)) {
    emit('kept', { root: documentRoot(), generation: state.renderGeneration });
    return Promise.resolve(true);
  }
  return keepingRender(kept.text, type, lang, { reuse: true });
});

// What the views of the kept text wrote (Markdown pieces, source lines) is
// written again for a new text or once an append changed it.
function forgetWrittenViews() {
  forgetWritten();
  forgetWrittenLines();
}

// Which render drew the kept text, and for which path: how it drew it is
// the page's state of that render (type, language, view).
let drawn = null;
function keepingRender(content, type, lang, options) {
  const promise = render(content, type, lang, options);
  drawn = kept && { generation: state.renderGeneration, docPath: state.docPath };
  return promise;
}

// Whether the page draws the kept text as `type` and `lang` in the current
// view, for the current path (relative links and images), already.
function shows(type, lang) {
  const kind = RENDER_TYPES.includes(type) ? type : 'code';
  return (
    drawn !== null &&
    drawn.generation === state.renderGeneration &&
    drawn.docPath === state.docPath &&
    state.type === kind &&
    state.lang === (typeof lang === 'string' ? lang : null) &&
    document.body.dataset.view === (showsSource(kind) ? 'source' : 'rendered')
  );
}
defineCommand('appendChunk', (chunk, type) => {
  kept = null;
  const told = { cut: state.textCut, ends: state.textEnds };
  state.textEnds = false;
  appendChunk(chunk, type, told);
});
// The render that follows redraws the document; features hear of the switch at once.
defineCommand('setViewMode', (mode) => {
  const next = mode === 'source' ? 'source' : 'rendered';
  if (state.viewMode === next) return;
  state.viewMode = next;
  emit('viewModeChanged', { viewMode: next });
});
defineCommand('setLineNumbers', (show) => {
  state.lineNumbers = Boolean(show);
  document.body.classList.toggle('tandro-line-numbers', state.lineNumbers);
});
defineCommand('setDocPath', (path) => {
  state.docPath = typeof path === 'string' ? path : null;
});
defineCommand('renameDocPath', (from, to) => {
  if (typeof to === 'string' && state.docPath === from) state.docPath = to;
});
