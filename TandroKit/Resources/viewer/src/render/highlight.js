// Syntax highlighting and the line-by-line code view.
// Every language highlight.js knows, each registered the first time a
// document needs it: registering all of them costs the page's start-up
// tens of milliseconds that a document without code never needs.
import core from 'highlight.js/lib/core';
import { escapeHtml } from '../escapeHtml.js';
import { ALIAS_OWNERS, DEFINITIONS } from './highlightLanguages.js';

const hljs = core.newInstance();
const own = (table, key) => Object.prototype.hasOwnProperty.call(table, key);

// The language a lower-case name or alias stands for, as the library would
// resolve it with every language registered (null when none).
function canonicalName(key) {
  if (own(DEFINITIONS, key)) return key;
  return own(ALIAS_OWNERS, key) ? ALIAS_OWNERS[key] : null;
}

// Registers `name` and the languages its grammar embeds (subLanguage), which
// the library looks up by itself while highlighting.
const registered = new Set();
function ensureRegistered(name) {
  if (!name || registered.has(name)) return;
  registered.add(name);
  hljs.registerLanguage(name, DEFINITIONS[name]);
  const seen = new Set();
  const embedded = [];
  const walk = (mode) => {
    if (!mode || typeof mode !== 'object' || seen.has(mode)) return;
    seen.add(mode);
    if (mode.subLanguage) embedded.push(...[].concat(mode.subLanguage));
    for (const key of ['contains', 'variants']) if (Array.isArray(mode[key])) mode[key].forEach(walk);
    walk(mode.starts);
  };
  walk(hljs.getLanguage(name));
  for (const sub of embedded) ensureRegistered(canonicalName(String(sub).toLowerCase()));
}

// Language names the host passes that highlight.js knows by another name.
const ALIASES = {
  'objective-c': 'objectivec',
  'c++': 'cpp',
  shell: 'bash',
  sh: 'bash',
  zsh: 'bash',
  jsx: 'javascript',
  tsx: 'typescript',
  yml: 'yaml',
  html: 'xml',
  svg: 'xml',
  xhtml: 'xml',
  plaintext: null,
  text: null,
};

export function languageFor(lang) {
  if (!lang) return null;
  const key = String(lang).toLowerCase();
  if (Object.prototype.hasOwnProperty.call(ALIASES, key)) return ALIASES[key];
  return canonicalName(key) ? key : null;
}

// Every name languageFor() knows, for code that cannot ask it (a worker).
export function knownLanguages() {
  const names = new Set(Object.keys(ALIASES));
  for (const name of Object.keys(DEFINITIONS)) names.add(name);
  for (const alias of Object.keys(ALIAS_OWNERS)) names.add(alias);
  return [...names].filter((name) => languageFor(name));
}

// Highlighted HTML of `code` (escaped text when the language is unknown).
// highlight.js escapes the text itself and emits only <span class>.
export function highlightToHtml(code, lang) {
  const language = languageFor(lang);
  if (!language) return escapeHtml(code);
  try {
    const name = canonicalName(language);
    ensureRegistered(name);
    return hljs.highlight(code, { language: name, ignoreIllegals: true }).value;
  } catch (error) {
    return escapeHtml(code);
  }
}

// Splits highlighted HTML into lines, closing the spans that are open at the
// end of a line and opening them again on the next, so each line stands alone.
export function splitHighlightedLines(html) {
  const lines = [];
  const open = [];
  let current = '';
  const tagPattern = /<span[^>]*>|<\/span>|\n/g;
  let last = 0;
  let match;
  while ((match = tagPattern.exec(html)) !== null) {
    current += html.slice(last, match.index);
    last = match.index + match[0].length;
    const token = match[0];
    if (token === '\n') {
      current += '</span>'.repeat(open.length);
      lines.push(current);
      current = open.join('');
    } else if (token === '</span>') {
      open.pop();
      current += token;
    } else {
      open.push(token);
      current += token;
    }
  }
  current += html.slice(last);
  lines.push(current);
  return lines;
}

function lineHtml(number, content) {
  return `<div class="tandro-line" data-line="${number}"><span class="tandro-ln" data-ln="${number}"></span><span class="tandro-lc">${content}</span></div>`;
}

// The rows of a code view, numbered from `firstLine`.
export function codeLinesHtml(code, lang, firstLine) {
  const lines = splitHighlightedLines(highlightToHtml(code, lang));
  let html = '';
  for (let i = 0; i < lines.length; i++) html += lineHtml(firstLine + i, lines[i]);
  return { html, count: lines.length };
}

// Lines come in blocks: a change in one line lays out its block, not every
// line of a long file, and blocks off screen are skipped (content-visibility).
export const BLOCK_LINES = 500;

export function codeBlocksHtml(code, lang, firstLine) {
  const lines = splitHighlightedLines(highlightToHtml(code, lang));
  let html = '';
  for (let start = 0; start < lines.length; start += BLOCK_LINES) {
    const end = Math.min(lines.length, start + BLOCK_LINES);
    // Lines do not wrap: the block's height is known before it is laid out.
    // data-lines: its row count, kept by appends, so find need not count rows.
    html += `<div class="tandro-code-block" data-lines="${end - start}" style="contain-intrinsic-size: auto ${((end - start) * 1.45).toFixed(2)}em">`;
    for (let i = start; i < end; i++) html += lineHtml(firstLine + i, lines[i]);
    html += '</div>';
  }
  return { html, count: lines.length };
}

