// The rows of a long table below its first screen, in parts that are laid
// out alone and built as they come near the view.
import { emit, on } from '../api.js';
import { nextTask, sliceClock } from './slices.js';
import { state } from '../state.js';
import { columnLimit, columnWidths, fixTable, freezeColumns, rowsHtml } from './csvTable.js';

export const PART_ROWS = 1000;

// Rows below the first table come in parts of their own: the engine lays
// out a table whole, so each part is laid out alone, and only when it comes
// near the view (its height is estimated until then, and remembered after).
// A part keeps its rows and makes its elements later (see buildPart).
export function makePart(box, rows, lines, count, limit = columnLimit(box)) {
  const part = document.createElement('div');
  part.className = 'tandro-csv-part tandro-csv-pending';
  part.tandroRows = { rows, lines, count, limit };
  let shownLines = 0;
  for (const row of rows) {
    let most = 1;
    for (const value of row) if (value.indexOf('\n') >= 0) most = Math.max(most, value.split('\n').length);
    shownLines += most;
  }
  const height = Math.ceil(shownLines * (box.tandroRowHeight || 24));
  part.style.height = `${height}px`;
  part.style.containIntrinsicSize = `auto ${height}px`;
  return part;
}

// Making a table's elements is most of what an added part costs, and a part
// the user has not come to need not hold up the rows in view: parts near the
// view are built at once, the others one per task, in order, until all are
// in. Meanwhile `state.building` tells find and line reveal to wait, and the
// parts built are announced in order as an append is, so the rendered diff
// and link resolution see them.
const pending = {
  parts: new Set(), // placed and not built yet, in order
  observer: null, // builds the parts that come near the view
  building: false, // the parts far from the view are being built in tasks
};

function buildPart(part) {
  const source = part.tandroRows;
  if (!source) return;
  part.tandroRows = null;
  pending.parts.delete(part);
  pending.observer?.unobserve(part);
  // Parsed in a template's inert document, which is quicker than in the page's.
  const template = document.createElement('template');
  const raws = [];
  // Rows keep their stripes across parts: `count` holds the header row.
  const stripes = source.count % 2 === 0 ? ' class="tandro-csv-odd"' : '';
  template.innerHTML = `<table><tbody${stripes}>${rowsHtml(source.rows, source.lines, source.limit, raws)}</tbody></table>`;
  const table = template.content.firstElementChild;
  table.tandroRaws = raws;
  part.style.height = '';
  part.classList.remove('tandro-csv-pending');
  part.appendChild(table);
  const box = part.parentElement;
  if (!box) return;
  if (box.dataset.columnCount) fixTable(table, columnWidths(box));
  else freezeColumns(box);
}

// Announces the parts built since the last announcement that follow on from
// it without a gap, as an append would.
function announceBuilt(box) {
  state.building = pending.parts.size > 0;
  const queue = box?.tandroUnannounced;
  if (!queue || !box.isConnected) return;
  const nodes = [];
  while (queue.length && !queue[0].tandroRows) nodes.push(queue.shift());
  if (nodes.length) emit('appended', { root: box.parentElement, nodes, chunkType: 'csv' });
}

function watchNear(part) {
  if (typeof IntersectionObserver === 'undefined') return;
  pending.observer ??= new IntersectionObserver(
    (entries) => {
      const boxes = new Set();
      for (const entry of entries) {
        if (!entry.isIntersecting || !entry.target.tandroRows) continue;
        buildPart(entry.target);
        boxes.add(entry.target.parentElement);
      }
      for (const box of boxes) announceBuilt(box);
    },
    { rootMargin: '1500px 0px' }
  );
  pending.observer.observe(part);
}

async function buildInTasks() {
  if (pending.building) return;
  pending.building = true;
  try {
    const clock = sliceClock();
    await nextTask();
    for (;;) {
      if (clock.due()) await clock.yield();
      // A render of another document, or a print that built every part,
      // may have emptied the set meanwhile: nothing is left to build.
      const part = pending.parts.values().next().value;
      if (!part) break;
      if (!part.isConnected) {
        pending.parts.delete(part);
        continue;
      }
      buildPart(part);
      announceBuilt(part.parentElement);
    }
  } finally {
    pending.building = false;
    state.building = pending.parts.size > 0;
  }
}

