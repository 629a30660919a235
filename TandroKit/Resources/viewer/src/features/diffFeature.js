// The page's diff state: the patch text and layout the host sends, applied
// to whatever the page renders. In source mode (and for kinds without a
// rendered diff) the patch is shown in place of the document; in rendered
// mode Markdown and CSV get their changed blocks marked.

import { buildDiffView, markAppended, markRenderedDiff, parsePatch, renderedChanges } from './diffView.js';
import { DomTextIndex } from './findEngine.js';

const RENDERED_DIFF_TYPES = new Set(['md', 'csv']);

export const DIFF_STRING_DEFAULTS = {
  binary: 'Binary file: no text changes to show',
  noNewline: 'No newline at end of file',
  noChanges: 'No changes',
  pending: 'Loading changes…',
  newFile: 'new file',
  deletedFile: 'deleted',
  removedLines: 'Removed lines',
};

export class DiffFeature {
  // host: { contentRoot(), renderType(), viewMode(), strings() }
  constructor(host) {
    this.host = host;
    this.text = null;
    this.pending = false;
    this.layout = 'inline';
    this.parsed = null;
    this.view = null;
    this.notice = null;
    this.blocks = []; // elements, in document order
    this.marks = null; // the rendered diff's marking, carried on by appends
    this.marked = false; // the document may hold marks of a rendered diff
    this.changes = null; // the patch's lines as the marking walks them
    this.current = -1;
    this.listeners = new Set();
  }

  get strings() {
    return { ...DIFF_STRING_DEFAULTS, ...(this.host.strings?.() ?? {}) };
  }

  // text: patch text or null (no diff); pending: a diff is wanted but not
  // there yet. Either way the diff of an earlier text is dropped at once.
  setText(text, pending = false) {
    const next = typeof text === 'string' ? text : null;
    if (next === this.text && !!pending === this.pending) return;
    this.text = next;
    this.pending = !!pending && next === null;
    this.parsed = next === null ? null : parsePatch(next);
    this.changes = null;
    this.apply();
  }

  setLayout(layout) {
    const next = layout === 'side-by-side' ? 'side-by-side' : 'inline';
    if (next === this.layout) return;
    this.layout = next;
    this.apply();
  }

  onChange(listener) {
    this.listeners.add(listener);
  }

  isShowingDiff() {
    return this.text !== null;
  }

  // Removes what an earlier apply() added. Marks inside the rendered document
  // go with the next render; here they are taken off explicitly so a cleared
  // diff never leaves a stale mark.
  undo() {
    this.view?.remove();
    this.view = null;
    this.notice?.remove();
    this.notice = null;
    const root = this.host.contentRoot();
    if (root) root.hidden = false;
    // Only a rendered diff marks the document: without one there is nothing
    // to look for, and three scans of a long document cost a frame.
    if (root && this.marked) {
      for (const node of root.querySelectorAll('.tdiff-removed-block')) node.remove();
      for (const node of root.querySelectorAll('.tdiff-changed-block')) node.classList.remove('tdiff-changed-block');
      for (const node of root.querySelectorAll('[data-change-block]')) node.removeAttribute('data-change-block');
    }
    document.body.classList.remove('tdiff-showing', 'tdiff-rendered');
    this.marked = false;
    this.blocks = [];
    this.marks = null;
    this.current = -1;
  }

  // Called after every render and append, and when the diff or layout
  // changes: brings the page in line with the current diff state.
  apply() {
    this.undo();
    const root = this.host.contentRoot();
    if (!root) return this.notify();
    const strings = this.strings;
    if (this.pending) {
      this.notice = document.createElement('div');
      this.notice.className = 'tdiff-status tdiff-pending';
      this.notice.textContent = strings.pending;
      root.parentNode.insertBefore(this.notice, root);
      return this.notify();
    }
    if (!this.parsed || !this.belongsToDocument()) return this.notify();
    const rendered = this.host.viewMode() !== 'source' && RENDERED_DIFF_TYPES.has(this.host.renderType());
    if (rendered) {
      document.body.classList.add('tdiff-rendered');
      this.changes ??= renderedChanges(this.parsed);
      this.marked = true;
      this.marks = markRenderedDiff(root, this.parsed, strings, this.changes);
      this.blocks = this.marks.blocks;
    } else {
      const { element } = buildDiffView(this.parsed, this.layout, strings);
      this.view = element;
      root.parentNode.insertBefore(element, root.nextSibling);
      root.hidden = true;
      document.body.classList.add('tdiff-showing');
      const seen = new Set();
      this.blocks = Array.from(element.querySelectorAll('[data-change-block]')).filter((row) => {
        const id = row.getAttribute('data-change-block');
        if (seen.has(id)) return false;
        seen.add(id);
        return true;
      });
    }
    return this.notify();
  }

  // Text appended to the document: a rendered diff marks the new blocks
  // without going over the earlier ones; the patch shown in place of the
  // document does not change.
  appended(nodes) {
    const root = this.host.contentRoot();
    if (this.marks && root && document.body.classList.contains('tdiff-rendered')) {
      this.marks = markAppended(root, nodes ?? [], this.marks, this.changes, this.strings);
      this.blocks = this.marks.blocks;
      return this.notify();
    }
    if (this.view) return this.notify();
    return this.apply();
  }

  // A patch names its file; one that names another file than the document
  // shown (a late diff of the previous file) is not shown over it.
  belongsToDocument() {
    const docPath = this.host.docPath?.();
    if (!docPath) return true;
    const named = this.parsed.files.flatMap((file) => [file.newPath, file.oldPath]).filter(Boolean);
    if (!named.length) return true;
    return named.some((path) => docPath === path || docPath.endsWith(`/${path}`));
  }

  notify() {
    for (const listener of this.listeners) listener(this);
  }

  // Change blocks for the jump bar: a label and the element to go to.
  changeBlocks() {
    return this.blocks.map((element, index) => ({ index, element, label: blockLabel(element) }));
  }

  // Moves to the next (delta 1) or previous (-1) change block. Without a
  // current block, starts from the one at the top of the viewport.
  step(delta) {
    if (!this.blocks.length) return -1;
    let next;
    if (this.current < 0) {
      const firstBelow = this.blocks.findIndex((element) => element.getBoundingClientRect().top > 1);
      if (delta > 0) next = firstBelow < 0 ? 0 : firstBelow;
      else next = firstBelow <= 0 ? this.blocks.length - 1 : firstBelow - 1;
    } else {
      next = (this.current + delta + this.blocks.length) % this.blocks.length;
    }
    this.goTo(next);
    return next;
  }

  goTo(index) {
    if (index < 0 || index >= this.blocks.length) return;
    this.blocks[this.current]?.classList.remove('tdiff-current-block');
    this.current = index;
    const element = this.blocks[index];
    element.classList.add('tdiff-current-block');
    element.scrollIntoView({ block: 'center', inline: 'nearest' });
  }
}

function blockLabel(element) {
  if (element.tagName === 'TR' && element.closest('.tdiff')) {
    const numbers = Array.from(element.querySelectorAll('.tdiff-num'))
      .map((cell) => cell.textContent)
      .filter(Boolean);
    const text = Array.from(element.querySelectorAll('.tdiff-code'))
      .map((cell) => cell.textContent.trim())
      .find(Boolean);
    const line = numbers.length ? numbers[numbers.length - 1] : '';
    return { line, text: text ?? '' };
  }
  // Words of two cells or items are apart even with no white space between
  // the elements.
  return { line: '', text: new DomTextIndex(element).text.trim().replace(/\s+/g, ' ').slice(0, 120) };
}
