// The bar at the top of the page: the find bar ("search") and the jump bars
// ("heading", "changeBlock", "functionDefinition"). One bar is open at a
// time; the host toggles a mode, Escape closes it, and a jump kind the host
// has not made available is never opened.

import { format, text } from '../state.js';
import { el } from './element.js';
import { FindEngine } from './findEngine.js';
import {
  HEADING_LEVELS,
  functionDefinitions,
  htmlHeadings,
  markdownHeadings,
  parseLevels,
  renderedHeadings,
  storedLevels,
} from './outline.js';

export const JUMP_KINDS = ['heading', 'changeBlock', 'functionDefinition'];

// The bars' symbols, drawn as lines in a 22 × 22 frame like those over a PDF.
const SVG = 'http://www.w3.org/2000/svg';
// Below a bar's field: its padding (6) and a gap before what it reveals.
const BAR_CLEARANCE = 14;
const SYMBOLS = {
  'chevron.up': ['M6.6 13.2 L11 8.8 L15.4 13.2'],
  'chevron.down': ['M6.6 8.8 L11 13.2 L15.4 8.8'],
  xmark: ['M7.59 7.59 L14.41 14.41', 'M14.41 7.59 L7.59 14.41'],
};

function symbolButton(className, symbol, label) {
  const button = el('button', `tbar-button ${className}`);
  button.type = 'button';
  button.title = label;
  button.setAttribute('aria-label', label);
  const svg = document.createElementNS(SVG, 'svg');
  svg.setAttribute('viewBox', '0 0 22 22');
  svg.setAttribute('aria-hidden', 'true');
  svg.setAttribute('data-symbol', symbol);
  for (const d of SYMBOLS[symbol]) {
    const path = document.createElementNS(SVG, 'path');
    path.setAttribute('d', d);
    svg.appendChild(path);
  }
  button.appendChild(svg);
  return button;
}

function toggleButton(label, caption, pressed) {
  const button = el('button', 'tbar-toggle', caption);
  button.type = 'button';
  button.title = label;
  button.setAttribute('aria-label', label);
  button.setAttribute('aria-pressed', String(pressed));
  return button;
}

// host: {
//   findRoot(), contentRoot(), sourceText(), renderType(), lang(), viewMode(),
//   revealLine(line), post(name, body), diff (a DiffFeature)
// }
export class BarController {
  constructor(host, container) {
    this.host = host;
    this.container = container;
    container.setAttribute('data-find-skip', '');
    this.mode = null;
    this.available = new Set();
    this.levels = parseLevels(['h1', 'h2', 'h3']);
    this.findQuery = '';
    this.find = new FindEngine(host.findRoot(), {
      onChange: (state) => this.showFindState(state),
      sourceText: () => host.codeText?.() ?? null,
      isFilling: () => !!host.isFilling?.(),
    });
    this.bar = null;
    this.selected = -1;
    this.entries = [];
    document.addEventListener('keydown', (event) => {
      if (event.key === 'Escape' && this.mode) {
        event.preventDefault();
        this.close();
      }
    });
    host.diff?.onChange(() => {
      if (this.mode === 'changeBlock') this.refreshJumpList();
    });
  }

  setInitialFindOptions(options) {
    const o = options ?? {};
    this.find.options = { caseSensitive: !!o.caseSensitive, wholeWord: !!o.wholeWord, useRegex: !!o.useRegex };
  }

  setInitialJumpLevels(levels) {
    this.levels = parseLevels(levels);
  }

  setJumpAvailability(kinds) {
    this.available = new Set((Array.isArray(kinds) ? kinds : []).filter((kind) => JUMP_KINDS.includes(kind)));
    if (this.mode && this.mode !== 'search' && !this.available.has(this.mode)) this.close();
  }

  isOffered(mode) {
    return mode === 'search' || this.available.has(mode);
  }

  // The bar's command from a page that has the keyboard: closes the bar when
  // its field has the focus, else opens it or brings the focus back to it.
  toggleBarMode(mode) {
    if (this.mode === mode && document.activeElement === this.input) return this.close();
    this.showBarMode(mode);
  }

