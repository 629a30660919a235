// Mermaid diagrams, drawn after the text is on screen, one at a time with a
// task between them so scrolling and the rest of the page stay responsive.
import { loadScript } from '../loader.js';
import { partsFor } from './diagramKinds.js';
import { afterPaint, nextTask } from './slices.js';
import { sanitizeSvg } from '../sanitize.js';
import { state, text } from '../state.js';
import { isDarkAppearance } from '../appearance.js';
import { defineCommand, on } from '../api.js';

let counter = 0;

// When the current render's first diagram had the library and when its
// image was put in place (performance.now()), for the render's timings: a
// fresh page's first diagram waits for the library's load and start.
const drawTimes = { library: undefined, firstDrawn: undefined };
export function diagramTimes() {
  return drawTimes;
}

// The sanitized drawing as the text of an image, with an intrinsic size so
// it keeps its proportions. The serializer declares the namespaces the
// drawing uses (xlink:href of a diagram with links included).
function sizedSvg(root) {
  const viewBox = (root.getAttribute('viewBox') || '').split(/[\s,]+/).map(Number);
  if (viewBox.length === 4 && viewBox[2] > 0 && viewBox[3] > 0) {
    root.setAttribute('width', String(Math.ceil(viewBox[2])));
    root.setAttribute('height', String(Math.ceil(viewBox[3])));
  }
  root.removeAttribute('style');
  return new XMLSerializer().serializeToString(root);
}

// The library's labels are drawn as SVG text here (the sanitizer keeps no
// HTML in a drawing), and two kinds of diagram were styled for HTML labels
// only. A mind map node whose shape leaves its label at the node's centre
// expects the text centred there, but SVG text starts there: a round root's
// label ran out of its circle. An entity diagram's relationship label took
// the line's colour for both its box and its text, which hid the text; the
// box takes the colour the theme gives relationship labels, the text the
// theme's text colour. Text drawn as HTML with SVG text to fall back on
// (a journey's sections and tasks) falls back, the HTML being gone; the
// fallback text carried the class that colours the box it sits on. A C4
// stereotype («person») comes with the width the library guessed for a font
// the desktop may not have, and was squeezed into it until its letters ran
// together: it keeps its own width, centred where the guess was.
function mendSvgLabels(drawing) {
  for (const html of drawing.querySelectorAll('switch > foreignObject')) {
    const fallback = html.nextElementSibling;
    if (html.firstElementChild || !fallback) continue;
    html.remove();
    for (const name of [...fallback.classList]) if (/-type-\d+$/.test(name)) fallback.classList.remove(name);
  }
  for (const text of drawing.querySelectorAll('.mindmap-node > .label[transform^="translate(0,"] text')) {
    text.setAttribute('text-anchor', 'middle');
  }
  if (drawing.getAttribute('aria-roledescription') === 'c4') {
    for (const text of drawing.querySelectorAll('text[textLength]')) {
      const width = Number(text.getAttribute('textLength'));
      const x = Number(text.getAttribute('x'));
      if (!(width > 0) || !Number.isFinite(x)) continue;
      text.removeAttribute('textLength');
      text.removeAttribute('lengthAdjust');
      text.setAttribute('x', String(x + width / 2));
      text.setAttribute('text-anchor', 'middle');
    }
  }
  const er = drawing.getAttribute('aria-roledescription') === 'er';
  if (er) {
    for (const label of drawing.querySelectorAll('.edgeLabel .label')) {
      for (const box of label.querySelectorAll('rect.background')) box.classList.add('relationshipLabelBox');
      for (const text of label.querySelectorAll('text')) text.setAttribute('fill', 'currentColor');
    }
  }
  mendEdgeLabels(drawing, er);
}

// The library's padding between an edge label's text and its box.
const LABEL_PADDING = 2;

// A label box's place and size, as its attributes give them.
function boxOf(box) {
  return ['x', 'y', 'width', 'height'].map((name) => Number(box.getAttribute(name)));
}

