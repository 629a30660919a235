// A unified patch as data: files, hunks and numbered lines (parsed whole or
// in slices), the first screen's head of a long patch, change blocks, the
// side-by-side pairing of a hunk's lines, the changed part of a changed line
// and the new-file lines a patch touches. No element is made here: the node
// tests run it as it is.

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
    else if (line.startsWith('old mode ')) file.oldMode = line.slice(9);
    else if (line.startsWith('new mode ')) file.newMode = line.slice(9);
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
