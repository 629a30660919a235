// The patch shown in place of the document (source mode), inline or side
// by side: a table per file, its first screen made at once and the rest in
// parts of their own, made in slices apart from the page (see "Diffs" in the
// page's README). A table's rows are written as HTML text and parsed once
// per part (tens of thousands of rows made by DOM calls took seconds): see
// diffRows.js. The patch's parsing is diffPatch.js; the marks on a rendered
// document are renderedDiff.js.
import { el } from './element.js';
import { changeBlocksOf } from './diffPatch.js';
import { partCounters, rowElement, rowHtml, tableRows, tableRowsMaker } from './diffRows.js';
import { afterPaint, sliceClock } from '../render/slices.js';
import { format } from '../state.js';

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

// A file's rows in parts of this many: each part after the first is a table
// of its own in a box laid out only near the view, so a patch of tens of
// thousands of lines costs a few hundred boxes to lay out.
export const PART_ROWS = 250;
// The first part, shown at once: a screen's rows and some.
export const FIRST_ROWS = 100;
// Lines of a long patch parsed, or made into rows, between looks at the clock.
export const STEP_LINES = 2000;

function lastLineNumber(file) {
  let last = 0;
  for (const hunk of file.hunks)
    last = Math.max(last, hunk.oldStart + hunk.oldCount - 1, hunk.newStart + hunk.newCount - 1);
  return last;
}

// A number column as wide as the file's largest line number needs.
function numberWidth(file) {
  return `max(4.5em, calc(${String(lastLineNumber(file)).length}ch + 16px))`;
}

// A table of the file's columns. Every part has the same fixed widths, so
// the parts read as one table: a number column is as wide as the file's
// largest line number needs.
function tableShell(sideBySide, width) {
  const table = el('table', 'tdiff-table');
  const columns = el('colgroup');
  for (const kind of sideBySide ? ['num', 'text', 'num', 'text'] : ['num', 'num', 'text']) {
    const column = el('col', `tdiff-col-${kind}`);
    if (kind === 'num') column.style.width = width;
    columns.appendChild(column);
  }
  table.appendChild(columns);
  const body = el('tbody');
  table.appendChild(body);
  return { table, body };
}

// A diff view in the making: the element, the change blocks its rows belong
// to, the first row of each block made so far and the parts still to make.
// buildDiffView answers the view and those rows, and the build's `rest` and
// `finish`, which carry it on.
class DiffViewBuild {
  constructor(layout, strings, whole, parseWhole, written) {
    this.sideBySide = layout === 'side-by-side';
    // What earlier builds of this patch in this layout wrote, to use again
    // and add to (see buildDiffView), asked for once the patch is whole.
    this.written = written;
    this.strings = strings;
    this.whole = whole;
    this.parseWhole = parseWhole;
    this.view = el('div', `tdiff tdiff-${this.sideBySide ? 'side-by-side' : 'inline'}`);
    this.view.setAttribute('data-diff-layout', this.sideBySide ? 'side-by-side' : 'inline');
    // The change block of each changed line, by the line.
    this.blockOf = new Map();
    // The first row of each change block, by the block's index.
    this.firstRows = [];
    // Whether the rows written since the last fill began hold a change block.
    this.blocksWritten = false;
    this.blockIndex = (line) => {
      const index = line ? this.blockOf.get(line) : undefined;
      if (index !== undefined) this.blocksWritten = true;
      return index;
    };
    // Parts made later, in document order, each with where it goes: a box in
    // its file's section, or (`direct`) its table straight into the section.
    this.later = [];
    // Sections not in the view yet (files after a head), added when placed.
    this.pendingSections = [];
    this.firstNumberColumns = [];
    // The head's file's section, which the whole patch goes on in.
    this.firstSection = null;
    // Whether every file's parts are planned (a head's are not until the
    // whole patch is parsed).
    this.planned = true;
    // The next part of `later` to make, and whether they are in place.
    this.next = 0;
    this.placed = false;
  }

  // Blocks are numbered from the top, so a head numbers its blocks as the
  // whole patch does.
  indexBlocks(patch) {
    this.blockOf = new Map();
    changeBlocksOf(patch).forEach((block, index) => {
      const hunk = patch.files[block.fileIndex].hunks[block.hunkIndex];
      for (let i = block.first; i <= block.last; i++) this.blockOf.set(hunk.lines[i], index);
    });
  }

  // The HTML an earlier build wrote for `part`'s rows, kept by its file and
  // first row; undefined where none is kept.
  keptPart(part) {
    const kept = part.file && this.written?.()?.parts.get(part.file)?.get(part.from);
    return kept?.to === part.to ? kept : undefined;
  }

