// CSV as a table: the first row is the header, numbers are right-aligned and
// shown with the chosen grouping and negative-number style.
import { emit, on } from '../api.js';
import { escapeHtml } from '../sanitize.js';
import { nextTask, sliceClock } from './slices.js';
import { format, state, text as textOf } from '../state.js';

export const csvFormat = { grouping: true, negativeStyle: 'plain' };
const NEGATIVE_STYLES = ['plain', 'triangle', 'red', 'triangleRed'];

export function setGrouping(value) {
  csvFormat.grouping = Boolean(value);
}

export function setNegativeStyle(value) {
  csvFormat.negativeStyle = NEGATIVE_STYLES.includes(value) ? value : 'plain';
}

// RFC 4180 fields: quoted fields may hold separators, quotes ("") and breaks.
// Rows come one at a time, so a long text can be shown as it is read. Runs
// of plain characters are found by search and taken whole, which halves the
// time of a large append's parse over going a character at a time.
//
// `cursor` follows the reading, for texts read in parts: its `line` is the
// line `text` starts on (1 unless given), and then, after each row, the line
// that row starts on, and `start` the row's offset in `text`; once all is
// read, `next` is the line after the text and `open` says whether the text
// ended inside its last row (inside a quoted field that goes on over lines,
// or in the middle of a line), which more text would go on with.
export function* csvRows(text, separator, cursor = {}) {
  const special = new RegExp(`[${separator.replace(/[\\\]^-]/g, '\\$&')}\n\r"]`, 'g');
  let line = cursor.line ?? 1;
  let rowLine = line;
  let rowStart = 0;
  let row = [];
  let field = '';
  let i = 0;
  const n = text.length;
  cursor.open = false;
  // The next line break at or after a place, found once for all the quoted
  // fields before it (-1: none after the last search).
  let lineBreak = -2;
  const breakFrom = (from) => {
    if (lineBreak !== -1 && lineBreak < from) lineBreak = text.indexOf('\n', from);
    return lineBreak;
  };
  while (i < n) {
    special.lastIndex = i;
    const match = special.exec(text);
    const at = match ? match.index : n;
    if (at > i) field += text.slice(i, at);
    if (!match) break;
    const c = text[at];
    if (c === '"') {
      if (field !== '') {
        // A quote inside an unquoted field is text.
        field += c;
        i = at + 1;
        continue;
      }
      // A quoted part: "" is a quote; an unterminated one runs to the end.
      let j = at + 1;
      for (;;) {
        const quote = text.indexOf('"', j);
        const stop = quote < 0 ? n : quote;
        for (let k = breakFrom(j); k >= 0 && k < stop; k = breakFrom(k + 1)) line++;
        if (quote < 0) {
          field += text.slice(j);
          j = n;
          cursor.open = true;
          break;
        }
        field += text.slice(j, quote);
        if (text[quote + 1] === '"') {
          field += '"';
          j = quote + 2;
          continue;
        }
        j = quote + 1;
        break;
      }
      i = j;
    } else if (c === separator) {
      row.push(field);
      field = '';
      i = at + 1;
    } else {
      row.push(field);
      cursor.line = rowLine;
      cursor.start = rowStart;
      yield row;
      row = [];
      field = '';
      i = at + (c === '\r' && text[at + 1] === '\n' ? 2 : 1);
      if (c === '\n' || i === at + 2) line++;
      rowLine = line;
      rowStart = i;
    }
  }
  cursor.next = line;
  if (field !== '' || row.length > 0 || cursor.open) {
    row.push(field);
    cursor.line = rowLine;
    cursor.start = rowStart;
    cursor.open = true;
    yield row;
  }
}

export function parseCsv(text, separator) {
  return Array.from(csvRows(text, separator));
}

// Records read to choose the separator, and the text read for them at most.
const SNIFFED_ROWS = 50;
const SNIFFED_CHARS = 64 * 1024;

