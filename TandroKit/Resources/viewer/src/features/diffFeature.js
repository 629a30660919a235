// The page's diff state: the patch text and layout the host sends, applied
// to whatever the page renders. In source mode (and for kinds without a
// rendered diff) the patch is shown in place of the document; in rendered
// mode Markdown and CSV get their changed blocks marked.

import { parsePatch, patchHead, patchParser } from './diffPatch.js';
import { buildDiffView, FIRST_ROWS, STEP_LINES } from './diffView.js';
import { markAppended, markRenderedDiff, renderedChanges } from './renderedDiff.js';
import { DomTextIndex } from './findEngine.js';
import { discard, whileBuilding } from '../render/slices.js';
import { state } from '../state.js';

const RENDERED_DIFF_TYPES = new Set(['md', 'csv']);

export class DiffFeature {
  // host: { contentRoot(), renderType(), viewMode(), docPath(), strings(), built() }
  constructor(host) {
    this.host = host;
    this.text = null;
    this.pending = false;
    this.said = null; // why no diff is shown, said over the document
    this.layout = 'inline';
    this.whole = null; // the parsed patch, made when first needed (see parsed)
    this.parser = null; // a parse of it in slices, under way (see parseInSlices)
    this.head = null; // the parsed beginning of a long patch, for its first screen
    this.patchId = 0; // raised by every new patch text
    this.view = null;
    this.notice = null;
    this.blocks = []; // elements, in document order
    this.marks = null; // the rendered diff's marking, carried on by appends
    this.marked = false; // the document may hold marks of a rendered diff
    this.changes = null; // the patch's lines as the marking walks them
    this.current = -1;
    this.listeners = new Set();
    this.viewOf = null; // the patch and layout the view in place of the document shows
    this.generation = 0; // raised by undo(): a view still being built stops
    this.building = null; // settles once the view being built is whole (or was dropped)
    // The last patch parsed whole, and its rows and parts' HTML by layout,
    // kept while no other patch comes: showing it again (the diff hidden
    // and shown, the other layout) parses nothing and writes no row again.
    this.kept = null;
  }

  get strings() {
    return this.host.strings();
  }

  // text: patch text or null (no diff); pending: a diff is wanted but not
  // there yet; notice: why a diff asked for is not shown (no text). Either
  // way the diff of an earlier text is dropped at once.
  setText(text, pending = false, notice = null) {
    const next = typeof text === 'string' ? text : null;
    const said = next === null && !pending && typeof notice === 'string' ? notice : null;
    if (next === this.text && !!pending === this.pending && said === this.said) return;
    this.text = next;
    this.said = said;
    this.pending = !!pending && next === null;
    if (next !== null && this.kept?.text !== next) this.kept = null;
    this.whole = (next !== null && this.kept?.whole) || null;
    this.head = null;
    this.parser = null;
    this.patchId++;
    this.changes = null;
    this.apply();
  }

  // The parsed patch (null without one), parsed once when first needed.
  get parsed() {
    if (this.text === null) return null;
    if (!this.whole && this.parser?.patchId === this.patchId) {
      this.parser.step(Infinity);
      this.whole = this.parser.patch;
    }
    this.whole ??= parsePatch(this.text);
    this.parser = null;
    if (this.kept?.text !== this.text) this.kept = { text: this.text, whole: this.whole, strings: null, layouts: {} };
    return this.whole;
  }

  // What the builds of the kept patch in `layout` wrote and may write for
  // the next ({ rows, parts }: see buildDiffView), while the page's texts
  // stay; null before the patch is parsed whole.
  written(layout) {
    const kept = this.kept;
    if (kept?.text !== this.text || kept.whole !== this.whole) return null;
    // Its rows hold the page's texts (the missing newline's notice).
    const strings = JSON.stringify(this.strings);
    if (kept.strings !== strings) {
      kept.strings = strings;
      kept.layouts = {};
    }
    return (kept.layouts[layout] ??= { rows: new Map(), parts: new Map() });
  }

  // The parsed patch, parsed in slices: `pause()` is awaited between them
  // and stops the parse (null) by answering false; a parse stopped so goes
  // on where it was the next time.
  async parseInSlices(pause) {
    const patchId = this.patchId;
    if (this.text === null || this.whole) return this.parsed;
    if (this.parser?.patchId !== patchId) this.parser = { patchId, ...patchParser(this.text) };
    const parser = this.parser;
    while (!parser.step(STEP_LINES)) {
      if (!(await pause()) || patchId !== this.patchId) return null;
    }
    if (patchId !== this.patchId) return null;
    return this.parsed;
  }