  // Makes one part's rows into its table. A part that starts inside a hunk
  // starts its line counts where the rows before it left them.
  fill(part) {
    if (part.from > 0 && !part.rows[part.from].hunk) {
      part.body.style.counterReset = partCounters(part.rows, part.from, part.to);
    }
    const kept = this.keptPart(part);
    if (kept) {
      part.body.insertAdjacentHTML('beforeend', kept.html);
      this.blocksWritten = kept.blocks;
    } else this.write(part);
    if (!this.blocksWritten) return;
    for (const row of part.body.querySelectorAll('tr[data-change-block]')) {
      this.firstRows[Number(row.getAttribute('data-change-block'))] ??= row;
    }
  }

  // Writes one part's rows as HTML and makes them, keeping the HTML for the
  // next build where every row was written (none made with DOM calls).
  write(part) {
    let html = '';
    let whole = true;
    this.blocksWritten = false;
    const flush = () => {
      if (!html) return;
      part.body.insertAdjacentHTML('beforeend', html);
    };
    for (let i = part.from; i < part.to; i++) {
      const written = rowHtml(part.rows[i], this.sideBySide, this.strings, this.blockIndex);
      if (written !== null) {
        html += written;
        continue;
      }
      flush();
      html = '';
      whole = false;
      part.body.appendChild(rowElement(part.rows[i], this.sideBySide, this.strings, this.blockIndex));
    }
    flush();
    const parts = whole && part.file ? this.written?.()?.parts : null;
    if (!parts) return;
    if (!parts.has(part.file)) parts.set(part.file, new Map());
    parts.get(part.file).set(part.from, { to: part.to, html, blocks: this.blocksWritten });
  }

  // Plans one file's section: the first part made now (`now`) or later,
  // the others later; parts ending at or before `made` exist already (and
  // so does the header).
  planFile(file, section, { now, made = 0, count, madeRows = null }) {
    if (!made && (count > 1 || !file.hunks.length)) section.appendChild(fileHeader(file, this.strings));
    if (file.binary) {
      section.appendChild(el('div', 'tdiff-notice tdiff-binary', this.strings.binary));
      return;
    }
    // A change of mode alone (chmod +x) has no lines: the box says what changed.
    if (!file.hunks.length && file.oldMode && file.newMode && file.oldMode !== file.newMode) {
      const notice = format(this.strings.modeChanged, [file.oldMode, file.newMode]);
      section.appendChild(el('div', 'tdiff-notice tdiff-mode', notice));
      return;
    }
    const rows = madeRows ?? tableRows(file, this.sideBySide);
    const width = numberWidth(file);
    const ends = [];
    // Where each part ends: the first after a screen's rows, then every PART_ROWS.
    for (let end = Math.min(rows.length, FIRST_ROWS); !ends.length || ends[ends.length - 1] < rows.length; ) {
      ends.push(Math.min(rows.length, end));
      end += PART_ROWS;
    }
    ends.forEach((to, index) => {
      const from = index ? ends[index - 1] : 0;
      if (to <= made) return;
      const { table, body } = tableShell(this.sideBySide, width);
      if (to < rows.length) table.classList.add('tdiff-continued');
      const part = { rows, from, to, body, file };
      if (from === 0) {
        if (now) {
          section.appendChild(table);
          this.fill(part);
          this.firstNumberColumns = Array.from(table.querySelectorAll('col.tdiff-col-num'));
        } else this.later.push({ ...part, section, box: table });
        return;
      }
      const box = el('div', 'tdiff-part');
      box.style.containIntrinsicSize = `auto ${((to - from) * 1.45).toFixed(2)}em`;
      box.appendChild(table);
      this.later.push({ ...part, section, box });
    });
  }

  // The first screen: the head's one file's first part, the rest once the
  // whole patch is parsed. Anything else is planned whole at once.
  start(parsed, staged) {
    this.indexBlocks(parsed);
    // Only the rows the first part needs are made now (the head may be the
    // whole patch, parsed already).
    const headRows =
      staged && !!this.whole && parsed.files.length === 1 && !parsed.files[0].binary
        ? tableRowsMaker(parsed.files[0], this.sideBySide)
        : null;
    headRows?.step(FIRST_ROWS + 1);
    const fromHead = !!headRows && headRows.rows.length > FIRST_ROWS;
    if (this.whole && !fromHead) {
      // A head that cannot stand for the whole's first screen: the whole now.
      parsed = this.whole();
      this.indexBlocks(parsed);
    }
    if (fromHead) {
      this.firstSection = el('section', 'tdiff-file');
      this.planFile(parsed.files[0], this.firstSection, { now: true, count: 1, made: 0, madeRows: headRows.rows });
      // Only the first part: the head's other rows are made from the whole.
      this.later.length = 0;
      this.view.appendChild(this.firstSection);
    } else {
      if (parsed.files.length === 0) this.view.appendChild(el('div', 'tdiff-notice', this.strings.noChanges));
      for (const file of parsed.files) {
        const section = el('section', 'tdiff-file');
        this.planFile(file, section, { now: true, count: parsed.files.length });
        this.view.appendChild(section);
      }
    }
    this.planned = !fromHead;
  }

