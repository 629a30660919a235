// A diff table's rows: a file's rows planned from its hunks (`tableRowsMaker`,
// in steps), and each row made as HTML text (`rowHtml`) or, where the parser
// would not keep its text as written (a NUL), with DOM calls (`rowElement`).
// Every piece of patch text and every string goes into the HTML escaped, so
// none of it becomes markup.
import { el } from './element.js';
import { changedSpan, sideBySideRows } from './diffPatch.js';

// A line number is counted, not written: a number cell with a line counts
// its side's line (CSS counters `tdiff-old` and `tdiff-new`, set at each
// hunk's header row and at the start of a part that starts inside a hunk)
// and draws the count, so it is neither found nor copied, the cell holds no
// node and a long patch's cells give the parser nothing to read. A cell
// beside no line is `tdiff-unnumbered`: it neither counts nor draws. The rows
// of a change block keep their numbers as attributes too (`data-n`): the
// jump bar labels a block by them.
function lineNumberCell(n, inBlock) {
  const cell = document.createElement('td');
  if (n === null || n === undefined) cell.className = UNNUMBERED;
  else if (inBlock) cell.setAttribute('data-n', String(n));
  return cell;
}

const UNNUMBERED = 'tdiff-unnumbered';

// The counters' values a hunk's header row sets: its first lines' numbers
// less one, as each numbered cell counts before it draws.
function hunkCounters(hunk) {
  return `tdiff-old ${hunk.oldStart - 1} tdiff-new ${hunk.newStart - 1}`;
}

// The counters' values before the rows [from, to) of a part that starts
// inside a hunk: each side's first number in the part less one. A side
// with no line before the part's next hunk header, or its end, draws no
// number until then, and its count starts at 0.
export function partCounters(rows, from, to) {
  let oldBefore = null;
  let newBefore = null;
  for (let i = from; i < to && (oldBefore === null || newBefore === null); i++) {
    const entry = rows[i];
    if (entry.hunk) break;
    const oldNo = entry.line ? entry.line.oldNo : entry.left?.oldNo;
    const newNo = entry.line ? entry.line.newNo : entry.right?.newNo;
    if (oldBefore === null && oldNo !== null && oldNo !== undefined) oldBefore = oldNo - 1;
    if (newBefore === null && newNo !== null && newNo !== undefined) newBefore = newNo - 1;
  }
  return `tdiff-old ${oldBefore ?? 0} tdiff-new ${newBefore ?? 0}`;
}

// Columns of a line's indentation, tabs to the next stop of the page's
// tab size.
const TAB_SIZE = 4;
function indentColumns(indent) {
  let columns = 0;
  for (const c of indent) columns = c === '\t' ? (Math.floor(columns / TAB_SIZE) + 1) * TAB_SIZE : columns + 1;
  return columns;
}

// The pieces of a line's text: its indentation, the changed part `word`
// ([start, end), or none) and the rest, as [from, to) pairs.
function codeSegments(text, word, indentLength) {
  const cuts = [0, indentLength, text.length];
  if (word) cuts.push(word[0], word[1]);
  const ends = Array.from(new Set(cuts.filter((n) => n >= 0 && n <= text.length))).sort((a, b) => a - b);
  const segments = [];
  for (let i = 0; i + 1 < ends.length; i++) segments.push([ends[i], ends[i + 1]]);
  return segments;
}

function appendCodeText(code, text, word, indentLength) {
  for (const [from, to] of codeSegments(text, word, indentLength)) {
    let node = document.createTextNode(text.slice(from, to));
    if (word && from >= word[0] && to <= word[1]) {
      const marked = el('span', 'tdiff-word');
      marked.appendChild(node);
      node = marked;
    }
    if (to <= indentLength) {
      const indent = el('span', 'tdiff-indent');
      indent.appendChild(node);
      node = indent;
    }
    code.appendChild(node);
  }
}

