// Source text as numbered, highlighted lines. Also the source view of every
// other text type.
import { codeLinesHtml } from './highlight.js';

// Text types shown as source: the highlight language of each.
const SOURCE_LANG = { md: 'markdown', mmd: null, csv: null, svg: 'xml', html: 'xml', xslt: 'xml' };

export function sourceLanguage(type, lang) {
  if (type === 'code') return lang;
  return Object.prototype.hasOwnProperty.call(SOURCE_LANG, type) ? SOURCE_LANG[type] : lang;
}

// Chunks of a long document do not end on a line break, so an append
// continues the last line; the split keeps that line complete.
export function renderCode(container, content, lang) {
  const view = document.createElement('div');
  view.className = 'tandro-code hljs';
  view.setAttribute('data-tandro-view', 'code');
  const text = content.endsWith('\n') ? content.slice(0, -1) : content;
  const { html, count } = codeLinesHtml(text, lang, 1);
  view.innerHTML = html;
  view.dataset.lineCount = String(count);
  view.dataset.trailingNewline = content.endsWith('\n') ? '1' : '0';
  container.appendChild(view);
  return view;
}

export function appendCode(container, chunk, lang) {
  const view = container.querySelector('[data-tandro-view="code"]');
  if (!view) return [];
  let count = Number(view.dataset.lineCount || '0');
  let text = chunk;
  // A chunk that continues a line without a break is merged with that line.
  if (view.dataset.trailingNewline !== '1' && count > 0) {
    const lastLine = view.lastElementChild;
    const firstBreak = text.indexOf('\n');
    const head = firstBreak < 0 ? text : text.slice(0, firstBreak);
    if (lastLine) {
      const merged = lastLine.querySelector('.tandro-lc').textContent + head;
      const { html } = codeLinesHtml(merged, lang, count);
      lastLine.outerHTML = html;
    }
    if (firstBreak < 0) {
      view.dataset.trailingNewline = '0';
      return [view.lastElementChild];
    }
    text = text.slice(firstBreak + 1);
    if (text === '') {
      view.dataset.trailingNewline = '1';
      return [view.lastElementChild];
    }
  }
  const trailing = text.endsWith('\n');
  if (trailing) text = text.slice(0, -1);
  if (text === '' && trailing) {
    view.dataset.trailingNewline = '1';
    return [];
  }
  const { html, count: added } = codeLinesHtml(text, lang, count + 1);
  const before = view.lastElementChild;
  view.insertAdjacentHTML('beforeend', html);
  count += added;
  view.dataset.lineCount = String(count);
  view.dataset.trailingNewline = trailing ? '1' : '0';
  const nodes = [];
  for (let node = before ? before.nextElementSibling : view.firstElementChild; node; node = node.nextElementSibling) nodes.push(node);
  return nodes;
}