  // The whole patch, parsed and planned after the head's first screen
  // (`rowsOf`: the rows of files made already, by file).
  planWhole(parsedWhole = null, rowsOf = null) {
    if (this.planned) return;
    this.planned = true;
    const all = parsedWhole ?? this.whole();
    this.indexBlocks(all);
    const [first, ...others] = all.files;
    if (all.files.length > 1) this.firstSection.insertBefore(fileHeader(first, this.strings), this.firstSection.firstChild);
    const width = numberWidth(first);
    for (const column of this.firstNumberColumns) column.style.width = width;
    const count = all.files.length;
    this.planFile(first, this.firstSection, { now: false, made: FIRST_ROWS, count, madeRows: rowsOf?.get(first) });
    for (const file of others) {
      const section = el('section', 'tdiff-file');
      this.planFile(file, section, { now: false, count, madeRows: rowsOf?.get(file) });
      this.pendingSections.push(section);
    }
  }

  // planWhole in slices: the patch parsed (`parseWhole`, when given) and the
  // rows made a few thousand lines at a time, so no long task holds up the
  // frames after the first screen. Answers false when dropped on the way.
  async planWholeInSlices(clock, isCurrent) {
    const pause = async () => {
      if (!clock.due()) return true;
      await clock.yield();
      return isCurrent() && !this.planned;
    };
    const all = this.parseWhole ? await this.parseWhole(pause) : this.whole();
    if (!isCurrent()) return false;
    // Planned meanwhile (printing made everything at once).
    if (!all || this.planned) return this.planned;
    const rowsOf = new Map();
    const written = this.written?.()?.rows;
    for (const file of all.files) {
      if (file.binary) continue;
      let rows = written?.get(file);
      if (!rows) {
        const maker = tableRowsMaker(file, this.sideBySide);
        while (!maker.step(STEP_LINES)) if (!(await pause())) return isCurrent();
        rows = maker.rows;
        written?.set(file, rows);
      }
      rowsOf.set(file, rows);
    }
    if (!(await pause())) return isCurrent();
    this.planWhole(all, rowsOf);
    return true;
  }

  // Every part not made yet, now, and the parts in place in one step.
  finish() {
    this.planWhole();
    while (this.next < this.later.length) this.fill(this.later[this.next++]);
    if (this.placed) return;
    this.placed = true;
    for (const part of this.later) part.section.appendChild(part.box);
    for (const section of this.pendingSections) this.view.appendChild(section);
  }

  async rest(isCurrent) {
    if (!this.planned) {
      // The first screen is painted before the whole patch is parsed.
      await afterPaint();
      if (!isCurrent()) return false;
    }
    const clock = sliceClock();
    if (!this.planned && !(await this.planWholeInSlices(clock, isCurrent))) return false;
    while (this.next < this.later.length) {
      if (clock.due()) {
        await clock.yield();
        if (!isCurrent()) return false;
        continue;
      }
      this.fill(this.later[this.next++]);
    }
    if (!isCurrent()) return false;
    this.finish();
    return true;
  }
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
// stops with null when that answers false). `written()`, when given, answers
// what earlier builds of the whole patch in this layout wrote ({ rows, parts }:
// each file's rows, and by file and first row each part's HTML), or null
// while the patch is not parsed whole: the build uses it and adds to it.
export function buildDiffView(
  parsed,
  layout,
  strings,
  { staged = false, whole = null, parseWhole = null, written = null } = {}
) {
  const build = new DiffViewBuild(layout, strings, whole, parseWhole, written);
  build.start(parsed, staged);
  const finish = () => build.finish();
  if (!staged || (!build.later.length && build.planned)) {
    finish();
    return { element: build.view, rows: build.firstRows, rest: null, finish };
  }
  return { element: build.view, rows: build.firstRows, rest: (isCurrent) => build.rest(isCurrent), finish };
}