// A line's cell: the marker drawn in the cell's margin, the text one node
// (the indentation and changed words apart only where a line has them). A
// long line wraps inside the text's column, as an editor wraps it: its
// continuation lines start a little right of where its text starts. The
// missing final newline's notice is drawn too, so neither it nor the marker
// is found or copied. A copy of side-by-side rows gives each cell's line on
// a line of its own: a context line's cells are blocks themselves (CSS), a
// changed line's text a block inside its cell, which keeps the cell's
// background as tall as the row.
function textCell(line, span, strings, sideBySide) {
  if (!line) return el('td', 'tdiff-empty');
  const cell = el('td', sideBySide ? cellClass(line) : 'tdiff-code');
  const indent = /^[ \t]*/.exec(line.text)[0];
  const indentLength = indent.length < line.text.length ? indent.length : 0;
  if (indentLength) cell.style.setProperty('--tdiff-indent', `${indentColumns(indent)}ch`);
  const word = span && span[0] < span[1] && (span[0] > 0 || span[1] < line.text.length) ? span : null;
  let code = cell;
  if (sideBySide && line.kind !== 'context') code = cell.appendChild(el('span', 'tdiff-line'));
  appendCodeText(code, line.text, word, indentLength);
  if (line.noNewline) code.setAttribute('data-noeol', strings.noNewline);
  return cell;
}

// Context is no class: nearly every row of a long patch is context, and
// each class costs the parser.
function kindClass(line) {
  return line.kind === 'add' ? 'tdiff-add' : line.kind === 'del' ? 'tdiff-del' : '';
}

// A side-by-side cell's classes: its line's kind is the cell's.
function cellClass(line) {
  return line.kind === 'context' ? 'tdiff-code' : `tdiff-code ${kindClass(line)}`;
}

// Pairs removed and added lines of each change run so the inline view can
// mark the changed words of both.
function pairedSpans(hunk, pairs = sideBySideRows(hunk)) {
  const spans = new Map();
  for (const row of pairs) {
    if (row.left && row.right && row.left !== row.right) {
      const s = changedSpan(row.left.text, row.right.text);
      spans.set(row.left, s.a);
      spans.set(row.right, s.b);
    }
  }
  return spans;
}

// A file's rows in order, before any element is made: hunk headers, and
// lines (inline) or pairs of lines (side by side), each with its changed
// words.
export function tableRows(file, sideBySide) {
  const maker = tableRowsMaker(file, sideBySide);
  maker.step(Infinity);
  return maker.rows;
}

// tableRows in steps: `step(count)` adds the rows of `count` more lines or
// pairs (a hunk's runs are paired as it starts) and answers whether all are
// there; `rows` grows meanwhile.
export function tableRowsMaker(file, sideBySide) {
  const rows = [];
  let hunkIndex = 0;
  let entries = null; // the current hunk's lines or pairs
  let spans = null;
  let at = 0;
  const step = (count) => {
    for (let left = count; left > 0; ) {
      if (entries === null) {
        if (hunkIndex >= file.hunks.length) return true;
        const hunk = file.hunks[hunkIndex++];
        rows.push({ hunk });
        const pairs = sideBySideRows(hunk);
        spans = pairedSpans(hunk, pairs);
        entries = sideBySide ? pairs : hunk.lines;
        at = 0;
      }
      const end = Math.min(entries.length, at + left);
      left -= end - at;
      if (sideBySide) for (; at < end; at++) rows.push({ left: entries[at].left, right: entries[at].right, spans });
      else for (; at < end; at++) rows.push({ line: entries[at], spans });
      if (at >= entries.length) entries = null;
    }
    return entries === null && hunkIndex >= file.hunks.length;
  };
  return { rows, step };
}

// Text as the HTML parser reads it back unchanged: markup characters
// escaped, a carriage return as a reference (the parser would read it as a
// line feed).
const TEXT_REFERENCES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '\r': '&#13;' };
const MARKUP = /[&<>\r]/;
function textHtml(text) {
  const string = String(text);
  return MARKUP.test(string) ? string.replace(/[&<>\r]/g, (c) => TEXT_REFERENCES[c]) : string;
}

