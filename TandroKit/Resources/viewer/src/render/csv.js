// CSV as a table: the first row is the header, numbers are right-aligned and
// shown with the chosen grouping and negative-number style. The first rows
// are drawn at once; the others follow in parts (csvParts.js), all sharing
// the first screen's column widths (csvTable.js).
import { format, text as textOf } from '../state.js';
import { csvRows, detectSeparator, formatNumber, parseNumber } from './csvParse.js';
import { addParts, dropLastRow, makePart, PART_ROWS, placeParts } from './csvParts.js';
import { queueHeadUpdate } from './csvHead.js';
import { sliceClock } from './slices.js';
import {
  applyWidths,
  COLUMN_BATCH,
  columnLimit,
  fitColumns,
  freezeColumns,
  headerHtml,
  rowHtml,
  rowsHtml,
  tableWritten,
  widenColumns,
} from './csvTable.js';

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

// Where the text shown so far ended: the line after it, and the row it
// ended inside (its text and line), which the next chunk goes on with.
function readTo(box, text, cursor) {
  box.tandroNextLine = cursor.next ?? 1;
  box.tandroOpenRow = cursor.open ? { text: text.slice(cursor.start), line: cursor.line } : null;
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
