// Git diffs over the document: a unified patch shown inline or side by side
// in source mode, and changed blocks marked in the rendered Markdown or CSV.
// A table's rows are written as HTML text and parsed once per part (tens of
// thousands of rows made by DOM calls took seconds): every piece of patch
// text and every string goes in escaped, so none of it becomes markup. A row
// whose text the parser would not keep as written (a NUL) is made with DOM
// calls and textContent; so is everything else.
import { isInnermostBlock, SOURCE_LINE_SELECTOR, sourceLineOf, sourceLinesOf } from '../sourceLines.js';
import { afterPaint, sliceClock } from '../render/slices.js';

const HUNK_HEADER = /^@@ -(\d+)(?:,(\d+))? \+(\d+)(?:,(\d+))? @@(.*)$/;

// Parses unified patch text into files, hunks and lines. Tolerant: unknown
// header lines are skipped, a truncated hunk keeps what it has.
export function parsePatch(text) {
  const parser = patchParser(text);
  parser.step(Infinity);
  return parser.patch;
}

// A parser that goes through the patch `count` lines per `step(count)`, so a
// long patch is parsed in slices; `step` answers whether it is through and
// `patch` is what parsePatch answers, once it is.
export function patchParser(text) {
  const files = [];
  let file = null;
  let hunk = null;
  let lastHunk = null;
  let oldNo = 0;
  let newNo = 0;
  let oldLeft = 0;
  let newLeft = 0;
  const startFile = () => {
    file = { oldPath: null, newPath: null, binary: false, hunks: [] };
    files.push(file);
    hunk = null;
    lastHunk = null;
  };
  const lines = String(text ?? '').split('\n');
  if (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
  let next = 0;
  const step = (count) => {
    const end = Math.min(lines.length, next + count);
    for (; next < end; next++) parseLine(lines[next]);
    return next >= lines.length;
  };
  // One line, in a function of its own: called many times by short slices,
  // it is optimized as a whole rather than in the middle of a long loop.
  const parseLine = (raw) => {
    const line = raw.endsWith('\r') ? raw.slice(0, -1) : raw;
    if (hunk) {
      // Inside a hunk the header's counts say which lines belong to it, so
      // a removed line that reads "-- x" is never taken for a file header.
      const marker = line[0];
      const body = line.slice(1);
      if (marker === ' ' || line === '') {
        hunk.lines.push({ kind: 'context', text: body, oldNo: oldNo++, newNo: newNo++ });
        oldLeft--;
        newLeft--;
      } else if (marker === '-') {
        hunk.lines.push({ kind: 'del', text: body, oldNo: oldNo++, newNo: null });
        oldLeft--;
      } else if (marker === '+') {
        hunk.lines.push({ kind: 'add', text: body, oldNo: null, newNo: newNo++ });
        newLeft--;
      } else if (marker === '\\') {
        const previous = hunk.lines[hunk.lines.length - 1];
        if (previous) previous.noNewline = true;
        return;
      } else {
        hunk = null;
      }
      if (hunk) {
        if (oldLeft <= 0 && newLeft <= 0) hunk = null;
        return;
      }
    }
    if (line.startsWith('\\') && lastHunk) {
      const previous = lastHunk.lines[lastHunk.lines.length - 1];
      if (previous) previous.noNewline = true;
      return;
    }
    const git = /^diff --git a\/(.*) b\/(.*)$/.exec(line);
    if (git || (line.startsWith('--- ') && (!file || file.hunks.length > 0 || file.binary || file.sawOldHeader))) {
      startFile();
      if (git) {
        file.oldPath = git[1];
        file.newPath = git[2];
      } else {
        file.oldPath = stripPathPrefix(line.slice(4));
        file.sawOldHeader = true;
      }
      return;
    }
    if (!file) startFile();
    const m = HUNK_HEADER.exec(line);
    if (m) {
      hunk = {
        header: line,
        oldStart: Number(m[1]),
        oldCount: m[2] === undefined ? 1 : Number(m[2]),
        newStart: Number(m[3]),
        newCount: m[4] === undefined ? 1 : Number(m[4]),
        section: m[5].trim(),
        lines: [],
      };
      oldNo = hunk.oldStart;
      newNo = hunk.newStart;
      oldLeft = hunk.oldCount;
      newLeft = hunk.newCount;
      file.hunks.push(hunk);
      lastHunk = hunk;
      if (oldLeft <= 0 && newLeft <= 0) hunk = null;
      return;
    }
    if (line.startsWith('--- ')) {
      file.oldPath = stripPathPrefix(line.slice(4));
      file.sawOldHeader = true;
    } else if (line.startsWith('+++ ')) file.newPath = stripPathPrefix(line.slice(4));
    else if (line.startsWith('new file mode')) file.isNew = true;
    else if (line.startsWith('deleted file mode')) file.isDeleted = true;
    else if (line.startsWith('Binary files ') || line === 'GIT binary patch') file.binary = true;
  };
  return { patch: { files }, step };
}

function stripPathPrefix(path) {
  const p = path.split('\t')[0];
  if (p === '/dev/null') return null;
  return p.replace(/^[ab]\//, '');
}

// The beginning of a long patch, enough for its first screen: at least
// `lines` lines, then up to the end of the change run it stopped in (a run's
// removed and added lines are paired as a whole). Null when that is all of
// it. What it parses to begins as the whole patch does.
export function patchHead(text, lines) {
  let end = -1;
  for (let n = 0; n < lines; n++) {
    end = text.indexOf('\n', end + 1);
    if (end < 0) return null;
  }
  for (;;) {
    const c = text[end + 1];
    if (c !== '+' && c !== '-' && c !== '\\') break;
    end = text.indexOf('\n', end + 1);
    if (end < 0) return null;
  }
  return end + 1 < text.length ? text.slice(0, end + 1) : null;
}

// Change blocks: runs of consecutive added or removed lines inside a hunk.
// Each knows its hunk, its line range in the hunk and the first new-file line
// it touches, so the jump bar can name it.
export function changeBlocksOf(parsed) {
  const blocks = [];
  parsed.files.forEach((file, fileIndex) => {
    file.hunks.forEach((hunk, hunkIndex) => {
      let current = null;
      // The new line after the last one seen: where a pure removal sits.
      let nextNew = hunk.newStart;
      hunk.lines.forEach((line, lineIndex) => {
        if (line.kind === 'context') {
          current = null;
          if (line.newNo !== null) nextNew = line.newNo + 1;
          return;
        }
        if (!current) {
          current = { fileIndex, hunkIndex, first: lineIndex, last: lineIndex, added: 0, removed: 0, newLine: null, oldLine: null, preview: '', removalLine: nextNew };
          blocks.push(current);
        }
        if (line.newNo !== null) nextNew = line.newNo + 1;
        current.last = lineIndex;
        if (line.kind === 'add') {
          current.added++;
          if (current.newLine === null) current.newLine = line.newNo;
        } else {
          current.removed++;
          if (current.oldLine === null) current.oldLine = line.oldNo;
        }
        if (!current.preview && line.text.trim()) current.preview = line.text.trim();
      });
    });
  });
  for (const block of blocks) {
    // A pure removal sits after the last new line before it.
    if (block.newLine === null) block.newLine = block.removalLine;
    delete block.removalLine;
  }
  return blocks;
}

// Side-by-side rows of one hunk: context lines on both sides; in a change
// run the i-th removed line faces the i-th added line, the longer side facing
// empty cells.
export function sideBySideRows(hunk) {
  const rows = [];
  let dels = [];
  let adds = [];
  const flush = () => {
    const n = Math.max(dels.length, adds.length);
    if (n === 0) return;
    for (let i = 0; i < n; i++) rows.push({ left: dels[i] ?? null, right: adds[i] ?? null });
    dels = [];
    adds = [];
  };
  for (const line of hunk.lines) {
    if (line.kind === 'del') dels.push(line);
    else if (line.kind === 'add') adds.push(line);
    else {
      flush();
      rows.push({ left: line, right: line });
    }
  }
  flush();
  return rows;
}

// The changed part of a changed line: everything between the common prefix
// and the common suffix of the two versions.
export function changedSpan(a, b) {
  let start = 0;
  const max = Math.min(a.length, b.length);
  while (start < max && a[start] === b[start]) start++;
  let end = 0;
  while (end < max - start && a[a.length - 1 - end] === b[b.length - 1 - end]) end++;
  return { a: [start, a.length - end], b: [start, b.length - end] };
}

// New-file lines touched by the patch, and removed text by the new-file line
// it used to precede: what the rendered diff needs to mark blocks.
export function lineChanges(parsed, { skipBlank = false } = {}) {
  const added = new Set();
  const removedBefore = new Map();
  for (const block of changeBlocksOf(parsed)) {
    const hunk = parsed.files[block.fileIndex].hunks[block.hunkIndex];
    const removed = [];
    for (let i = block.first; i <= block.last; i++) {
      const line = hunk.lines[i];
      if (line.kind === 'add') {
        if (!skipBlank || line.text.trim()) added.add(line.newNo);
      } else if (!skipBlank || line.text.trim() || removed.length) {
        removed.push(line.text);
      }
    }
    while (removed.length && !removed[removed.length - 1].trim()) removed.pop();
    if (removed.length && block.added === 0) {
      const list = removedBefore.get(block.newLine) ?? [];
      list.push(...removed);
      removedBefore.set(block.newLine, list);
    }
  }
  return { added, removedBefore };
}

function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

// A line number is the cell's drawn content, not its text: it is neither
// found nor copied, and the cell holds no node.
function lineNumberCell(n) {
  const cell = el('td', 'tdiff-num');
  if (n !== null && n !== undefined) cell.setAttribute('data-n', String(n));
  return cell;
}

// Columns of a line's indentation, tabs to the next stop of the page's
// tab size.
const TAB_SIZE = 4;
export function indentColumns(indent) {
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

function fileHeader(file, strings) {
  const header = el('div', 'tdiff-file-header');
  const oldPath = file.oldPath;
  const newPath = file.newPath;
  let name = newPath ?? oldPath ?? '';
  if (oldPath && newPath && oldPath !== newPath) name = `${oldPath} → ${newPath}`;
  header.appendChild(el('span', 'tdiff-file-name', name));
  if (file.isNew || (!oldPath && newPath)) header.appendChild(el('span', 'tdiff-file-tag', strings.newFile));
  if (file.isDeleted || (oldPath && !newPath)) header.appendChild(el('span', 'tdiff-file-tag', strings.deletedFile));
  return header;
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

// A file's rows in parts of this many: each part after the first is a table
// of its own in a box laid out only near the view, so a patch of tens of
// thousands of lines costs a few hundred boxes to lay out.
export const PART_ROWS = 250;
// The first part, shown at once: a screen's rows and some.
export const FIRST_ROWS = 100;
// Lines of a long patch parsed, or made into rows, between looks at the clock.
export const STEP_LINES = 2000;

// A file's rows in order, before any element is made: hunk headers, and
// lines (inline) or pairs of lines (side by side), each with its changed
// words.
function tableRows(file, sideBySide) {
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

function lastLineNumber(file) {
  let last = 0;
  for (const hunk of file.hunks)
    last = Math.max(last, hunk.oldStart + hunk.oldCount - 1, hunk.newStart + hunk.newCount - 1);
  return last;
}

// A table of the file's columns. Every part has the same fixed widths, so
// the parts read as one table: a number column is as wide as the file's
// largest line number needs.
function tableShell(sideBySide, numberWidth) {
  const table = el('table', 'tdiff-table');
  const columns = el('colgroup');
  for (const kind of sideBySide ? ['num', 'text', 'num', 'text'] : ['num', 'num', 'text']) {
    const column = el('col', `tdiff-col-${kind}`);
    if (kind === 'num') column.style.width = numberWidth;
    columns.appendChild(column);
  }
  table.appendChild(columns);
  const body = el('tbody');
  table.appendChild(body);
  return { table, body };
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

function numberCellHtml(n) {
  return n === null || n === undefined ? '<td class="tdiff-num">' : `<td class="tdiff-num" data-n="${n}">`;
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
    return `<tr class="tdiff-hunk"><td class="tdiff-hunk-header" colspan="${sideBySide ? 4 : 3}">${header}</td></tr>`;
  }
  if (sideBySide) {
    const { left, right, spans } = entry;
    if (left?.text.includes('\0') || right?.text.includes('\0')) return null;
    const block = blockOf(left) ?? blockOf(right);
    if (left === right) {
      // A context line: its text is written once and used on both sides.
      const cell = textCellHtml(left, undefined, strings, true);
      return `<tr class="tdiff-row"${blockAttribute(block)}>${numberCellHtml(left.oldNo)}${cell}${numberCellHtml(left.newNo)}${cell}`;
    }
    return (
      `<tr class="tdiff-row"${blockAttribute(block)}>${numberCellHtml(left?.oldNo)}` +
      textCellHtml(left, left && spans.get(left), strings, true) +
      numberCellHtml(right?.newNo) +
      textCellHtml(right, right && spans.get(right), strings, true)
    );
  }
  const { line, spans } = entry;
  if (line.text.includes('\0')) return null;
  const kind = kindClass(line);
  return (
    `<tr class="tdiff-row${kind ? ` ${kind}` : ''}"${blockAttribute(blockOf(line))}>` +
    numberCellHtml(line.oldNo) +
    numberCellHtml(line.newNo) +
    textCellHtml(line, spans.get(line), strings)
  );
}

// Builds the diff view. Rows of a change block carry data-change-block so
// stepping can find them. Whole, every row is made now and `rest` is null.
// Staged, only each file's first part is made now, and `rest(isCurrent)`
// makes the other parts in slices apart from the page and adds them in one
// step, answering false when `isCurrent()` turned false on the way; what it
// shows then is what the whole build shows; `finish()` makes what is left at
// once (printing). `rows` is filled as rows are made: the first row of each
// change block, by the block's index. Staged with `whole` (a function that
// parses the whole patch), `parsed` is only the patch's head (patchHead):
// the first screen is made from it, and the whole is parsed in the rest, by
// `parseWhole(pause)` when given (it awaits `pause()` now and then, and
// stops with null when that answers false).
export function buildDiffView(parsed, layout, strings, { staged = false, whole = null, parseWhole = null } = {}) {
  const sideBySide = layout === 'side-by-side';
  const view = el('div', `tdiff tdiff-${sideBySide ? 'side-by-side' : 'inline'}`);
  view.setAttribute('data-diff-layout', sideBySide ? 'side-by-side' : 'inline');
  let blocks = [];
  let blockOf = new Map();
  // Blocks are numbered from the top, so a head numbers its blocks as the
  // whole patch does.
  const indexBlocks = (patch) => {
    blocks = changeBlocksOf(patch);
    blockOf = new Map();
    blocks.forEach((block, index) => {
      const hunk = patch.files[block.fileIndex].hunks[block.hunkIndex];
      for (let i = block.first; i <= block.last; i++) blockOf.set(hunk.lines[i], index);
    });
  };
  indexBlocks(parsed);
  const firstRows = [];
  const markBlock = (row, line) => {
    if (!line || !blockOf.has(line) || row.hasAttribute('data-change-block')) return;
    const index = blockOf.get(line);
    row.setAttribute('data-change-block', String(index));
    firstRows[index] ??= row;
  };
  const makeRow = (entry) => {
    if (entry.hunk) {
      const headerRow = el('tr', 'tdiff-hunk');
      const headerCell = el('td', 'tdiff-hunk-header', entry.hunk.header);
      headerCell.colSpan = sideBySide ? 4 : 3;
      headerRow.appendChild(headerCell);
      return headerRow;
    }
    if (sideBySide) {
      const { left: leftLine, right: rightLine, spans } = entry;
      const row = el('tr', 'tdiff-row');
      row.appendChild(lineNumberCell(leftLine?.oldNo));
      row.appendChild(textCell(leftLine, leftLine && spans.get(leftLine), strings, true));
      row.appendChild(lineNumberCell(rightLine?.newNo));
      row.appendChild(textCell(rightLine, rightLine && spans.get(rightLine), strings, true));
      markBlock(row, leftLine);
      markBlock(row, rightLine);
      return row;
    }
    const { line, spans } = entry;
    const row = el('tr', 'tdiff-row');
    if (line.kind !== 'context') row.classList.add(kindClass(line));
    row.appendChild(lineNumberCell(line.oldNo));
    row.appendChild(lineNumberCell(line.newNo));
    row.appendChild(textCell(line, spans.get(line), strings));
    markBlock(row, line);
    return row;
  };
  // Whether the rows written since the last fill began hold a change block.
  let blocksWritten = false;
  const blockIndex = (line) => {
    const index = line ? blockOf.get(line) : undefined;
    if (index !== undefined) blocksWritten = true;
    return index;
  };
  const template = document.createElement('template');
  const fill = (part) => {
    let html = '';
    blocksWritten = false;
    const flush = () => {
      if (!html) return;
      template.innerHTML = html;
      part.body.appendChild(template.content);
      html = '';
    };
    for (let i = part.from; i < part.to; i++) {
      const written = rowHtml(part.rows[i], sideBySide, strings, blockIndex);
      if (written !== null) {
        html += written;
        continue;
      }
      flush();
      part.body.appendChild(makeRow(part.rows[i]));
    }
    flush();
    if (!blocksWritten) return;
    for (const row of part.body.querySelectorAll('tr[data-change-block]')) {
      firstRows[Number(row.getAttribute('data-change-block'))] ??= row;
    }
  };
  // Parts made later, in document order, each with where it goes: a box in
  // its file's section, or (`direct`) its table straight into the section.
  const later = [];
  // Sections not in the view yet (files after a head), added when placed.
  const pendingSections = [];
  const numberWidthOf = (file) => `max(4.5em, calc(${String(lastLineNumber(file)).length}ch + 16px))`;
  let firstNumberColumns = [];
  // Plans one file's section: the first part made now (`now`) or later,
  // the others later; parts ending at or before `made` exist already (and
  // so does the header).
  const planFile = (file, section, { now, made = 0, count, madeRows = null }) => {
    if (!made && (count > 1 || !file.hunks.length)) section.appendChild(fileHeader(file, strings));
    if (file.binary) {
      section.appendChild(el('div', 'tdiff-notice tdiff-binary', strings.binary));
      return;
    }
    const rows = madeRows ?? tableRows(file, sideBySide);
    const numberWidth = numberWidthOf(file);
    const ends = [];
    // Where each part ends: the first after a screen's rows, then every PART_ROWS.
    for (let end = Math.min(rows.length, FIRST_ROWS); !ends.length || ends[ends.length - 1] < rows.length; ) {
      ends.push(Math.min(rows.length, end));
      end += PART_ROWS;
    }
    ends.forEach((to, index) => {
      const from = index ? ends[index - 1] : 0;
      if (to <= made) return;
      const { table, body } = tableShell(sideBySide, numberWidth);
      if (to < rows.length) table.classList.add('tdiff-continued');
      const part = { rows, from, to, body };
      if (from === 0) {
        if (now) {
          section.appendChild(table);
          fill(part);
          firstNumberColumns = Array.from(table.querySelectorAll('col.tdiff-col-num'));
        } else later.push({ ...part, section, box: table });
        return;
      }
      const box = el('div', 'tdiff-part');
      box.style.containIntrinsicSize = `auto ${((to - from) * 1.45).toFixed(2)}em`;
      box.appendChild(table);
      later.push({ ...part, section, box });
    });
  };
  // The head's one file: its first part now, the rest once the whole patch
  // is parsed. Anything else is planned whole at once.
  // Only the rows the first part needs are made now (the head may be the
  // whole patch, parsed already).
  const headRows =
    staged && !!whole && parsed.files.length === 1 && !parsed.files[0].binary
      ? tableRowsMaker(parsed.files[0], sideBySide)
      : null;
  headRows?.step(FIRST_ROWS + 1);
  const fromHead = !!headRows && headRows.rows.length > FIRST_ROWS;
  if (whole && !fromHead) {
    // A head that cannot stand for the whole's first screen: the whole now.
    parsed = whole();
    indexBlocks(parsed);
  }
  let firstSection = null;
  if (fromHead) {
    firstSection = el('section', 'tdiff-file');
    planFile(parsed.files[0], firstSection, { now: true, count: 1, made: 0, madeRows: headRows.rows });
    // Only the first part: the head's other rows are made from the whole.
    later.length = 0;
    view.appendChild(firstSection);
  } else {
    if (parsed.files.length === 0) view.appendChild(el('div', 'tdiff-notice', strings.noChanges));
    for (const file of parsed.files) {
      const section = el('section', 'tdiff-file');
      planFile(file, section, { now: true, count: parsed.files.length });
      view.appendChild(section);
    }
  }
  let planned = !fromHead;
  // The whole patch, parsed and planned after the head's first screen
  // (`rowsOf`: the rows of files made already, by file).
  const planWhole = (parsedWhole = null, rowsOf = null) => {
    if (planned) return;
    planned = true;
    const all = parsedWhole ?? whole();
    indexBlocks(all);
    const [first, ...others] = all.files;
    if (all.files.length > 1) firstSection.insertBefore(fileHeader(first, strings), firstSection.firstChild);
    const width = numberWidthOf(first);
    for (const column of firstNumberColumns) column.style.width = width;
    const count = all.files.length;
    planFile(first, firstSection, { now: false, made: FIRST_ROWS, count, madeRows: rowsOf?.get(first) });
    for (const file of others) {
      const section = el('section', 'tdiff-file');
      planFile(file, section, { now: false, count, madeRows: rowsOf?.get(file) });
      pendingSections.push(section);
    }
  };
  // planWhole in slices: the patch parsed (`parseWhole`, when given) and the
  // rows made a few thousand lines at a time, so no long task holds up the
  // frames after the first screen. Answers false when dropped on the way.
  const planWholeInSlices = async (clock, isCurrent) => {
    const pause = async () => {
      if (!clock.due()) return true;
      await clock.yield();
      return isCurrent() && !planned;
    };
    const all = parseWhole ? await parseWhole(pause) : whole();
    if (!isCurrent()) return false;
    // Planned meanwhile (printing made everything at once).
    if (!all || planned) return planned;
    const rowsOf = new Map();
    for (const file of all.files) {
      if (file.binary) continue;
      const maker = tableRowsMaker(file, sideBySide);
      while (!maker.step(STEP_LINES)) if (!(await pause())) return isCurrent();
      rowsOf.set(file, maker.rows);
    }
    if (!(await pause())) return isCurrent();
    planWhole(all, rowsOf);
    return true;
  };
  let next = 0;
  let placed = false;
  // Every part not made yet, now, and the parts in place in one step.
  const finish = () => {
    planWhole();
    while (next < later.length) fill(later[next++]);
    if (placed) return;
    placed = true;
    for (const part of later) part.section.appendChild(part.box);
    for (const section of pendingSections) view.appendChild(section);
  };
  if (!staged || (!later.length && planned)) {
    finish();
    return { element: view, rows: firstRows, rest: null, finish };
  }
  const rest = async (isCurrent) => {
    if (!planned) {
      // The first screen is painted before the whole patch is parsed.
      await afterPaint();
      if (!isCurrent()) return false;
    }
    const clock = sliceClock();
    if (!planned && !(await planWholeInSlices(clock, isCurrent))) return false;
    while (next < later.length) {
      if (clock.due()) {
        await clock.yield();
        if (!isCurrent()) return false;
        continue;
      }
      fill(later[next++]);
    }
    if (!isCurrent()) return false;
    finish();
    return true;
  };
  return { element: view, rows: firstRows, rest, finish };
}

// Source-line ranges of the rendered blocks. "data-source-line" holds the
// first line ("12") or a range ("12-15"); a block given only its first line
// reaches to the line before the next block.
function sourceBlocks(root, from = [root]) {
  const blocks = [];
  const add = (element) => {
    if (!isInnermostBlock(element)) return;
    const lines = sourceLinesOf(element);
    if (lines) blocks.push({ element, ...lines });
  };
  for (const node of from) {
    if (node.nodeType !== Node.ELEMENT_NODE) continue;
    if (node !== root) add(node);
    for (const element of node.querySelectorAll(SOURCE_LINE_SELECTOR)) add(element);
  }
  blocks.forEach((block, i) => {
    if (block.last === null) block.last = i + 1 < blocks.length ? Math.max(block.first, blocks[i + 1].first - 1) : Infinity;
  });
  return blocks;
}

// The innermost block with a source line that comes before `element` in
// the document: { element, first }, or null.
function sourceBlockBefore(root, element) {
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_ELEMENT);
  walker.currentNode = element;
  for (let node = walker.previousNode(); node; node = walker.previousNode()) {
    if (!isInnermostBlock(node)) continue;
    const first = sourceLineOf(node);
    if (first !== null) return { element: node, first };
  }
  return null;
}

// Index of the first value >= wanted in ascending `values`.
function firstAtLeast(values, wanted) {
  let lo = 0;
  let hi = values.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (values[mid] < wanted) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// The patch's lines in the form the marking walks: sorted once per patch, so
// a large patch over a large document is marked in one pass.
export function renderedChanges(parsed) {
  const { added, removedBefore } = lineChanges(parsed, { skipBlank: true });
  const removals = Array.from(removedBefore.entries()).sort((a, b) => a[0] - b[0]);
  return { addedLines: Array.from(added).sort((a, b) => a - b), removals, removalLines: removals.map((r) => r[0]) };
}

// Marks `blocks` (in line order) and inserts the removal markers that fall
// among them; removals at or before line `after` were placed already.
// Answers the marks in document order, and the markers trailing the last
// block (an append may bring the blocks they belong before).
function markBlocks(blocks, changes, strings, after = -Infinity) {
  const { addedLines, removals, removalLines } = changes;
  const marked = [];
  let nextRemoval = after === -Infinity ? 0 : firstAtLeast(removalLines, after + 1);
  for (const block of blocks) {
    while (nextRemoval < removals.length && removals[nextRemoval][0] <= block.first) {
      // Lines removed before a table's first row went before the table.
      const before = tableOfFirstRow(block.element) ?? block.element;
      const marker = removalMarker(before, removals[nextRemoval++][1], strings);
      before.parentNode.insertBefore(marker, before);
      marked.push(marker);
    }
    const at = firstAtLeast(addedLines, block.first);
    if (at < addedLines.length && addedLines[at] <= block.last) {
      block.element.classList.add('tdiff-changed-block');
      marked.push(block.element);
    }
  }
  const trailing = [];
  if (blocks.length) {
    let previous = blocks[blocks.length - 1].element;
    for (; nextRemoval < removals.length; nextRemoval++) {
      const marker = removalMarker(previous, removals[nextRemoval][1], strings);
      previous.parentNode.insertBefore(marker, previous.nextSibling);
      marked.push(marker);
      trailing.push(marker);
      previous = marker;
    }
  }
  return { marked, trailing };
}

// Marks the rendered elements whose source lines the patch added or changed,
// and inserts a removal marker where only removed lines were. Blank lines do
// not count: they render as nothing. Answers the marked elements in document
// order (`blocks`: the change blocks of the rendered diff) and what
// markAppended needs to carry on after an append.
export function markRenderedDiff(root, parsed, strings, changes = renderedChanges(parsed)) {
  const blocks = sourceBlocks(root);
  const { marked, trailing } = markBlocks(blocks, changes, strings);
  marked.forEach((node, index) => node.setAttribute('data-change-block', String(index)));
  return { blocks: marked, trailing, last: blocks[blocks.length - 1] ?? null };
}

// Marks what an append added without going over the earlier text again: the
// block that was last (open-ended until now) and the markers trailing it are
// done again together with the new blocks. `marks` is the previous answer;
// its `blocks` grow in place.
export function markAppended(root, nodes, marks, changes, strings) {
  const { blocks } = marks;
  // The append drew the document's last blocks again with the new text (a
  // chunk went on with the block the text before it ended in) and took them
  // away with their marks: the new blocks are marked after the block that
  // is now the one before them.
  if (marks.last && !marks.last.element.isConnected) {
    while (blocks.length && !blocks[blocks.length - 1].isConnected) blocks.pop();
    const fresh = sourceBlocks(root, nodes);
    const before = fresh.length ? sourceBlockBefore(root, fresh[0].element) : null;
    const { marked, trailing } = markBlocks(fresh, changes, strings, before ? before.first : -Infinity);
    for (const node of marked) {
      node.setAttribute('data-change-block', String(blocks.length));
      blocks.push(node);
    }
    return { blocks, trailing, last: fresh[fresh.length - 1] ?? null };
  }
  for (const marker of marks.trailing) {
    marker.remove();
    if (blocks[blocks.length - 1] === marker) blocks.pop();
  }
  const last = marks.last;
  if (last && blocks[blocks.length - 1] === last.element) {
    blocks.pop();
    last.element.classList.remove('tdiff-changed-block');
  }
  const fresh = sourceBlocks(root, nodes);
  const all = last ? [{ element: last.element, first: last.first, last: Infinity }, ...fresh] : fresh;
  if (last && fresh.length) all[0].last = Math.max(last.first, fresh[0].first - 1);
  // Removals up to the old last block's first line sit before it already.
  const { marked, trailing } = markBlocks(all, changes, strings, last ? last.first : -Infinity);
  for (const node of marked) {
    node.setAttribute('data-change-block', String(blocks.length));
    blocks.push(node);
  }
  return { blocks, trailing, last: all[all.length - 1] ?? null };
}

// The box of the table whose first row `element` is, or null.
function tableOfFirstRow(element) {
  if (element.tagName !== 'TR') return null;
  const table = element.closest('table');
  if (!table || table.rows[0] !== element) return null;
  const box = table.parentElement;
  return box?.classList.contains('tandro-table-scroll') ? box : table;
}

function removalMarker(neighbour, texts, strings) {
  const inTable = neighbour.tagName === 'TR';
  const marker = el(inTable ? 'tr' : 'div', 'tdiff-removed-block');
  const label = el(inTable ? 'td' : 'div', 'tdiff-removed-text');
  if (inTable) label.colSpan = Math.max(1, neighbour.children.length);
  label.textContent = texts.join('\n');
  label.title = strings.removedLines;
  marker.appendChild(label);
  return marker;
}
