// A long table's header row kept in view while its rows scroll by.
import { on } from '../api.js';
import { freezeColumns } from './csvTable.js';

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
export function queueHeadUpdate() {
  if (!headFrame) headFrame = requestAnimationFrame(updateHeads);
}

if (typeof window !== 'undefined') {
  window.addEventListener('scroll', updateHeads, { passive: true });
  window.addEventListener('resize', queueHeadUpdate);
}
// Zoom and the code font change the columns' widths and where the real
// header is, with no scroll to tell.
on('metricsChanged', queueHeadUpdate);