// An edge's label is its text on a box, placed by the box's size as if the
// box began where the text does; it begins a padding before, so the label
// sat that much off its line. An entity diagram's text is also measured
// where the library puts it first, at the drawing's font size, and then
// drawn in the smaller size its relationship labels have: the box came out
// wider than the text, the text off centre. Those are measured again as
// drawn. The box was half transparent, so the line showed through the
// words; it takes its colour without the transparency.
function mendEdgeLabels(drawing, remeasure) {
  const labels = [];
  for (const label of drawing.querySelectorAll('.edgeLabel > .label')) {
    const box = label.querySelector(':scope > g > rect.background');
    const text = box && box.parentNode.querySelector(':scope > text');
    if (!text) continue;
    const [x, y, width, height] = boxOf(box);
    const placed = /^translate\(([-\d.e]+),\s*([-\d.e]+)\)$/.exec(label.getAttribute('transform') || '');
    // Only a label placed by its box's size, as the library places them.
    if (!placed || ![x, y, width, height].every(Number.isFinite)) continue;
    if (Math.abs(Number(placed[1]) + width / 2) > 0.01 || Math.abs(Number(placed[2]) + height / 2) > 0.01) continue;
    labels.push({ label, box, text });
  }
  if (!labels.length) return;
  if (remeasure) {
    laidOutInPage(drawing, labels.map(({ label }) => label.parentNode), () => {
      for (const { box, text } of labels) {
        const drawn = text.getBBox();
        if (!(drawn.width > 0)) continue;
        box.setAttribute('x', String(drawn.x - LABEL_PADDING));
        box.setAttribute('y', String(drawn.y - LABEL_PADDING));
        box.setAttribute('width', String(drawn.width + 2 * LABEL_PADDING));
        box.setAttribute('height', String(drawn.height + 2 * LABEL_PADDING));
      }
    });
  }
  for (const { label, box } of labels) {
    const [x, y, width, height] = boxOf(box);
    label.setAttribute('transform', `translate(${-(x + width / 2)}, ${-(y + height / 2)})`);
  }
  for (const style of drawing.querySelectorAll('style')) style.textContent = opaqueLabelBoxes(style.textContent);
}

// The drawing's `parts` laid out in the page while `measure` runs, in an
// SVG element of the drawing's id and styles, out of sight in a box of its
// own, and put back in their places before anything is painted. Only the
// parts: the whole drawing took twice as long.
function laidOutInPage(drawing, parts, measure) {
  const places = parts.map((part) => [part, part.parentNode, part.nextSibling]);
  const svg = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
  svg.id = drawing.id;
  for (const style of drawing.querySelectorAll('style')) svg.append(style.cloneNode(true));
  const group = document.createElementNS('http://www.w3.org/2000/svg', 'g');
  group.append(...parts);
  svg.append(group);
  const holder = document.createElement('div');
  holder.className = 'tandro-mermaid-measure';
  holder.append(svg);
  document.body.append(holder);
  try {
    measure();
  } finally {
    holder.remove();
    for (const [part, parent, next] of places.reverse()) parent.insertBefore(part, next);
  }
}

// A label box's rules (`.edgeLabel rect`, `.edgeLabel .label rect`, an
// entity diagram's `.relationshipLabelBox`) with full opacity and their
// colour made opaque.
const LABEL_BOX_RULE = /([^{}]*)\{([^{}]*)\}/g;
const LABEL_BOX_SELECTOR = /(?:\.edgeLabel(?:\s+\.label)?\s+rect|\.relationshipLabelBox)$/;
function opaqueLabelBoxes(css) {
  return css.replace(LABEL_BOX_RULE, (rule, selectors, body) => {
    if (!selectors.split(',').some((selector) => LABEL_BOX_SELECTOR.test(selector.trim()))) return rule;
    const opaque = body
      .replace(/(^|;)(\s*opacity\s*:)[^;]*/g, (_, start, name) => `${start}${name}1`)
      .replace(/(^|;)(\s*fill\s*:)([^;]*)/g, (_, start, name, value) => start + name + opaqueColour(value));
    return `${selectors}{${opaque}}`;
  });
}

let colourCanvas = null;
// A colour seen through without its transparency; an opaque colour, one
// meant not to be seen and any other value as they are.
function opaqueColour(value) {
  const colour = value.trim();
  if (!CSS.supports('color', colour)) return value;
  colourCanvas ??= document.createElement('canvas').getContext('2d');
  colourCanvas.fillStyle = '#000';
  colourCanvas.fillStyle = colour;
  const rgba = /^rgba\((\d+), (\d+), (\d+), ([\d.]+)\)$/.exec(colourCanvas.fillStyle);
  return rgba && Number(rgba[4]) > 0 ? `rgb(${rgba[1]}, ${rgba[2]}, ${rgba[3]})` : value;
}