// What is copied is what was selected: parts inside the selection are
// built before the engine takes its text.
function buildSelected() {
  const selection = document.getSelection();
  if (!selection || selection.isCollapsed || !pending.parts.size) return;
  const boxes = new Set();
  for (let i = 0; i < selection.rangeCount; i++) {
    const range = selection.getRangeAt(i);
    for (const part of Array.from(pending.parts)) {
      if (!part.isConnected || !range.intersectsNode(part)) continue;
      buildPart(part);
      boxes.add(part.parentElement);
    }
  }
  for (const box of boxes) announceBuilt(box);
}

// Every part built now: what is printed is the whole table.
function buildAll() {
  const boxes = new Set();
  for (const part of Array.from(pending.parts)) {
    if (part.isConnected) {
      buildPart(part);
      boxes.add(part.parentElement);
    } else pending.parts.delete(part);
  }
  for (const box of boxes) announceBuilt(box);
  state.building = false;
}

if (typeof window !== 'undefined') {
  // A table drawn while the document was hidden is measured once it shows.
  on('laidOut', ({ root }) => {
    // Tables are the document's own children: no need to search a long text.
    for (const box of root.querySelectorAll(':scope > [data-tandro-view="csv"]')) {
      if (box.querySelector(':scope > .tandro-csv-part')) freezeColumns(box);
    }
  });
  on('willRender', () => {
    pending.parts.clear();
    pending.observer?.disconnect();
    state.building = false;
  });
  window.addEventListener('beforeprint', buildAll);
  document.addEventListener('copy', buildSelected, true);
}

// Adds `rows`, starting on `lines`, in parts; returns the parts built at once.
export function addParts(box, rows, lines) {
  const parts = [];
  let count = Number(box.dataset.rowCount || '0');
  for (let start = 0; start < rows.length; start += PART_ROWS) {
    const slice = rows.slice(start, start + PART_ROWS);
    parts.push(makePart(box, slice, lines.slice(start, start + PART_ROWS), count));
    count += slice.length;
  }
  return placeParts(box, parts, count);
}

// Places unbuilt parts; those in or near the view are built at once (the
// rest follow in later tasks). Returns the parts built now, for the caller
// to announce.
export function placeParts(box, parts, count) {
  box.append(...parts);
  box.dataset.rowCount = String(count);
  box.tandroUnannounced ??= [];
  box.tandroUnannounced.push(...parts);
  for (const part of parts) pending.parts.add(part);
  state.building = true;
  const reach = window.innerHeight + 1500;
  for (const part of parts) {
    // A part with no box is not shown at all (the document is hidden).
    const rect = part.getBoundingClientRect();
    if (!rect.height || rect.top > reach) break;
    buildPart(part);
  }
  for (const part of parts) if (part.tandroRows) watchNear(part);
  const queue = box.tandroUnannounced;
  const built = [];
  while (queue.length && !queue[0].tandroRows) built.push(queue.shift());
  state.building = pending.parts.size > 0;
  buildInTasks();
  return built;
}

// Takes away the last row drawn (a row the next chunk goes on with),
// built or not.
export function dropLastRow(box) {
  const part = box.querySelector(':scope > .tandro-csv-part:last-child');
  if (part?.tandroRows) {
    part.tandroRows.rows.pop();
    part.tandroRows.lines.pop();
  } else {
    const table = part ? part.querySelector(':scope > table') : box.querySelector(':scope > table');
    const row = table?.tBodies[0]?.lastElementChild;
    // A header the chunk goes on with stays as it was drawn.
    if (!row) return false;
    const numbers = row.querySelectorAll('.tandro-num').length;
    if (numbers) table.tandroRaws?.splice(-numbers, numbers);
    row.remove();
  }
  if (part && !(part.tandroRows ? part.tandroRows.rows.length : part.querySelector('tr'))) {
    part.remove();
    pending.parts.delete(part);
    const queue = box.tandroUnannounced;
    if (queue?.includes(part)) queue.splice(queue.indexOf(part), 1);
  }
  box.dataset.rowCount = String(Number(box.dataset.rowCount || '0') - 1);
  return true;
}