  // The bar asked for from outside the page (the page takes the keyboard
  // with it): it opens, or stays open, and its field takes the focus.
  showBarMode(mode) {
    if (!this.isOffered(mode)) return;
    if (this.mode !== mode) return this.open(mode);
    this.input?.focus();
    this.input?.select();
  }

  // The page's content was replaced or extended: keep what is open current.
  contentChanged() {
    this.find.fillDone();
    if (this.mode && this.mode !== 'search') this.refreshJumpList();
  }

  close() {
    if (!this.mode) return;
    if (this.mode === 'search') this.find.reset();
    this.mode = null;
    this.bar?.remove();
    this.bar = null;
    document.body.classList.remove('tbar-open');
    document.documentElement.style.scrollPaddingTop = '';
  }

  open(mode) {
    const wasSearch = this.mode === 'search';
    this.bar?.remove();
    this.mode = mode;
    this.bar = el('div', `tbar tbar-${mode}`);
    this.bar.setAttribute('data-find-skip', '');
    this.bar.setAttribute('data-bar-mode', mode);
    document.body.classList.add('tbar-open');
    if (mode === 'search') this.buildFindBar(wasSearch);
    else this.buildJumpBar(mode);
    this.container.appendChild(this.bar);
    this.keepRevealsClear(mode);
    this.input.focus();
    this.input.select();
  }

  // The bars that stay open while they reveal (a match, a change block)
  // keep what they reveal below their field's row, where the bar does not
  // cover it: the view's scroll padding is that row's bottom and a gap. A
  // jump to a heading closes its bar, so the heading may take the top.
  keepRevealsClear(mode) {
    const clear = mode === 'search' || mode === 'changeBlock';
    const bottom = clear ? this.input.getBoundingClientRect().bottom + BAR_CLEARANCE : 0;
    document.documentElement.style.scrollPaddingTop = clear ? `${Math.ceil(bottom)}px` : '';
  }

  // Find -------------------------------------------------------------------