// The separator of a table: a tab where the file says so; else the one of
// comma, semicolon and tab that splits the first rows (read as CSV, so a
// separator inside quotes does not count) into as many fields as the header
// most often, and into the most fields where that ties.
export function detectSeparator(text, lang) {
  if (lang === 'tsv') return '\t';
  const sample = text.length > SNIFFED_CHARS ? text.slice(0, SNIFFED_CHARS) : text;
  let best = ',';
  let bestScore = [0, 0];
  for (const separator of [',', ';', '\t']) {
    const counts = [];
    for (const row of csvRows(sample, separator)) {
      counts.push(row.length);
      if (counts.length > SNIFFED_ROWS) break;
    }
    // The last row may be cut short by the sample.
    if (counts.length > 1 && (counts.length > SNIFFED_ROWS || sample !== text)) counts.pop();
    const fields = counts[0] ?? 1;
    if (fields < 2) continue;
    const score = [counts.filter((count) => count === fields).length, fields];
    if (score[0] > bestScore[0] || (score[0] === bestScore[0] && score[1] > bestScore[1])) {
      best = separator;
      bestScore = score;
    }
  }
  return best;
}

const NUMBER = /^([-+\u2212]?)(\d{1,3}(?:,\d{3})+|\d+)(?:\.(\d+))?$/;

// The parts of a plain number cell, or null for anything else. `shownAs`:
// the text as written where formatting would change more than its grouping
// and the style of its minus sign (a leading zero of a postcode or phone
// number, a plus sign, minus zero); null where it is formatted.
export function parseNumber(text) {
  const written = text.trim();
  const match = NUMBER.exec(written);
  if (!match) return null;
  const negative = match[1] === '-' || match[1] === '\u2212';
  const digits = match[2].replace(/,/g, '');
  const fraction = match[3] || '';
  const isZero = /^0*$/.test(digits) && /^0*$/.test(fraction);
  const formats = match[1] !== '+' && (digits.length === 1 || digits[0] !== '0') && !(negative && isZero);
  return { negative, digits, fraction, shownAs: formats ? null : written };
}

function groupDigits(digits) {
  return digits.replace(/\B(?=(\d{3})+(?!\d))/g, ',');
}

// The text and the colour class of a number cell under the current format.
export function formatNumber(number) {
  if (number.shownAs !== null) return { text: number.shownAs, red: false };
  const integer = csvFormat.grouping ? groupDigits(number.digits) : number.digits;
  const body = number.fraction ? `${integer}.${number.fraction}` : integer;
  if (!number.negative || /^0*$/.test(number.digits + number.fraction)) return { text: body, red: false };
  const style = csvFormat.negativeStyle;
  const sign = style === 'triangle' || style === 'triangleRed' ? '\u25B2' : '-';
  return { text: sign + body, red: style === 'red' || style === 'triangleRed' };
}