  // The parsed head of a long patch (its files' names and first screen),
  // or null when the patch is short or already parsed whole.
  patchHead() {
    if (this.text === null || this.whole) return null;
    if (this.head === null) {
      const text = patchHead(this.text, 2 * FIRST_ROWS + 10);
      this.head = text === null ? false : parsePatch(text);
    }
    return this.head || null;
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

  // The view in place of the document is shown and its later parts are
  // still being made: find and the jump bar wait for it.
  isBuilding() {
    return this.building !== null;
  }

  // Removes what an earlier apply() added. Marks inside the rendered document
  // go with the next render; here they are taken off explicitly so a cleared
  // diff never leaves a stale mark.
  undo() {
    this.generation++;
    this.stopBuilding();
    // Off the page at once, torn down after the next frame.
    if (this.view) discard(this.view, this.viewOf?.textLength);
    this.view = null;
    this.viewOf = null;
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

  stopBuilding() {
    if (!this.building) return;
    this.building.done();
    this.building = null;
    state.standIn = null;
    this.view?.removeAttribute('aria-busy');
  }

  // Whether the view in place of the document already shows the current
  // patch in the current layout (a render of the document under it changes
  // nothing there).
  keepsView() {
    return (
      !!this.view?.isConnected &&
      this.viewOf?.patchId === this.patchId &&
      this.viewOf?.layout === this.layout &&
      !this.pending &&
      !this.marksDocument()
    );
  }

  // Rendered Markdown and CSV get their changed blocks marked; anything else
  // has the patch shown in place of it.
  marksDocument() {
    return this.host.viewMode() !== 'source' && RENDERED_DIFF_TYPES.has(this.host.renderType());
  }

  // Called after every render and append, and when the diff or layout
  // changes: brings the page in line with the current diff state.
  apply() {
    const shown = this.host.contentRoot();
    if (shown && this.keepsView() && this.belongsToDocument()) {
      shown.hidden = true;
      document.body.classList.add('tdiff-showing');
      return this.notify();
    }
    this.undo();
    const root = this.host.contentRoot();
    if (!root) return this.notify();
    const strings = this.strings;
    if (this.pending || this.said !== null) {
      this.notice = document.createElement('div');
      this.notice.className = `tdiff-status ${this.pending ? 'tdiff-pending' : 'tdiff-unshown'}`;
      this.notice.textContent = this.pending ? strings.pending : this.said;
      root.parentNode.insertBefore(this.notice, root);
      return this.notify();
    }
    if (this.text === null || !this.belongsToDocument()) return this.notify();
    // Switched to the rendered view, the page still shows the source until
    // the render that follows: that render's document is the one marked.
    if (this.marksDocument() && document.body.dataset.view !== 'rendered') return this.notify();
    if (this.marksDocument()) {
      document.body.classList.add('tdiff-rendered');
      this.changes ??= renderedChanges(this.parsed);
      this.marked = true;
      this.marks = markRenderedDiff(root, this.parsed, strings, this.changes);
      this.blocks = this.marks.blocks;
    } else {
      // The first screen of a long patch is shown at once and the rest is
      // made in slices (see buildDiffView).
      // A long patch's first screen is made from its head, before the
      // whole of it is parsed.
      // A patch parsed whole already (a new layout) stands for its own head.
      const head = this.whole ?? this.patchHead();
      const { element, rows, rest, finish } = head
        ? buildDiffView(head, this.layout, strings, {
            staged: true,
            whole: () => this.parsed,
            parseWhole: (pause) => this.parseInSlices(pause),
            written: () => this.written(this.layout),
          })
        : buildDiffView(this.parsed, this.layout, strings, { staged: true });
      this.view = element;
      this.viewOf = { patchId: this.patchId, layout: this.layout, textLength: this.text.length };
      // Before the document hidden under it: a look for the view's rows
      // (find, the jump bar) meets them before the document's many nodes.
      root.parentNode.insertBefore(element, root);
      root.hidden = true;
      document.body.classList.add('tdiff-showing');
      this.blocks = rows.filter(Boolean);
      if (rest) this.buildRest(rest, finish, rows);
    }
    return this.notify();
  }

  // Makes the later parts of the view; meanwhile the view says it is busy
  // and a document hidden under it waits for it (`state.standIn`). Printing
  // makes the rest at once.
  buildRest(rest, finish, rows) {
    const generation = this.generation;
    const view = this.view;
    let done;
    const complete = () => {
      window.removeEventListener('beforeprint', printNow);
      if (generation !== this.generation || !this.building) return;
      this.stopBuilding();
      this.blocks = rows.filter(Boolean);
      this.notify();
      this.host.built?.();
    };
    const printNow = () => {
      if (generation !== this.generation) return;
      finish();
      complete();
    };
    this.building = {
      done: () => {
        window.removeEventListener('beforeprint', printNow);
        done();
      },
    };
    state.standIn = new Promise((resolve) => (done = resolve));
    view.setAttribute('aria-busy', 'true');
    window.addEventListener('beforeprint', printNow);
    whileBuilding(rest(() => generation === this.generation)).then((built) => {
      if (built) complete();
    });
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
    const named = (this.patchHead() ?? this.parsed).files
      .flatMap((file) => [file.newPath, file.oldPath])
      .filter(Boolean);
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
    const numbers = Array.from(element.querySelectorAll('td[data-n]')).map((cell) => cell.getAttribute('data-n'));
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
