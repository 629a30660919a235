// The render and append commands: what the page shows.
import { defineCommand, emit } from './api.js';
import { state } from './state.js';
import { renderMarkdown, appendMarkdown } from './render/markdown.js';
import { renderCode, appendCode, sourceLanguage } from './render/code.js';
import { renderCsv, appendCsv } from './render/csv.js';
import { renderSvg, renderImage, releaseObjectUrls } from './render/media.js';
import { renderHtml, appendHtml } from './render/html.js';
import { renderPdf } from './render/pdf.js';
import { drawDiagrams, renderMermaidFile } from './render/mermaid.js';

const TEXT_TYPES = ['md', 'mmd', 'code', 'csv', 'svg', 'html', 'xslt'];
const KNOWN_TYPES = [...TEXT_TYPES, 'image', 'pdf'];

export function documentRoot() {
  return document.getElementById('tandro-document');
}

// Resolves once the browser has had the chance to paint what was just added.
export function afterPaint() {
  return new Promise((resolve) => {
    let done = false;
    const finish = () => {
      if (!done) {
        done = true;
        resolve();
      }
    };
    requestAnimationFrame(() => setTimeout(finish, 0));
    // A hidden page gets no animation frames; do not wait for one forever.
    setTimeout(finish, 250);
  });
}

function showsSource(type) {
  return type === 'code' || (state.viewMode === 'source' && TEXT_TYPES.includes(type));
}

function countLines(text) {
  let count = 0;
  for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) count++;
  return count;
}

// Draws `content` as `type`. Returns a promise that settles when everything,
// diagrams and PDF pages included, is drawn; "painted" fires as soon as the
// text itself is on screen.
async function render(content, type, lang) {
  const text = typeof content === 'string' ? content : '';
  const kind = KNOWN_TYPES.includes(type) ? type : 'code';
  const generation = ++state.renderGeneration;
  const timings = { started: performance.now() };
  lastTimings = timings;
  state.content = text;
  state.type = kind;
  state.lang = typeof lang === 'string' ? lang : null;
  emit('willRender', { type: kind });
  releaseObjectUrls();
  const root = documentRoot();
  root.replaceChildren();
  const source = showsSource(kind);
  document.body.dataset.renderType = kind;
  document.body.dataset.view = source ? 'source' : 'rendered';

  let pending = null;
  if (source) {
    renderCode(root, text, sourceLanguage(kind, state.lang));
  } else if (kind === 'md') {
    renderMarkdown(root, text);
  } else if (kind === 'csv') {
    renderCsv(root, text, state.lang);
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
  emit('rendered', { root, type: kind, view: document.body.dataset.view, generation });
  if (pending) await pending;
  if (generation !== state.renderGeneration) return false;
  emit('laidOut', { root, generation });
  await afterPaint();
  if (generation !== state.renderGeneration) return false;
  timings.painted = performance.now();
  emit('painted', { root, generation });
  await drawDiagrams(root, generation);
  timings.finished = performance.now();
  if (generation === state.renderGeneration) emit('diagramsDrawn', { root, generation });
  return generation === state.renderGeneration;
}

// Milliseconds of the last render, from its start: text painted, all drawn.
let lastTimings = null;
defineCommand('lastRenderTimings', () =>
  lastTimings && {
    painted: lastTimings.painted === undefined ? null : lastTimings.painted - lastTimings.started,
    finished: lastTimings.finished === undefined ? null : lastTimings.finished - lastTimings.started,
  }
);

function appendChunk(chunk, type) {
  if (typeof chunk !== 'string' || chunk === '' || state.type === null) return;
  const root = documentRoot();
  const lineOffset = countLines(state.content);
  const previous = state.content;
  state.content += chunk;
  const kind = state.type;
  let nodes = [];
  if (showsSource(kind)) {
    nodes = appendCode(root, chunk, sourceLanguage(kind, state.lang));
  } else if (kind === 'md') {
    nodes = appendMarkdown(root, chunk, previous === '' || previous.endsWith('\n') ? lineOffset : lineOffset + 1);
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
  drawDiagrams(root, state.renderGeneration);
}

defineCommand('render', render);
defineCommand('appendChunk', appendChunk);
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