// Attribute text: as text, with its quote escaped too.
function attributeHtml(text) {
  return textHtml(text).replace(/"/g, '&quot;');
}

// The HTML of a line's cell, as textCell() makes it.
function textCellHtml(line, span, strings, sideBySide = false) {
  if (!line) return '<td class="tdiff-empty">';
  const text = line.text;
  const indent = /^[ \t]*/.exec(text)[0];
  const indentLength = indent.length < text.length ? indent.length : 0;
  const word = span && span[0] < span[1] && (span[0] > 0 || span[1] < text.length) ? span : null;
  const style = indentLength ? ` style="--tdiff-indent:${indentColumns(indent)}ch"` : '';
  const noeol = line.noNewline ? ` data-noeol="${attributeHtml(strings.noNewline)}"` : '';
  let code;
  if (!word && !indentLength) code = textHtml(text);
  else {
    code = '';
    for (const [from, to] of codeSegments(text, word, indentLength)) {
      let piece = textHtml(text.slice(from, to));
      if (word && from >= word[0] && to <= word[1]) piece = `<span class="tdiff-word">${piece}</span>`;
      if (to <= indentLength) piece = `<span class="tdiff-indent">${piece}</span>`;
      code += piece;
    }
  }
  if (!sideBySide || line.kind === 'context') return `<td class="tdiff-code"${style}${noeol}>${code}`;
  return `<td class="${cellClass(line)}"${style}><span class="tdiff-line"${noeol}>${code}</span>`;
}

// The HTML of a number cell, as lineNumberCell() makes it.
function numberCellHtml(n, inBlock) {
  if (n === null || n === undefined) return `<td class="${UNNUMBERED}">`;
  return inBlock ? `<td data-n="${n}">` : '<td>';
}

function blockAttribute(index) {
  return index === undefined ? '' : ` data-change-block="${index}"`;
}

// The HTML of one table row, as the DOM calls before it made it; null when
// the row's text holds what the parser would not keep (then it is made with
// DOM calls). `blockOf(line)` is the change block a line belongs to. Its
// cells and the row are left open: the next row or the end of the text
// closes them, and the parser reads less.
export function rowHtml(entry, sideBySide, strings, blockOf) {
  if (entry.hunk) {
    if (entry.hunk.header.includes('\0')) return null;
    const header = textHtml(entry.hunk.header);
    const counters = hunkCounters(entry.hunk);
    return `<tr class="tdiff-hunk" style="counter-set:${counters}"><td class="tdiff-hunk-header" colspan="${sideBySide ? 4 : 3}">${header}</td></tr>`;
  }
  if (sideBySide) {
    const { left, right, spans } = entry;
    if (left?.text.includes('\0') || right?.text.includes('\0')) return null;
    const block = blockOf(left) ?? blockOf(right);
    const inBlock = block !== undefined;
    if (left === right) {
      // A context line: its text is written once and used on both sides.
      const cell = textCellHtml(left, undefined, strings, true);
      return `<tr class="tdiff-row"${blockAttribute(block)}>${numberCellHtml(left.oldNo, inBlock)}${cell}${numberCellHtml(left.newNo, inBlock)}${cell}`;
    }
    return (
      `<tr class="tdiff-row"${blockAttribute(block)}>${numberCellHtml(left?.oldNo, inBlock)}` +
      textCellHtml(left, left && spans.get(left), strings, true) +
      numberCellHtml(right?.newNo, inBlock) +
      textCellHtml(right, right && spans.get(right), strings, true)
    );
  }
  const { line, spans } = entry;
  if (line.text.includes('\0')) return null;
  const kind = kindClass(line);
  const block = blockOf(line);
  const inBlock = block !== undefined;
  return (
    `<tr class="tdiff-row${kind ? ` ${kind}` : ''}"${blockAttribute(block)}>` +
    numberCellHtml(line.oldNo, inBlock) +
    numberCellHtml(line.newNo, inBlock) +
    textCellHtml(line, spans.get(line), strings)
  );
}

// A row made with DOM calls, as rowHtml writes it.
export function rowElement(entry, sideBySide, strings, blockOf) {
  if (entry.hunk) {
    const headerRow = el('tr', 'tdiff-hunk');
    headerRow.style.counterSet = hunkCounters(entry.hunk);
    const headerCell = el('td', 'tdiff-hunk-header', entry.hunk.header);
    headerCell.colSpan = sideBySide ? 4 : 3;
    headerRow.appendChild(headerCell);
    return headerRow;
  }
  const row = el('tr', 'tdiff-row');
  const block = sideBySide ? (blockOf(entry.left) ?? blockOf(entry.right)) : blockOf(entry.line);
  const inBlock = block !== undefined;
  if (inBlock) row.setAttribute('data-change-block', String(block));
  if (sideBySide) {
    const { left: leftLine, right: rightLine, spans } = entry;
    row.appendChild(lineNumberCell(leftLine?.oldNo, inBlock));
    row.appendChild(textCell(leftLine, leftLine && spans.get(leftLine), strings, true));
    row.appendChild(lineNumberCell(rightLine?.newNo, inBlock));
    row.appendChild(textCell(rightLine, rightLine && spans.get(rightLine), strings, true));
    return row;
  }
  const { line, spans } = entry;
  if (line.kind !== 'context') row.classList.add(kindClass(line));
  row.appendChild(lineNumberCell(line.oldNo, inBlock));
  row.appendChild(lineNumberCell(line.newNo, inBlock));
  row.appendChild(textCell(line, spans.get(line), strings));
  return row;
}
