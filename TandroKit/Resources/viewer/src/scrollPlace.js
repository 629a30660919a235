// A place in the document as the reader sees it: the block at the top of the
// view and how far its top is from the view's top.
//
// Blocks off screen are laid out at an estimated height until they come near
// the view (content-visibility in styles/viewer.css), so one scroll offset
// means another place in the same document drawn again: which blocks were
// ever near the view decides the height above. A block and an offset into it
// mean the same place in every drawing, and keeping the block there while
// its neighbours get their real heights lands exactly.
import { state } from './state.js';

// Deep enough for a block inside a piece of a long document, a row in a
// source view's block or a table's row.
const MAX_DEPTH = 6;

function scroller() {
  return document.scrollingElement || document.documentElement;
}

// The index of the first child of `parent` whose box ends below the view's
// top, or -1: children in flow follow each other down the page.
function firstBelowTop(parent) {
  const children = parent.children;
  let low = 0;
  let high = children.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (children[middle].getBoundingClientRect().bottom > 0) high = middle;
    else low = middle + 1;
  }
  return low < children.length ? low : -1;
}

// The place at the view's top under `root`: the path of child indices to the
// block there and that block's offset from the view's top (zero or less).
export function placeAtTop(root) {
  const path = [];
  let element = root;
  for (let depth = 0; depth < MAX_DEPTH && element.firstElementChild; depth++) {
    const index = firstBelowTop(element);
    if (index < 0) break;
    const child = element.children[index];
    // Text runs inside a block wrap: their boxes do not follow each other.
    if (getComputedStyle(child).display.startsWith('inline')) break;
    path.push(index);
    element = child;
    // A block that starts below the top: nothing inside it is nearer.
    if (element.getBoundingClientRect().top >= 0) break;
  }
  return { path, offset: element.getBoundingClientRect().top };
}

// The element a place's path leads to under `root`, or null.
export function elementOfPlace(root, path) {
  let element = root;
  for (const index of path) {
    element = element.children[index];
    if (!element) return null;
  }
  return element;
}

// Frames a hold lasts at most, and frames in a row the element must stay put.
const MAX_CHECKS = 30;
const STILL_CHECKS = 2;

let holding = null;

// Stops keeping a place: the reader or another reveal moves the view now.
export function letGo() {
  holding = null;
}
for (const type of ['wheel', 'keydown', 'pointerdown', 'touchstart']) {
  window.addEventListener(type, letGo, { capture: true, passive: true });
}

// The next frame, or a moment where a hidden page draws none.
function nextCheck(check) {
  let done = false;
  const run = () => {
    if (!done) {
      done = true;
      check();
    }
  };
  requestAnimationFrame(() => setTimeout(run, 0));
  setTimeout(run, 250);
}

// Scrolls so that `element`'s top is `offset` from the view's top and keeps
// it there while the blocks around it get their real heights, until it stays
// put, the reader scrolls, or another document is drawn.
export function holdAt(element, offset) {
  const token = {};
  holding = token;
  const generation = state.renderGeneration;
  const view = scroller();
  let checks = 0;
  let still = 0;
  let setTop = null; // the scroll offset this hold set last, and where the element was then
  let setElementTop = null;
  const check = () => {
    if (holding !== token || generation !== state.renderGeneration || !element.isConnected) return;
    const top = view.scrollTop;
    const elementTop = element.getBoundingClientRect().top;
    // Scrolled by something else since: the view moved and the element with it.
    if (setTop !== null && Math.abs(top - setTop) >= 1 && Math.abs(elementTop - setElementTop + (top - setTop)) < 1) {
      holding = null;
      return;
    }
    const off = elementTop - offset;
    if (Math.abs(off) >= 0.5) {
      view.scrollTop = top + off;
      // At the end of the document the view goes no further: that is as near as it gets.
      still = view.scrollTop === top ? still + 1 : 0;
    } else {
      still++;
    }
    setTop = view.scrollTop;
    setElementTop = element.getBoundingClientRect().top;
    if (still >= STILL_CHECKS || ++checks >= MAX_CHECKS) {
      holding = null;
      return;
    }
    nextCheck(check);
  };
  check();
}

// Places the page reported as scroll offsets, by document and view: the host
// keeps the offset and sends it back, and the page puts the same place back.
const MAX_PLACES = 64;
const places = new Map();

function placeKey() {
  return `${document.body.dataset.view ?? ''}\n${state.docPath ?? ''}`;
}

// The view's scroll offset, its place under `root` remembered for it.
export function reportPosition(root) {
  const position = scroller().scrollTop;
  if (!root || position <= 0) return position;
  const key = placeKey();
  places.delete(key);
  places.set(key, { position, length: state.content.length, ...placeAtTop(root) });
  if (places.size > MAX_PLACES) places.delete(places.keys().next().value);
  return position;
}

// Scrolls to `position`: where the page reported it for this document as
// shown, to the place it was then; otherwise to the offset.
export function restorePosition(root, position) {
  const place = places.get(placeKey());
  const element =
    root && place && Math.abs(place.position - position) < 0.5 && place.length === state.content.length
      ? elementOfPlace(root, place.path)
      : null;
  if (element) {
    holdAt(element, place.offset);
    return;
  }
  letGo();
  scroller().scrollTop = position;
}
