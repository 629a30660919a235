// Zoom, scroll position, line reveal, fonts and the page's string tables.
import { defineCommand, emit, on } from './api.js';
import { state } from './state.js';
import { post } from './host.js';
import { documentRoot } from './document.js';
import { blockForLine, revealElement, rowForLine } from './sourceLines.js';
import { fragmentTarget } from './links.js';
import { holdAt, reportPosition, restorePosition } from './scrollPlace.js';

const ZOOM_STEP = 0.25;
const ZOOM_MIN = 0.5;
// The same limits as the zoom the host stores per file, so a zoom set here reopens as it was.
const ZOOM_MAX = 2;

function setZoom(zoom) {
  state.zoom = Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, zoom));
  document.documentElement.style.setProperty('--tandro-zoom', String(state.zoom));
  emit('metricsChanged');
}

// Zoom the user asked for in the page: reported to the host, which keeps it per file.
function changeZoom(zoom) {
  const before = state.zoom;
  setZoom(Math.round(zoom * 100) / 100);
  if (state.zoom === before) return;
  const body = { zoom: state.zoom };
  if (state.docPath) body.path = state.docPath;
  post('zoomChanged', body);
}

defineCommand('applyZoom', (zoom) => {
  if (typeof zoom === 'number' && Number.isFinite(zoom) && zoom > 0) setZoom(zoom);
});
defineCommand('zoomIn', () => changeZoom(state.zoom + ZOOM_STEP));
defineCommand('zoomOut', () => changeZoom(state.zoom - ZOOM_STEP));
defineCommand('zoomReset', () => changeZoom(1));

// Ctrl+wheel zooms the document, not the web view.
window.addEventListener(
  'wheel',
  (event) => {
    if (!event.ctrlKey || !event.isTrusted) return;
    event.preventDefault();
    if (event.deltaY < 0) changeZoom(state.zoom + ZOOM_STEP);
    else if (event.deltaY > 0) changeZoom(state.zoom - ZOOM_STEP);
  },
  { passive: false }
);

// Scroll position: the document's vertical offset in CSS pixels. An offset
// the page reported comes back as the place it was (see scrollPlace.js).
let pendingScroll = null;

defineCommand('currentScrollPosition', () => reportPosition(documentRoot()));
defineCommand('restoreScrollPosition', (position) => {
  if (typeof position === 'number' && Number.isFinite(position)) pendingScroll = Math.max(0, position);
  state.scrollPending = pendingScroll > 0;
});

function applyPendingScroll() {
  state.scrollPending = false;
  if (pendingScroll === null) return;
  restorePosition(documentRoot(), pendingScroll);
  pendingScroll = null;
}
on('laidOut', applyPendingScroll);
// A document kept as shown takes a position sent for its render all the same.
on('kept', applyPendingScroll);

// Line reveal: each request once, by its identifier; a line not shown yet
// waits for the render or append that brings it. The host sends a request
// after the render of its document: it belongs to that render, and a later
// render (another document) drops it.
let lastRevealId = null;
let pendingReveal = null; // { line or fragment, generation }

function lineElement(line) {
  const root = documentRoot();
  const row = rowForLine(root, line);
  if (row) return row;
  const block = blockForLine(root, line);
  // Past the last block only counts when the whole text is there.
  if (block && line > state.content.split('\n').length) return null;
  return block;
}

function tryReveal() {
  if (pendingReveal === null) return;
  if (pendingReveal.generation !== state.renderGeneration) {
    pendingReveal = null;
    return;
  }
  if (pendingReveal.fragment !== undefined) {
    // Shown where a link inside the document would show it; a heading
    // further down a long document may come with a later slice.
    const target = fragmentTarget(document, pendingReveal.fragment);
    if (!target) {
      if (!state.filling && !state.building) pendingReveal = null;
      return;
    }
    pendingReveal = null;
    pendingScroll = null;
    target.scrollIntoView({ block: 'start' });
    holdAt(target, target.getBoundingClientRect().top);
    return;
  }
  // A long document still filling in may not hold the line yet.
  if (state.filling || state.building) return;
  const element = lineElement(pendingReveal.line);
  if (!element) return;
  pendingReveal = null;
  pendingScroll = null;
  // Blocks just appended around it get their real heights only once near
  // the view: it is kept where it was put meanwhile.
  revealElement(element, { flash: true });
  holdAt(element, element.getBoundingClientRect().top);
}

// A line the page itself asks for (a jump bar's entry): while the text still
// fills in it waits, as the host's requests do, for the text that holds it.
export function revealLineWhenDrawn(line) {
  pendingReveal = { line: Math.floor(line), generation: state.renderGeneration };
  tryReveal();
}

defineCommand('revealLine', (id, line) => {
  if (id === lastRevealId || typeof line !== 'number' || line < 1) return;
  lastRevealId = id;
  pendingReveal = { line: Math.floor(line), generation: state.renderGeneration };
  tryReveal();
});
defineCommand('revealFragment', (id, fragment) => {
  if (id === lastRevealId || typeof fragment !== 'string' || fragment === '') return;
  lastRevealId = id;
  pendingReveal = { fragment, generation: state.renderGeneration };
  tryReveal();
});
on('laidOut', tryReveal);
on('kept', tryReveal);
on('appended', tryReveal);

// Fonts. Sizes come in points; CSS pixels are 1/96 inch.
function cssString(value) {
  return `"${String(value).replace(/[\\"]/g, '\\$&').replace(/[\n\r\f]/g, ' ')}"`;
}

function setMonoFamily(family) {
  const style = document.documentElement.style;
  if (typeof family === 'string' && family.trim() !== '') style.setProperty('--tandro-code-font-family', `${cssString(family)}, monospace`);
  else style.removeProperty('--tandro-code-font-family');
}

function setCodeSize(points) {
  const style = document.documentElement.style;
  if (typeof points === 'number' && Number.isFinite(points) && points > 0) style.setProperty('--tandro-code-font-size', `${(points * 96) / 72}px`);
  else style.removeProperty('--tandro-code-font-size');
}

defineCommand('setSystemFontSize', (points) => {
  if (typeof points === 'number' && Number.isFinite(points) && points > 0) {
    document.documentElement.style.setProperty('--tandro-ui-font-size', `${(points * 96) / 72}px`);
  }
});
defineCommand('setMonoFontFamily', setMonoFamily);
defineCommand('setCodeFontSize', setCodeSize);
defineCommand('applyCodeFont', (family, points) => {
  setMonoFamily(family);
  setCodeSize(points);
  emit('metricsChanged');
});

function table(value) {
  return value && typeof value === 'object' && !Array.isArray(value) ? value : {};
}
// The page's texts: the host's string table, one table per area.
defineCommand('setStrings', (value) => {
  const areas = table(value);
  for (const area of Object.keys(state.strings)) state.strings[area] = table(areas[area]);
});
defineCommand('setHostFeatures', (features) => {
  const value = table(features);
  state.hostFeatures = {
    loadMore: value.loadMore === true,
    spaceScroll: value.spaceScroll === true,
    referenceActivation: value.referenceActivation === true,
  };
});
