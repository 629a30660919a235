// Syntax highlighting and the line-by-line code view.
// The full set: the core library names every language highlight.js knows.
import hljs from 'highlight.js';
import { escapeHtml } from '../escapeHtml.js';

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
  return hljs.getLanguage(key) ? key : null;
}

// Every name languageFor() knows, for code that cannot ask it (a worker).
export function knownLanguages() {
  const names = new Set(Object.keys(ALIASES));
  for (const name of hljs.listLanguages()) {
    names.add(name);
    for (const alias of hljs.getLanguage(name)?.aliases ?? []) names.add(String(alias).toLowerCase());
  }
  return [...names].filter((name) => languageFor(name));
}

// Highlighted HTML of `code` (escaped text when the language is unknown).
// highlight.js escapes the text itself and emits only <span class>.
export function highlightToHtml(code, lang) {
  const language = languageFor(lang);
  if (!language) return escapeHtml(code);
  try {
    return hljs.highlight(code, { language, ignoreIllegals: true }).value;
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

export { hljs };
