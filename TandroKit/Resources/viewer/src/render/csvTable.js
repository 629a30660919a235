// A CSV table as HTML text, and the widths of its columns: measured once
// on the first screen and kept for every later part of the table.
import { escapeHtml } from '../sanitize.js';
import { formatNumber, parseNumber } from './csvParse.js';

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

export function columnLimit(box) {
  return box.tandroColumns ? box.tandroColumns.limit : Infinity;
}

export function rowHtml(row, line, limit, raws) {
  let html = `<tr data-source-line="${line}">`;
  const count = Math.min(row.length, limit);
  for (let c = 0; c < count; c++) html += cellHtml('td', row[c], raws);
  return html + '</tr>';
}

// `lines`: the line each row starts on (a quoted field may hold line breaks).
export function rowsHtml(rows, lines, limit, raws) {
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
export function tableWritten(box, raws) {
  const table = box.querySelector(':scope > table');
  table.tandroRaws = raws;
  alignHeader(table);
}

export function headerHtml(header, limit) {
  let html = '<table><thead><tr data-source-line="1">';
  const count = Math.min(header.length, limit);
  for (let c = 0; c < count; c++) html += cellHtml('th', header[c], null);
  return html + '</tr></thead><tbody>';
}

// Column widths of the first screen, kept for the rest: a table of fixed
// layout lays out added rows alone, where an automatic one measures every
// row again on each addition. A later, longer value widens its column by its
// length in characters (the table's font is monospaced), so nothing already
// laid out is measured again; only glyphs wider than a character wrap.
// Appended chunks come as tables of their own sharing these widths: the
// engine lays out a table whole, so one growing table would cost an append
// time in proportion to the rows so far.
export function freezeColumns(box) {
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
export function columnWidths(box) {
  const count = Number(box.dataset.columnCount || '0');
  const widths = [];
  for (let i = 0; i < count; i++) {
    const measured = box.tandroMeasured[i] ?? 0;
    const chars = box.tandroChars[i] ?? 0;
    widths.push(chars ? `max(${measured}px, calc(${chars}ch + 21px))` : `${measured}px`);
  }
  return widths;
}

export function fixTable(table, widths) {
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
export function applyWidths(box) {
  const widths = columnWidths(box);
  for (const table of box.querySelectorAll(':scope > table, :scope > .tandro-csv-part > table')) fixTable(table, widths);
}

// Characters a value takes on screen; numbers gain their group separators.
function shownLength(value) {
  const length = value.indexOf('\n') < 0 ? value.length : Math.max(...value.split('\n').map((line) => line.length));
  return /^[-+\u2212]?\d/.test(value) ? length + Math.floor(length / 3) : length;
}

// Widens the columns of a fixed table that `rows` hold longer values for.
export function widenColumns(box, rows) {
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
export function fitColumns(box, rows) {
  const count = Number(box.dataset.columnCount || '0');
  if (!count) return;
  const limit = columnLimit(box);
  let widest = count;
  for (const row of rows) if (Math.min(row.length, limit) > widest) widest = Math.min(row.length, limit);
  if (widest === count) return;
  for (let i = count; i < widest; i++) box.tandroMeasured[i] = 0;
  box.dataset.columnCount = String(widest);
}