// The first drawing costs more than later ones: the sanitizer's and
// serializer's code is compiled on first use, and the engine sets up for its
// first SVG image. An idle page goes through them once with a small drawing.
// A page waiting for the library does not: the library arrives while the
// text is shown, and its start would wait for the small drawing longer than
// the first drawing gains from it.
let warm = false;
function warmDrawing() {
  if (warm) return;
  warm = true;
  const drawing = sanitizeSvg(
    '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 8 8"><style>.a{fill:#000}</style>' +
      '<g class="a"><rect width="4" height="4"/><path d="M0 0L8 8"/><text x="1" y="6">a</text></g></svg>'
  );
  if (drawing) new Image().src = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(sizedSvg(drawing))}`;
}

function showError(box, source, error) {
  const note = document.createElement('div');
  note.className = 'tandro-mermaid-error';
  const title = document.createElement('p');
  title.textContent = text('ui', 'mermaidFailed');
  const detail = document.createElement('pre');
  detail.textContent = String((error && error.message) || error || '').slice(0, 2000);
  const code = document.createElement('pre');
  code.className = 'tandro-mermaid-source';
  code.textContent = source;
  note.append(title, detail, code);
  box.replaceChildren(note);
}

// Draws one diagram; answers once its image is in place or an error is
// shown, with a promise of the image loaded (or failed).
async function drawOne(box, generation) {
  const sourceNode = box.querySelector('.tandro-mermaid-source');
  // Kept: the drawing replaces the source, and a change of appearance draws again.
  box.tandroSource ??= sourceNode ? sourceNode.textContent : '';
  const source = box.tandroSource;
  const dark = isDarkAppearance();
  box.classList.add('tandro-mermaid-pending');
  try {
    const mermaid = await loadScript('mermaid.js', 'tandroMermaid');
    if (generation !== state.renderGeneration) return;
    drawTimes.library ??= performance.now();
    const svg = await mermaid.render(`tandro-mermaid-${++counter}`, source, dark);
    if (generation !== state.renderGeneration) return;
    warm = true;
    const drawing = sanitizeSvg(svg);
    if (!drawing) throw new Error('no drawing');
    mendSvgLabels(drawing);
    const clean = sizedSvg(drawing);
    const img = document.createElement('img');
    img.className = 'tandro-mermaid-image';
    img.alt = source.slice(0, 200);
    // A data URL: an object URL's image loads several times slower.
    img.src = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(clean)}`;
    let settle;
    const loaded = new Promise((resolve) => {
      settle = resolve;
      img.onload = resolve;
      img.onerror = resolve;
    });
    box.replaceChildren(img);
    drawTimes.firstDrawn ??= performance.now();
    // A data URL's image is in (or broken) by the next microtask; its load
    // event only follows the next frame, which the next diagram need not
    // wait for.
    queueMicrotask(() => {
      if (img.complete) settle();
    });
    box.classList.remove('tandro-mermaid-pending');
    box.tandroDark = dark;
    // Wrapped: an async function would wait for a promise it returns.
    return {
      loaded: loaded.then(() => {
        box.classList.add('tandro-mermaid-drawn');
        // The appearance changed while this one was being drawn.
        if (dark !== isDarkAppearance()) redrawForAppearance();
      }),
    };
  } catch (error) {
    if (generation === state.renderGeneration) showError(box, source, error);
  } finally {
    // Mermaid leaves its measuring nodes behind when a diagram fails.
    for (const stray of document.querySelectorAll('body > [id^="dtandro-mermaid-"], body > [id^="tandro-mermaid-"]')) stray.remove();
  }
  box.classList.remove('tandro-mermaid-pending');
  return undefined;
}

// Diagrams are drawn when they come near the view, those in view first, one
// per task so input is handled in between; the rest of a long document
// costs nothing until the reader gets there.
let observer = null;
const queue = [];
let draining = null;
// What each queued box's drawing settles: box -> resolve.
const waiting = new Map();

function finish(box, done) {
  const resolve = waiting.get(box);
  waiting.delete(box);
  if (resolve) Promise.resolve(done).then(resolve, resolve);
}

// `startNow`: the first diagram is drawn in this task (the render's own
// text has just been painted); every other one waits for a task of its own.
// Diagrams in view are drawn back to back; one only near the view waits for
// the frame that shows those drawn before it and for idle time, so drawing
// ahead of the reader never holds back what is on screen.
function drain(startNow = false) {
  if (!draining) {
    draining = (async () => {
      let yieldFirst = !startNow;
      while (queue.length) {
        const box = queue.shift();
        if (box.tandroGeneration !== state.renderGeneration || !box.isConnected) {
          finish(box);
          continue;
        }
        if (yieldFirst) await (waiting.has(box) ? nextTask() : afterPaint({ whenIdle: true }));
        yieldFirst = true;
        finish(box, (await drawOne(box, box.tandroGeneration))?.loaded);
      }
      draining = null;
    })();
  }
  return draining;
}

function inView(rect) {
  return rect.bottom > 0 && rect.top < window.innerHeight;
}

function nearView(entries) {
  for (const entry of entries) {
    if (!entry.isIntersecting) continue;
    observer.unobserve(entry.target);
    queue.push(entry.target);
  }
  if (queue.length) drain();
}