const SPECIAL = /[&<>"']/;

// Most cells hold nothing to escape; testing first saves five replacements.
function textHtml(value) {
  return SPECIAL.test(value) ? escapeHtml(value) : value;
}

// The pattern's work is skipped for the many cells that start with a
// character no number starts with.
function numberIn(value) {
  const c = value.charCodeAt(0);
  if (c < 128 && !(c >= 48 && c <= 57) && c !== 43 && c !== 45 && c > 32) return null;
  return parseNumber(value);
}

// A number cell keeps its text in `raws` (in the order of the cells), so a
// format change can draw it again; an attribute per cell costs the engine
// more to parse than the cell itself.
function cellHtml(tag, value, raws) {
  const number = raws && value !== '' ? numberIn(value) : null;
  if (!number) return `<${tag}>${textHtml(value)}</${tag}>`;
  const formatted = formatNumber(number);
  raws.push(value);
  const cls = formatted.red ? 'tandro-num tandro-negative' : 'tandro-num';
  return `<${tag} class="${cls}">${textHtml(formatted.text)}</${tag}>`;
}

// Columns drawn at first, and how many more each request adds: a table of
// 100,000 columns took most of a minute and more than a gigabyte to draw.
export const COLUMN_BATCH = 1000;

function columnLimit(box) {
  return box.tandroColumns ? box.tandroColumns.limit : Infinity;
}

function rowHtml(row, line, limit, raws) {
  let html = `<tr data-source-line="${line}">`;
  const count = Math.min(row.length, limit);
  for (let c = 0; c < count; c++) html += cellHtml('td', row[c], raws);
  return html + '</tr>';
}

// `lines`: the line each row starts on (a quoted field may hold line breaks).
function rowsHtml(rows, lines, limit, raws) {
  let html = '';
  for (let r = 0; r < rows.length; r++) html += rowHtml(rows[r], lines[r], limit, raws);
  return html;
}

// A header cell takes its column's alignment: right above a column whose
// filled cells in the first rows are all numbers.
function alignHeader(table) {
  const head = table.tHead?.rows[0];
  if (!head) return;
  const numeric = Array.from(head.cells, () => null);
  for (const row of table.tBodies[0]?.rows ?? []) {
    const count = Math.min(row.cells.length, numeric.length);
    for (let c = 0; c < count; c++) {
      const cell = row.cells[c];
      if (numeric[c] === false || cell.textContent === '') continue;
      numeric[c] = cell.classList.contains('tandro-num');
    }
  }
  numeric.forEach((number, c) => head.cells[c].classList.toggle('tandro-num-column', number === true));
}

// The table just written into `box` keeps its rows' raw texts, and its
// header takes its columns' alignment.
function tableWritten(box, raws) {
  const table = box.querySelector(':scope > table');
  table.tandroRaws = raws;
  alignHeader(table);
}

function headerHtml(header, limit) {
  let html = '<table><thead><tr data-source-line="1">';
  const count = Math.min(header.length, limit);
  for (let c = 0; c < count; c++) html += cellHtml('th', header[c], null);
  return html + '</tr></thead><tbody>';
}

// Counts the columns there are, as rows are drawn.
function countColumns(box, rows) {
  const columns = box.tandroColumns;
  let widest = columns.count;
  for (const row of rows) if (row.length > widest) widest = row.length;
  if (widest !== columns.count) {
    columns.count = widest;
    columnNote(box);
  }
}

// "Showing the first N of M columns" with a button for the next batch.
function columnNote(box) {
  const { limit, count } = box.tandroColumns;
  const previous = box.previousElementSibling;
  let note = previous && previous.classList.contains('tandro-csv-columns') ? previous : null;
  if (limit >= count) {
    note?.remove();
    return;
  }
  if (!box.parentNode) return;
  if (!note) {
    note = document.createElement('p');
    note.className = 'tandro-csv-columns';
    note.setAttribute('data-find-skip', '');
    box.before(note);
  }
  const message = document.createElement('span');
  message.textContent = format(textOf('ui', 'csvColumnsCut'), {
    shown: limit.toLocaleString(),
    total: count.toLocaleString(),
  });
  const button = document.createElement('button');
  button.type = 'button';
  button.textContent = textOf('ui', 'csvMoreColumns');
  button.addEventListener('click', () => {
    box.tandroColumns.limit += COLUMN_BATCH;
    drawColumns(box);
  });
  note.replaceChildren(message, ' ', button);
}

// Draws the table again, with the columns asked for, from the texts it was
// drawn from (kept rather than their parsed rows: this is rare).
function drawColumns(box) {
  const columns = box.tandroColumns;
  const separator = box.dataset.separator || ',';
  const drawn = Number(box.dataset.rowCount || '0');
  const all = [];
  const allLines = [];
  const cursor = {};
  // The texts as one: a quoted field may go on from one into the next.
  for (const row of csvRows(columns.texts.join(''), separator, cursor)) {
    if (all.length >= drawn) break;
    all.push(row);
    allLines.push(cursor.line);
  }
  const [header = [], ...rows] = all;
  const lines = allLines.slice(1);
  const first = rows.slice(0, FIRST_ROWS);
  const raws = [];
  box.innerHTML = `${headerHtml(header, columns.limit)}${rowsHtml(first, lines, columns.limit, raws)}</tbody></table>`;
  tableWritten(box, raws);
  box.tandroHead = null;
  box.tandroUnannounced = [];
  box.dataset.rowCount = String(all.length ? 1 + first.length : 0);
  delete box.dataset.columnCount;
  box.tandroChars = [];
  const later = rows.slice(FIRST_ROWS);
  if (later.length) {
    freezeColumns(box);
    fitColumns(box, later);
    widenColumns(box, later);
    addParts(box, later, lines.slice(FIRST_ROWS));
  }
  columnNote(box);
}

const FIRST_ROWS = 200;
const PART_ROWS = 1000;

// Column widths of the first screen, kept for the rest: a table of fixed
// layout lays out added rows alone, where an automatic one measures every
// row again on each addition. A later, longer value widens its column by its
// length in characters (the table's font is monospaced), so nothing already
// laid out is measured again; only glyphs wider than a character wrap.
// Appended chunks come as tables of their own sharing these widths: the
// engine lays out a table whole, so one growing table would cost an append
// time in proportion to the rows so far.
function freezeColumns(box) {
  const table = box.querySelector(':scope > table');
  if (!table || box.dataset.columnCount) return;
  // Not laid out (the document is hidden behind a patch view): measured
  // once it is shown, when a part is built or the page is laid out.
  if (!table.getBoundingClientRect().width) return;
  let widest = null;
  for (const row of table.rows) if (!widest || row.cells.length > widest.cells.length) widest = row;
  if (!widest || !widest.cells.length) return;
  box.tandroMeasured = Array.from(widest.cells, (cell) => Math.ceil(cell.getBoundingClientRect().width));
  const sample = table.tBodies[0]?.rows[0];
  box.tandroRowHeight = sample ? sample.getBoundingClientRect().height : 24;
  box.tandroChars = box.tandroChars || [];
  box.dataset.columnCount = String(widest.cells.length);
  applyWidths(box);
}

// The widths of every column as CSS lengths: measured, or wider where a
// later value is longer (padding and border of a cell beside its characters).
function columnWidths(box) {
  const count = Number(box.dataset.columnCount || '0');
  const widths = [];
  for (let i = 0; i < count; i++) {
    const measured = box.tandroMeasured[i] ?? 0;
    const chars = box.tandroChars[i] ?? 0;
    widths.push(chars ? `max(${measured}px, calc(${chars}ch + 21px))` : `${measured}px`);
  }
  return widths;
}

function fixTable(table, widths) {
  let colgroup = table.querySelector(':scope > colgroup');
  if (!colgroup) {
    colgroup = document.createElement('colgroup');
    table.prepend(colgroup);
  }
  while (colgroup.children.length < widths.length) colgroup.appendChild(document.createElement('col'));
  widths.forEach((width, i) => {
    if (colgroup.children[i].style.width !== width) colgroup.children[i].style.width = width;
  });
  const total = widths.length > 1 ? `calc(${widths.join(' + ')})` : widths[0] || '';
  const part = table.parentElement.classList.contains('tandro-csv-part') ? table.parentElement : null;
  const sized = part ?? table;
  if (sized.style.width !== total) sized.style.width = total;
  if (part) table.style.width = '100%';
  table.classList.add('tandro-csv-fixed');
}

// Set on the few column elements of each part, not inherited from the box:
// a change reaches no cell's style.
function applyWidths(box) {
  const widths = columnWidths(box);
  for (const table of box.querySelectorAll(':scope > table, :scope > .tandro-csv-part > table')) fixTable(table, widths);
}

// Characters a value takes on screen; numbers gain their group separators.
function shownLength(value) {
  const length = value.indexOf('\n') < 0 ? value.length : Math.max(...value.split('\n').map((line) => line.length));
  return /^[-+\u2212]?\d/.test(value) ? length + Math.floor(length / 3) : length;
}

// Widens the columns of a fixed table that `rows` hold longer values for.
function widenColumns(box, rows) {
  const chars = box.tandroChars;
  if (!chars) return;
  let grown = false;
  const limit = columnLimit(box);
  for (const row of rows) {
    const drawn = Math.min(row.length, limit);
    for (let i = 0; i < drawn; i++) {
      const length = shownLength(row[i]);
      if (length > (chars[i] ?? 0)) {
        chars[i] = length;
        grown = true;
      }
    }
  }
  if (grown && box.dataset.columnCount) applyWidths(box);
}

// Later rows with more columns than were measured add columns, sized by
// their characters, to every part.
function fitColumns(box, rows) {
  const count = Number(box.dataset.columnCount || '0');
  if (!count) return;
  const limit = columnLimit(box);
  let widest = count;
  for (const row of rows) if (Math.min(row.length, limit) > widest) widest = Math.min(row.length, limit);
  if (widest === count) return;
  for (let i = count; i < widest; i++) box.tandroMeasured[i] = 0;
  box.dataset.columnCount = String(widest);
}

// A long table shows its first rows at once; `rest(isCurrent)` adds the
// others in slices.
export function renderCsv(container, text, lang) {
  const separator = detectSeparator(text, lang);
  const cursor = {};
  const rows = csvRows(text, separator, cursor);
  const box = document.createElement('div');
  box.className = 'tandro-table-scroll tandro-csv';
  box.setAttribute('data-tandro-view', 'csv');
  box.dataset.separator = separator;
  const first = rows.next();
  const header = first.done ? [] : first.value;
  let count = first.done ? 0 : 1;
  box.tandroColumns = { limit: COLUMN_BATCH, count: 0, texts: [text] };
  box.tandroChars = [];
  container.appendChild(box);
  const shown = first.done ? [] : [header];
  let html = headerHtml(header, COLUMN_BATCH);
  const raws = [];
  let row = rows.next();
  for (; !row.done && count <= FIRST_ROWS; row = rows.next()) {
    html += rowHtml(row.value, cursor.line, COLUMN_BATCH, raws);
    count++;
    shown.push(row.value);
  }
  html += '</tbody></table>';
  box.innerHTML = html;
  tableWritten(box, raws);
  box.dataset.rowCount = String(count);
  countColumns(box, shown);
  if (row.done) {
    readTo(box, text, cursor);
    return { box, rest: null };
  }
  // The other rows are parsed in slices and added in parts, in one step.
  const limit = columnLimit(box);
  const rest = async (isCurrent) => {
    freezeColumns(box);
    const clock = sliceClock();
    const parts = [];
    let added = count;
    while (!row.done) {
      if (clock.due()) {
        await clock.yield();
        if (!isCurrent()) return false;
      }
      const slice = [];
      const lines = [];
      for (; !row.done && slice.length < PART_ROWS; row = rows.next()) {
        slice.push(row.value);
        lines.push(cursor.line);
      }
      fitColumns(box, slice);
      widenColumns(box, slice);
      parts.push(makePart(box, slice, lines, added, limit));
      countColumns(box, slice);
      added += slice.length;
    }
    if (!isCurrent()) return false;
    readTo(box, text, cursor);
    placeParts(box, parts, added);
    // More columns were asked for while the rows were built.
    if (columnLimit(box) !== limit) drawColumns(box);
    return true;
  };
  return { box, rest };
}

// Rows below the first table come in parts of their own: the engine lays
// out a table whole, so each part is laid out alone, and only when it comes
// near the view (its height is estimated until then, and remembered after).
// A part keeps its rows and makes its elements later (see buildPart).
function makePart(box, rows, lines, count, limit = columnLimit(box)) {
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
const unbuilt = new Set();
let nearObserver = null;
let building = false;

function buildPart(part) {
  const source = part.tandroRows;
  if (!source) return;
  part.tandroRows = null;
  unbuilt.delete(part);
  nearObserver?.unobserve(part);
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
  state.building = unbuilt.size > 0;
  const queue = box?.tandroUnannounced;
  if (!queue || !box.isConnected) return;
  const nodes = [];
  while (queue.length && !queue[0].tandroRows) nodes.push(queue.shift());
  if (nodes.length) emit('appended', { root: box.parentElement, nodes, chunkType: 'csv' });
}

function watchNear(part) {
  if (typeof IntersectionObserver === 'undefined') return;
  nearObserver ??= new IntersectionObserver(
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
  nearObserver.observe(part);
}

async function buildInTasks() {
  if (building) return;
  building = true;
  try {
    const clock = sliceClock();
    await nextTask();
    for (;;) {
      if (clock.due()) await clock.yield();
      // A render of another document, or a print that built every part,
      // may have emptied the set meanwhile: nothing is left to build.
      const part = unbuilt.values().next().value;
      if (!part) break;
      if (!part.isConnected) {
        unbuilt.delete(part);
        continue;
      }
      buildPart(part);
      announceBuilt(part.parentElement);
    }
  } finally {
    building = false;
    state.building = unbuilt.size > 0;
  }
}

// What is copied is what was selected: parts inside the selection are
// built before the engine takes its text.
function buildSelected() {
  const selection = document.getSelection();
  if (!selection || selection.isCollapsed || !unbuilt.size) return;
  const boxes = new Set();
  for (let i = 0; i < selection.rangeCount; i++) {
    const range = selection.getRangeAt(i);
    for (const part of Array.from(unbuilt)) {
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
  for (const part of Array.from(unbuilt)) {
    if (part.isConnected) {
      buildPart(part);
      boxes.add(part.parentElement);
    } else unbuilt.delete(part);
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
    unbuilt.clear();
    nearObserver?.disconnect();
    state.building = false;
  });
  window.addEventListener('beforeprint', buildAll);
  document.addEventListener('copy', buildSelected, true);
}

// Adds `rows`, starting on `lines`, in parts; returns the parts built at once.
function addParts(box, rows, lines) {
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
function placeParts(box, parts, count) {
  box.append(...parts);
  box.dataset.rowCount = String(count);
  box.tandroUnannounced ??= [];
  box.tandroUnannounced.push(...parts);
  for (const part of parts) unbuilt.add(part);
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
  state.building = unbuilt.size > 0;
  buildInTasks();
  return built;
}

// Where the text shown so far ended: the line after it, and the row it
// ended inside (its text and line), which the next chunk goes on with.
function readTo(box, text, cursor) {
  box.tandroNextLine = cursor.next ?? 1;
  box.tandroOpenRow = cursor.open ? { text: text.slice(cursor.start), line: cursor.line } : null;
}

// Takes away the last row drawn (a row the next chunk goes on with),
// built or not.
function dropLastRow(box) {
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
    unbuilt.delete(part);
    const queue = box.tandroUnannounced;
    if (queue?.includes(part)) queue.splice(queue.indexOf(part), 1);
  }
  box.dataset.rowCount = String(Number(box.dataset.rowCount || '0') - 1);
  return true;
}

// Later rows of the same table, with the same column widths. Chunks end at
// line breaks of the text, which may lie inside a quoted field: a row the
// text before the chunk ended inside is drawn again, whole.
export function appendCsv(container, chunk) {
  const box = container.querySelector('[data-tandro-view="csv"]');
  if (!box) return [];
  const open = box.tandroOpenRow;
  const text = open ? open.text + chunk : chunk;
  const cursor = { line: open ? open.line : box.tandroNextLine ?? 1 };
  const rows = [];
  const lines = [];
  for (const row of csvRows(text, box.dataset.separator || ',', cursor)) {
    rows.push(row);
    lines.push(cursor.line);
  }
  readTo(box, text, cursor);
  if (open && rows.length && !dropLastRow(box)) {
    rows.shift();
    lines.shift();
  }
  if (!rows.length) return [];
  // Widths measured from what is shown: the table so far is not measured again.
  freezeColumns(box);
  fitColumns(box, rows);
  widenColumns(box, rows);
  const added = addParts(box, rows, lines);
  if (box.tandroColumns) {
    box.tandroColumns.texts.push(chunk);
    countColumns(box, rows);
  }
  queueHeadUpdate();
  return added;
}

// Re-formats every number cell after a format change, without re-parsing.
export function reformatNumbers(root) {
  // The new texts may be wider: the first part is measured again once they
  // are in, and the later parts follow its widths.
  const frozen = Array.from(root.querySelectorAll('[data-tandro-view="csv"]')).filter((box) => box.dataset.columnCount);
  const counts = frozen.map((box) => Number(box.dataset.columnCount));
  for (const box of frozen) {
    const table = box.querySelector(':scope > table');
    table.querySelector(':scope > colgroup')?.remove();
    table.style.width = '';
    table.classList.remove('tandro-csv-fixed');
    delete box.dataset.columnCount;
  }
  for (const table of root.querySelectorAll('[data-tandro-view="csv"] table')) {
    const raws = table.tandroRaws;
    if (!raws) continue;
    const cells = table.querySelectorAll('.tandro-num');
    for (let i = 0; i < cells.length && i < raws.length; i++) {
      const number = parseNumber(raws[i]);
      if (!number) continue;
      const formatted = formatNumber(number);
      cells[i].textContent = formatted.text;
      cells[i].classList.toggle('tandro-negative', formatted.red);
    }
  }
  queueHeadUpdate();
  frozen.forEach((box, i) => {
    freezeColumns(box);
    // Columns only later parts have keep their place.
    if (!box.dataset.columnCount) return;
    fitColumns(box, [{ length: counts[i] }]);
    applyWidths(box);
  });
}

// The header row stays at the top while the rows scroll by: a copy of it,
// shown once the real one has gone above the view. The copy takes the real
// cells' measured widths, so it lines up whatever the table's layout; the
// page, not the table, scrolls sideways, so it moves along with the rows.
function headCopy(box, table) {
  const row = table.tHead?.rows[0];
  if (!row) return null;
  let head = box.tandroHead;
  if (!head) {
    head = document.createElement('div');
    head.className = 'tandro-csv-head';
    // Not part of the document: find, copy and the rendered diff pass it by.
    head.setAttribute('data-find-skip', '');
    head.setAttribute('aria-hidden', 'true');
    box.prepend(head);
    box.tandroHead = head;
    head.tandroFor = null;
  }
  // The cells' span, not the table's: later rows may have more columns.
  const cells = Array.from(row.cells, (cell) => cell.getBoundingClientRect());
  if (!cells.length) return null;
  const width = cells[cells.length - 1].right - cells[0].left;
  const key = cells.map((cell) => cell.width).join(' ');
  if (head.tandroFor === key) return head;
  head.tandroFor = key;
  const copy = document.createElement('table');
  const columns = document.createElement('colgroup');
  const names = document.createElement('tr');
  Array.from(row.cells).forEach((cell, i) => {
    const column = document.createElement('col');
    column.style.width = `${cells[i].width}px`;
    columns.appendChild(column);
    const name = document.createElement('td');
    name.textContent = cell.textContent;
    name.className = cell.className;
    names.appendChild(name);
  });
  const top = document.createElement('thead');
  top.appendChild(names);
  copy.append(columns, top);
  copy.style.width = `${width}px`;
  head.replaceChildren(copy);
  return head;
}

function updateHead(box) {
  const table = box.querySelector(':scope > table');
  if (!table || !table.tHead) return;
  if (!box.dataset.columnCount && box.querySelector(':scope > .tandro-csv-part')) freezeColumns(box);
  const real = table.tHead.getBoundingClientRect();
  const stuck = real.top < 0 && box.getBoundingClientRect().bottom > real.height;
  if (stuck) headCopy(box, table);
  box.classList.toggle('tandro-csv-stuck', stuck && !!box.tandroHead);
}

let headFrame = 0;
function updateHeads() {
  headFrame = 0;
  for (const box of document.querySelectorAll('[data-tandro-view="csv"]')) updateHead(box);
}

// Once per frame at most: appends and width changes come in bursts.
function queueHeadUpdate() {
  if (!headFrame) headFrame = requestAnimationFrame(updateHeads);
}

if (typeof window !== 'undefined') {
  window.addEventListener('scroll', updateHeads, { passive: true });
  window.addEventListener('resize', queueHeadUpdate);
}
// Zoom and the code font change the columns' widths and where the real
// header is, with no scroll to tell.
on('metricsChanged', queueHeadUpdate);
