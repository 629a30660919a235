// The rendered diff: changed blocks of a rendered Markdown or CSV document
// marked by their source lines (Markdown blocks and table rows, CSV rows; a
// changed diagram's box lets its bar show), and the text a patch removed
// inserted where it was (lines removed before a table go before it). Sorted
// lines and a binary search per block, so a large patch over a large
// document stays quick; an append is marked without going over the earlier
// text again.
import { el } from './element.js';
import { lineChanges } from './diffPatch.js';
import { isInnermostBlock, SOURCE_LINE_SELECTOR, sourceLineOf, sourceLinesOf } from '../sourceLines.js';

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