// The library's parts beyond mermaid.js that each on-demand module needs
// (the build's list; empty where the page runs unbundled).
/* global MERMAID_PART_KINDS */
const partKinds = typeof MERMAID_PART_KINDS === 'object' ? MERMAID_PART_KINDS : {};

const askedAhead = new Set();

// Loads the diagram library ahead of the first diagram (a document that has
// some is on its way), and fetches the parts its diagrams' types draw with
// alongside, so the first diagram does not wait for them; they run when a
// diagram needs them. A failure is reported by the diagram that needs it.
export function preloadDiagrams(keywords = []) {
  loadScript('mermaid.js', 'tandroMermaid').catch(() => {});
  for (const part of partsFor(keywords, partKinds)) {
    if (askedAhead.has(part)) continue;
    askedAhead.add(part);
    const link = document.createElement('link');
    link.rel = 'preload';
    link.as = 'script';
    link.href = part;
    document.head.appendChild(link);
  }
}

// A document window's page also loads the library once it is idle after a
// render, so the first diagram of a later document does not wait for it
// (fetching, compiling and starting it is most of a first drawing). Pages
// made for one picture leave it alone.
let preloadWhenIdle = false;
defineCommand('setDiagramPreload', (enabled) => {
  preloadWhenIdle = enabled === true;
});

export function preloadDiagramsWhenIdle() {
  if (!preloadWhenIdle) return;
  if (window.requestIdleCallback) window.requestIdleCallback(() => preloadDiagrams(), { timeout: 5000 });
  else setTimeout(() => preloadDiagrams(), 1000);
  // Nor for what a first drawing sets up.
  window.requestIdleCallback?.(() => warmDrawing());
}

// A new render forgets the diagrams of the document it replaces.
export function forgetDiagrams() {
  drawTimes.library = drawTimes.firstDrawn = undefined;
  observer?.disconnect();
  queue.length = 0;
  for (const box of [...waiting.keys()]) finish(box);
}

// Queues the diagram placeholders under `root` (or among `nodes`) that are
// not drawn yet. Answers, with their number, once those in view now are
// drawn; the others near the view follow. `startNow` draws the first one
// without waiting for a task of its own (a render that has just painted its
// text).
export async function drawDiagrams(root, generation, nodes = null, startNow = false) {
  const selector = '.tandro-mermaid:not(.tandro-mermaid-drawn):not(.tandro-mermaid-queued)';
  const boxes = [];
  for (const node of nodes ?? [root]) {
    if (node.nodeType !== Node.ELEMENT_NODE) continue;
    if (node.matches(selector)) boxes.push(node);
    boxes.push(...node.querySelectorAll(selector));
  }
  if (!boxes.length) return 0;
  observer ??= new IntersectionObserver(nearView, { rootMargin: '800px 0px' });
  // Those in view are drawn first and at once (a page without frames gets
  // no observer reports); the observer brings the others when near.
  const now = [];
  let below = false;
  for (const box of boxes) {
    box.classList.add('tandro-mermaid-queued');
    box.tandroGeneration = generation;
    // In document order: once one is below the view, so are the rest, and
    // they are not measured (a part of a long page far from the view is
    // laid out only when asked).
    if (!below) {
      const rect = box.getBoundingClientRect();
      if (inView(rect)) {
        now.push(box);
        continue;
      }
      below = rect.top >= window.innerHeight;
    }
    observer.observe(box);
  }
  const drawn = now.map((box) => new Promise((resolve) => waiting.set(box, resolve)));
  queue.unshift(...now);
  if (queue.length) drain(startNow && now.length > 0);
  await Promise.all(drawn);
  return now.length;
}

export function renderMermaidFile(container, source) {
  const box = document.createElement('div');
  box.className = 'tandro-mermaid tandro-mermaid-file';
  box.setAttribute('data-tandro-view', 'mermaid');
  box.setAttribute('data-source-line', '1');
  const pre = document.createElement('pre');
  pre.className = 'tandro-mermaid-source';
  pre.textContent = source;
  box.appendChild(pre);
  container.appendChild(box);
  return box;
}

// Diagrams drawn for the other appearance are drawn again, those in view
// first; each keeps its old drawing until the new one replaces it.
function redrawForAppearance() {
  const dark = isDarkAppearance();
  const stale = [...document.querySelectorAll('.tandro-mermaid.tandro-mermaid-drawn')].filter(
    (box) => typeof box.tandroDark === 'boolean' && box.tandroDark !== dark
  );
  if (!stale.length) return;
  for (const box of stale) box.classList.remove('tandro-mermaid-drawn', 'tandro-mermaid-queued');
  drawDiagrams(document, state.renderGeneration, stale);
}

on('appearanceChanged', redrawForAppearance);
