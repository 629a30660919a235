// CSV as a table: the first row is the header, numbers are right-aligned and
// shown with the chosen grouping and negative-number style.
import { escapeHtml } from '../sanitize.js';

export const csvFormat = { grouping: true, negativeStyle: 'plain' };
const NEGATIVE_STYLES = ['plain', 'triangle', 'red', 'triangleRed'];

export function setGrouping(value) {
  csvFormat.grouping = Boolean(value);
}

export function setNegativeStyle(value) {
  csvFormat.negativeStyle = NEGATIVE_STYLES.includes(value) ? value : 'plain';
}

// RFC 4180 fields: quoted fields may hold separators, quotes ("") and breaks.
export function parseCsv(text, separator) {
  const rows = [];
  let row = [];
  let field = '';
  let i = 0;
  let quoted = false;
  const n = text.length;
  while (i < n) {
    const c = text[i];
    if (quoted) {
      if (c === '"') {
        if (text[i + 1] === '"') {
          field += '"';
          i += 2;
          continue;
        }
        quoted = false;
        i++;
        continue;
      }
      field += c;
      i++;
      continue;
    }
    if (c === '"' && field === '') {
      quoted = true;
      i++;
    } else if (c === separator) {
      row.push(field);
      field = '';
      i++;
    } else if (c === '\n' || c === '\r') {
      row.push(field);
      rows.push(row);
      row = [];
      field = '';
      i += c === '\r' && text[i + 1] === '\n' ? 2 : 1;
    } else {
      field += c;
      i++;
    }
  }
  if (field !== '' || row.length > 0) {
    row.push(field);
    rows.push(row);
  }
  return rows;
}

export function detectSeparator(text, lang) {
  if (lang === 'tsv') return '\t';
  const firstLine = text.slice(0, Math.min(text.length, 4096)).split('\n', 1)[0];
  const counts = [',', ';', '\t'].map((sep) => [sep, firstLine.split(sep).length - 1]);
  counts.sort((a, b) => b[1] - a[1]);
  return counts[0][1] > 0 ? counts[0][0] : ',';
}

const NUMBER = /^([-+\u2212]?)(\d{1,3}(?:,\d{3})+|\d+)(?:\.(\d+))?$/;

// The parts of a plain number cell, or null for anything else.
export function parseNumber(text) {
  const match = NUMBER.exec(text.trim());
  if (!match) return null;
  return { negative: match[1] === '-' || match[1] === '\u2212', digits: match[2].replace(/,/g, ''), fraction: match[3] || '' };
}

function groupDigits(digits) {
  const trimmed = digits.replace(/^0+(?=\d)/, '');
  return trimmed.replace(/\B(?=(\d{3})+(?!\d))/g, ',');
}

// The text and the colour class of a number cell under the current format.
export function formatNumber(number) {
  const integer = csvFormat.grouping ? groupDigits(number.digits) : number.digits;
  const body = number.fraction ? `${integer}.${number.fraction}` : integer;
  const isZero = /^0*$/.test(number.digits) && /^0*$/.test(number.fraction);
  if (!number.negative || isZero) return { text: body, red: false };
  const style = csvFormat.negativeStyle;
  const sign = style === 'triangle' || style === 'triangleRed' ? '\u25B2' : '-';
  return { text: sign + body, red: style === 'red' || style === 'triangleRed' };
}

function cellHtml(tag, value) {
  const number = tag === 'td' ? parseNumber(value) : null;
  if (!number) return `<${tag}>${escapeHtml(value)}</${tag}>`;
  const formatted = formatNumber(number);
  const cls = formatted.red ? 'tandro-num tandro-negative' : 'tandro-num';
  return `<${tag} class="${cls}" data-raw="${escapeHtml(value)}">${escapeHtml(formatted.text)}</${tag}>`;
}

function rowsHtml(rows, firstLine) {
  let html = '';
  for (let r = 0; r < rows.length; r++) {
    html += `<tr data-source-line="${firstLine + r}">`;
    for (const value of rows[r]) html += cellHtml('td', value);
    html += '</tr>';
  }
  return html;
}

export function renderCsv(container, text, lang) {
  const separator = detectSeparator(text, lang);
  const rows = parseCsv(text, separator);
  const box = document.createElement('div');
  box.className = 'tandro-table-scroll tandro-csv';
  box.setAttribute('data-tandro-view', 'csv');
  box.dataset.separator = separator;
  box.dataset.rowCount = String(rows.length);
  const header = rows.length ? rows[0] : [];
  let html = '<table><thead><tr data-source-line="1">';
  for (const value of header) html += cellHtml('th', value);
  html += '</tr></thead><tbody>';
  html += rowsHtml(rows.slice(1), 2);
  html += '</tbody></table>';
  box.innerHTML = html;
  container.appendChild(box);
  return box;
}

// Later rows of the same table. Chunks end at line breaks of the text.
export function appendCsv(container, chunk) {
  const box = container.querySelector('[data-tandro-view="csv"]');
  if (!box) return [];
  const body = box.querySelector('tbody');
  const rows = parseCsv(chunk, box.dataset.separator || ',');
  const count = Number(box.dataset.rowCount || '0');
  const before = body.lastElementChild;
  body.insertAdjacentHTML('beforeend', rowsHtml(rows, count + 1));
  box.dataset.rowCount = String(count + rows.length);
  const nodes = [];
  for (let node = before ? before.nextElementSibling : body.firstElementChild; node; node = node.nextElementSibling) nodes.push(node);
  return nodes;
}

// Re-formats every number cell after a format change, without re-parsing.
export function reformatNumbers(root) {
  for (const cell of root.querySelectorAll('.tandro-num')) {
    const number = parseNumber(cell.getAttribute('data-raw') || '');
    if (!number) continue;
    const formatted = formatNumber(number);
    cell.textContent = formatted.text;
    cell.classList.toggle('tandro-negative', formatted.red);
  }
}