  buildFindBar() {
    const row = el('div', 'tbar-row');
    const input = el('input', 'tbar-input tfind-input');
    input.type = 'search';
    input.placeholder = text('find', 'placeholder');
    input.setAttribute('aria-label', input.placeholder);
    input.spellcheck = false;
    input.value = this.findQuery;
    this.input = input;
    const options = this.find.options;
    const toggles = [
      ['caseSensitive', 'Aa', text('find', 'caseSensitive')],
      ['wholeWord', 'W', text('find', 'wholeWord')],
      ['useRegex', '.*', text('find', 'useRegex')],
    ].map(([key, symbol, label]) => {
      const button = toggleButton(label, symbol, options[key]);
      button.classList.add(`tfind-${key}`);
      button.addEventListener('click', () => this.toggleFindOption(key));
      return button;
    });
    this.status = el('span', 'tbar-status tfind-status');
    this.status.setAttribute('aria-live', 'polite');
    const previous = symbolButton('tfind-previous', 'chevron.up', text('find', 'previous'));
    previous.addEventListener('click', () => this.findPrev());
    const next = symbolButton('tfind-next', 'chevron.down', text('find', 'next'));
    next.addEventListener('click', () => this.findNext());
    const field = el('div', 'tbar-field');
    field.append(input, ...toggles);
    row.append(field, this.status, previous, next, this.closeButton(text('find', 'close')));
    this.bar.appendChild(row);
    input.addEventListener('input', () => {
      this.findQuery = input.value;
      this.find.setQuery(input.value);
    });
    input.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') {
        event.preventDefault();
        if (event.shiftKey) this.findPrev();
        else this.findNext();
      }
    });
    if (this.findQuery) this.find.setQuery(this.findQuery, { reveal: false });
    else this.showFindState(this.find.state());
  }

  toggleFindOption(key) {
    this.find.setOptions({ [key]: !this.find.options[key] });
    const { caseSensitive, wholeWord, useRegex } = this.find.options;
    this.host.post('findOptionsChanged', { caseSensitive, wholeWord, useRegex });
    this.input?.focus();
  }

  showFindState(state) {
    if (this.mode !== 'search' || !this.bar) return;
    for (const key of ['caseSensitive', 'wholeWord', 'useRegex'])
      this.bar.querySelector(`.tfind-${key}`)?.setAttribute('aria-pressed', String(state.options[key]));
    const failed = !!state.error || !!state.stopped;
    this.bar.classList.toggle('tfind-busy', !!state.searching);
    this.bar.classList.toggle('tfind-invalid', failed);
    this.bar.classList.toggle('tfind-none', !failed && !state.searching && !!state.query && state.count === 0);
    if (state.searching) return;
    if (state.stopped) this.status.textContent = text('find', 'searchStopped');
    else if (state.error) this.status.textContent = text('find', 'invalidRegex');
    else if (!state.query) this.status.textContent = '';
    else if (state.count === 0) this.status.textContent = text('find', 'noMatches');
    else this.status.textContent = format(text('find', 'matchCount'), { current: state.current + 1, count: state.count });
    this.status.title = state.error ?? '';
  }

  // Find next/previous from the host's menu: opens the bar when it is closed
  // and there is something to find again.
  findNext() {
    if (this.mode !== 'search') {
      if (!this.findQuery) return this.open('search');
      this.open('search');
    }
    this.find.next();
  }

  findPrev() {
    if (this.mode !== 'search') {
      if (!this.findQuery) return this.open('search');
      this.open('search');
    }
    this.find.previous();
  }

  // Jumps ------------------------------------------------------------------

  buildJumpBar(mode) {
    const row = el('div', 'tbar-row');
    const input = el('input', 'tbar-input tjump-input');
    input.type = 'search';
    input.spellcheck = false;
    input.placeholder = {
      heading: text('jump', 'headingPlaceholder'),
      functionDefinition: text('jump', 'functionPlaceholder'),
      changeBlock: text('jump', 'changeBlockPlaceholder'),
    }[mode];
    input.setAttribute('aria-label', input.placeholder);
    this.input = input;
    const field = el('div', 'tbar-field');
    field.appendChild(input);
    row.appendChild(field);
    if (mode === 'heading') {
      const levels = el('span', 'tjump-levels');
      levels.title = text('jump', 'levels');
      for (const level of HEADING_LEVELS) {
        const button = toggleButton(`H${level}`, `H${level}`, this.levels.has(level));
        button.classList.add('tjump-level');
        button.setAttribute('data-level', String(level));
        button.addEventListener('click', () => this.toggleLevel(level));
        levels.appendChild(button);
      }
      field.appendChild(levels);
    }
    this.status = el('span', 'tbar-status tjump-status');
    row.appendChild(this.status);
    if (mode === 'changeBlock') {
      const previous = symbolButton('tjump-previous', 'chevron.up', text('jump', 'previousChange'));
      previous.addEventListener('click', () => this.stepChangeBlock(-1));
      const next = symbolButton('tjump-next', 'chevron.down', text('jump', 'nextChange'));
      next.addEventListener('click', () => this.stepChangeBlock(1));
      row.append(previous, next);
    }
    row.appendChild(this.closeButton(text('jump', 'close')));
    this.list = el('ul', 'tjump-list');
    this.list.setAttribute('role', 'listbox');
    this.bar.append(row, this.list);
    input.addEventListener('input', () => this.renderJumpList());
    input.addEventListener('keydown', (event) => this.jumpKey(event));
    this.refreshJumpList();
  }

  toggleLevel(level) {
    const next = new Set(this.levels);
    if (next.has(level)) next.delete(level);
    else next.add(level);
    if (next.size === 0) return; // at least one level stays on
    this.levels = next;
    for (const button of this.bar?.querySelectorAll('.tjump-level') ?? [])
      button.setAttribute('aria-pressed', String(next.has(Number(button.getAttribute('data-level')))));
    this.host.post('jumpLevelsChanged', { levels: storedLevels(next) });
    this.refreshJumpList();
  }

  // Entries of the open jump bar: { label, detail, level?, go() }.
  jumpEntries(mode) {
    const host = this.host;
    const source = host.viewMode() === 'source' || host.renderType() === 'code';
    if (mode === 'heading') {
      let headings;
      // A long Markdown document still filling in: its headings from the text.
      const filling = !!host.isFilling?.() && host.renderType() === 'md';
      if (!source && !filling) headings = renderedHeadings(host.contentRoot());
      else if (host.renderType() === 'html' || /^x?html?$/i.test(host.lang() ?? '')) headings = htmlHeadings(host.sourceText());
      else headings = markdownHeadings(host.sourceText());
      return headings
        .filter((h) => this.levels.has(h.level))
        .map((h) => ({
          label: h.text,
          level: h.level,
          go: () => (h.element ? h.element.scrollIntoView({ block: 'start' }) : host.revealLine(h.line)),
        }));
    }
    if (mode === 'functionDefinition') {
      return functionDefinitions(host.sourceText(), host.lang() ?? host.renderType()).map((d) => ({
        label: d.name,
        detail: format(text('jump', 'line'), { line: d.line }),
        kind: d.kind,
        go: () => host.revealLine(d.line),
      }));
    }
    if (mode === 'changeBlock') {
      return (host.diff?.changeBlocks() ?? []).map((block) => ({
        label: block.label.text,
        detail: block.label.line ? format(text('jump', 'line'), { line: block.label.line }) : '',
        index: block.index,
        go: () => host.diff.goTo(block.index),
      }));
    }
    return [];
  }

  refreshJumpList() {
    if (!this.mode || this.mode === 'search' || !this.bar) return;
    this.entries = this.jumpEntries(this.mode);
    this.renderJumpList();
  }

  renderJumpList() {
    const filter = this.input.value.trim().toLowerCase();
    this.visible = this.entries.filter((entry) => !filter || entry.label.toLowerCase().includes(filter));
    this.list.replaceChildren();
    this.visible.forEach((entry, i) => {
      const item = el('li', 'tjump-item');
      item.setAttribute('role', 'option');
      if (entry.level) item.setAttribute('data-level', String(entry.level));
      if (entry.kind) item.setAttribute('data-kind', entry.kind);
      item.appendChild(el('span', 'tjump-label', entry.label || '…'));
      if (entry.detail) item.appendChild(el('span', 'tjump-detail', entry.detail));
      item.addEventListener('mousedown', (event) => event.preventDefault());
      item.addEventListener('click', () => this.choose(i));
      this.list.appendChild(item);
    });
    const empty = {
      heading: text('jump', 'noHeadings'),
      functionDefinition: text('jump', 'noFunctions'),
      changeBlock: text('jump', 'noChangeBlocks'),
    }[this.mode];
    if (this.mode === 'changeBlock') {
      const current = this.host.diff?.current ?? -1;
      const count = this.entries.length;
      if (!count) this.status.textContent = empty;
      else if (current < 0) this.status.textContent = format(text('jump', 'changeBlockTotal'), { count });
      else this.status.textContent = format(text('jump', 'changeBlockCount'), { current: current + 1, count });
    } else {
      this.status.textContent = this.entries.length ? String(this.visible.length) : empty;
    }
    let selected = this.visible.length ? 0 : -1;
    if (this.mode === 'changeBlock') {
      const current = this.visible.findIndex((entry) => entry.index === this.host.diff?.current);
      if (current >= 0) selected = current;
    }
    this.select(selected);
  }

  select(i) {
    this.selected = i;
    Array.from(this.list.children).forEach((item, k) => item.setAttribute('aria-selected', String(k === i)));
    this.list.children[i]?.scrollIntoView({ block: 'nearest' });
  }

  jumpKey(event) {
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      if (!this.visible.length) return;
      const delta = event.key === 'ArrowDown' ? 1 : -1;
      this.select((this.selected + delta + this.visible.length) % this.visible.length);
    } else if (event.key === 'Enter') {
      event.preventDefault();
      if (this.mode === 'changeBlock' && !this.input.value) this.stepChangeBlock(event.shiftKey ? -1 : 1);
      else if (this.selected >= 0) this.choose(this.selected);
    }
  }

  choose(i) {
    const entry = this.visible[i];
    if (!entry) return;
    entry.go();
    if (this.mode === 'changeBlock') this.renderJumpList();
    else this.close();
  }

  stepChangeBlock(delta) {
    this.host.diff?.step(delta);
    if (this.mode === 'changeBlock') this.renderJumpList();
  }

  closeButton(label) {
    const button = symbolButton('tbar-close', 'xmark', label);
    button.addEventListener('click', () => this.close());
    return button;
  }
}
