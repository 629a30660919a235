// Markdown: CommonMark with tables, task lists, strikethrough, autolinks and
// footnotes; fenced code highlighted; Mermaid fences left as placeholders
// that the Mermaid module draws after the text is shown.
//
// A long document is rendered in pieces: the first at once, so the first
// screen is painted quickly, the others in slices after it. Code below the
// first piece is highlighted when it comes near the view.
import MarkdownIt from 'markdown-it';
import footnote from 'markdown-it-footnote';
import taskLists from 'markdown-it-task-lists';
import { highlightToHtml, languageFor } from './highlight.js';
import { sliceClock } from './slices.js';
import { blockedImageTitle, escapeHtml, sanitizeFragment } from '../sanitize.js';
import { applyPagePolicy, isPlainMarkdown } from './plainMarkdown.js';
import { text as textOf } from '../state.js';

const md = new MarkdownIt({ html: true, linkify: true, typographer: false });
md.use(footnote);
md.use(taskLists, { enabled: false });

// Source lines on every block, so a line can be revealed and diffs marked.
md.core.ruler.push('tandro_source_lines', (state) => {
  for (const token of state.tokens) {
    // Column alignment as an attribute: documents keep no style attributes.
    const style = token.attrGet('style');
    if (style && (token.type === 'th_open' || token.type === 'td_open')) {
      const align = /text-align:\s*(left|right|center)/.exec(style);
      token.attrs = token.attrs.filter(([name]) => name !== 'style');
      if (align) token.attrSet('align', align[1]);
    }
    if (token.map && token.nesting >= 0 && token.level === 0) {
      token.attrSet('data-source-line', String(token.map[0] + 1 + (state.env.tandroLineOffset || 0)));
    }
  }
});

md.renderer.rules.fence = (tokens, idx, options, env, self) => {
  const token = tokens[idx];
  const info = token.info ? md.utils.unescapeAll(token.info).trim() : '';
  const lang = info.split(/\s+/)[0] || '';
  const line = token.attrGet('data-source-line');
  const lineAttr = line ? ` data-source-line="${escapeHtml(line)}"` : '';
  if (lang.toLowerCase() === 'mermaid') {
    return `<div class="tandro-mermaid"${lineAttr}><pre class="tandro-mermaid-source">${escapeHtml(token.content)}</pre></div>\n`;
  }
  const langClass = lang ? ` class="language-${escapeHtml(lang)}"` : '';
  if (env.tandroLazyHighlight && languageFor(lang)) {
    return `<pre class="tandro-fence tandro-highlight-pending" data-tandro-lang="${escapeHtml(lang)}"${lineAttr}><code${langClass}>${escapeHtml(token.content)}</code></pre>\n`;
  }
  return `<pre class="tandro-fence"${lineAttr}><code${langClass}>${highlightToHtml(token.content, lang)}</code></pre>\n`;
};

// Tables scroll sideways in a box of their own (see wrapTables), written
// with the table so a long document is not searched for its tables again.
md.renderer.rules.table_open = (tokens, idx, options, env, self) =>
  `<div class="tandro-table-scroll">${self.renderToken(tokens, idx, options)}`;
md.renderer.rules.table_close = () => '</table></div>\n';

// Past its nesting limit the parser drops the rest of a document without a
// word (10,000 nested quotes drew a blank page). Note when that happens, so
// the text can be shown as written instead.
const tokenizeBlocks = md.block.tokenize.bind(md.block);
md.block.tokenize = (state, startLine, endLine) => {
  if (state.level >= state.md.options.maxNesting && startLine < endLine) state.env.tandroTooDeep = true;
  return tokenizeBlocks(state, startLine, endLine);
};

function tooDeepFragment(text) {
  const fragment = document.createDocumentFragment();
  const note = document.createElement('p');
  note.className = 'tandro-render-note';
  note.textContent = textOf('ui', 'markdownTooDeep', 'This document nests too deeply to be drawn as Markdown; its text is shown as written.');
  const pre = document.createElement('pre');
  pre.className = 'tandro-plain-text';
  pre.textContent = text;
  fragment.append(note, pre);
  return fragment;
}

// The sanitized nodes of a Markdown text (a fragment: no second parse),
// tables in their scroll boxes. `env` is shared by the pieces of one document.
export function markdownToFragment(text, lineOffset = 0, env = {}) {
  env.tandroLineOffset = lineOffset;
  env.tandroTooDeep = false;
  const tokens = md.parse(text, env);
  if (env.tandroTooDeep) return tooDeepFragment(text);
  if (!isPlainMarkdown(tokens, md.renderer)) {
    // Raw HTML may bring tables of its own.
    const fragment = sanitizeFragment(md.renderer.render(tokens, md.options, env), true);
    wrapTables(fragment);
    return fragment;
  }
  applyPagePolicy(tokens, blockedImageTitle);
  // An inert template: nothing in it loads or runs until it is shown.
  const template = document.createElement('template');
  template.innerHTML = md.renderer.render(tokens, md.options, env);
  return template.content;
}

const FIRST_PIECE = 12 * 1024;
const PIECE = 8 * 1024;
const PROGRESSIVE_FROM = 48 * 1024;

const ATX_HEADING = /^#{1,6}(?:[ \t]|$)/;
const FENCE_OPEN = /^ {0,3}(`{3,}|~{3,})/;
const FENCE_CLOSE = /^ {0,3}(`{3,}|~{3,})[ \t]*$/;
const LIST_OR_INDENT = /^(?:[ \t]|[-+*](?:[ \t]|$)|\d{1,9}[.)](?:[ \t]|$))/;
// Raw HTML blocks that run on over blank lines until their end marker.
const HTML_BLOCKS = [
  [/^ {0,3}<(?:script|pre|style|textarea)(?:\s|>|$)/i, /<\/(?:script|pre|style|textarea)>/i],
  [/^ {0,3}<!--/, /-->/],
  [/^ {0,3}<\?/, /\?>/],
  [/^ {0,3}<!\[CDATA\[/, /\]\]>/],
  [/^ {0,3}<![A-Za-z]/, />/],
];
const FOOTNOTE_DEFINITION = /^ {0,3}\[\^[^\]\n]+\]:/m;
const REFERENCE_DEFINITION = /^ {0,3}\[[^\]\n]+\]:.*$/gm;

// Cuts Markdown into pieces that render on their own as they do inside the
// whole text: only before a heading, or after a blank line where a new
// top-level block starts; never inside fenced code or a raw HTML block, and
// never between the items of a list. Yields { text, lineOffset }.
export function* markdownPieces(text, firstSize = FIRST_PIECE, size = PIECE) {
  let start = 0;
  let startLine = 0;
  let line = 0;
  let pos = 0;
  let fence = null;
  let htmlEnd = null;
  let previousBlank = false;
  let target = firstSize;
  while (pos < text.length) {
    let end = text.indexOf('\n', pos);
    if (end < 0) end = text.length;
    const content = text.slice(pos, end);
    if (fence) {
      const close = FENCE_CLOSE.exec(content);
      if (close && close[1][0] === fence[0] && close[1].length >= fence.length) fence = null;
    } else if (htmlEnd) {
      if (htmlEnd.test(content)) htmlEnd = null;
    } else {
      const blockStart = ATX_HEADING.test(content) || (previousBlank && content !== '' && !LIST_OR_INDENT.test(content));
      if (blockStart && pos - start >= target) {
        yield { text: text.slice(start, pos), lineOffset: startLine };
        start = pos;
        startLine = line;
        target = size;
      }
      const open = FENCE_OPEN.exec(content);
      // A backtick fence's info string holds no backtick; otherwise it is inline code.
      if (open && !(open[1][0] === '`' && content.slice(open[0].length).includes('`'))) {
        fence = open[1];
      } else {
        for (const [opening, closing] of HTML_BLOCKS) {
          if (opening.test(content)) {
            if (!closing.test(content)) htmlEnd = closing;
            break;
          }
        }
      }
    }
    previousBlank = content.trim() === '';
    pos = end + 1;
    line++;
  }
  if (start < text.length) yield { text: text.slice(start), lineOffset: startLine };
}

// Link references defined anywhere in the text, known to every piece.
function sharedEnv(text) {
  const env = {};
  const definitions = text.match(REFERENCE_DEFINITION);
  if (definitions) md.parse(definitions.join('\n\n'), env);
  return env;
}

// Each piece of a long document is one box, laid out and painted only near
// the view: the page keeps a few hundred boxes instead of every block of the
// document, so laying out the whole costs little. Its height until then is
// estimated from its lines.
function appendPiece(target, piece, env) {
  const box = document.createElement('div');
  box.className = 'tandro-md-piece';
  box.appendChild(markdownToFragment(piece.text, piece.lineOffset, env));
  highlightWhenNear(box);
  box.style.containIntrinsicSize = `auto ${(countLines(piece.text) * 1.5).toFixed(1)}em`;
  target.appendChild(box);
}

function countLines(text) {
  let count = 1;
  for (let i = text.indexOf('\n'); i >= 0 && i < text.length - 1; i = text.indexOf('\n', i + 1)) count++;
  return count;
}

// Renders Markdown into container. A short text is rendered whole and the
// answer's `rest` is null; a long one shows its first piece now, and
// `rest(isCurrent)` adds the others in slices, answering false when a newer
// render took over.
export function renderMarkdown(container, text) {
  const article = document.createElement('article');
  article.className = 'markdown-body';
  article.setAttribute('data-tandro-view', 'markdown');
  container.appendChild(article);
  // Footnotes are numbered and listed over the whole text.
  if (text.length < PROGRESSIVE_FROM || FOOTNOTE_DEFINITION.test(text)) {
    article.appendChild(markdownToFragment(text));
    return { article, rest: null };
  }
  const env = sharedEnv(text);
  const pieces = markdownPieces(text);
  // The first piece goes in as loose blocks: painted with the first frame.
  const first = pieces.next();
  if (!first.done) {
    article.appendChild(markdownToFragment(first.value.text, first.value.lineOffset, env));
  }
  env.tandroLazyHighlight = true;
  // The rest is built apart from the page and added in one step: no frame
  // in between lays out or paints a document still growing.
  const rest = async (isCurrent) => {
    const clock = sliceClock();
    const built = document.createDocumentFragment();
    for (let piece = pieces.next(); !piece.done; piece = pieces.next()) {
      if (clock.due()) {
        await clock.yield();
        if (!isCurrent()) return false;
      }
      appendPiece(built, piece.value, env);
    }
    if (!isCurrent()) return false;
    article.appendChild(built);
    return true;
  };
  return { article, rest };
}

// Code blocks waiting for their colours get them when they come near the view.
// Each piece's blocks are watched as the piece is built, so the finished
// document is not searched for them.
let highlightObserver = null;

function highlightNow(pre) {
  if (!pre.isConnected || !pre.classList.contains('tandro-highlight-pending')) return;
  pre.classList.remove('tandro-highlight-pending');
  const code = pre.querySelector('code');
  if (code) code.innerHTML = highlightToHtml(code.textContent, pre.getAttribute('data-tandro-lang'));
}

export function highlightWhenNear(root) {
  if (!highlightObserver) {
    highlightObserver = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) {
          if (!entry.isIntersecting) continue;
          highlightObserver.unobserve(entry.target);
          highlightNow(entry.target);
        }
      },
      { rootMargin: '1500px 0px' }
    );
  }
  for (const pre of root.querySelectorAll('pre.tandro-highlight-pending')) highlightObserver.observe(pre);
}

// A new render lets go of the old document's blocks.
export function forgetPendingHighlights() {
  highlightObserver?.disconnect();
}

// Wide tables scroll sideways inside their own box instead of the page.
function wrapTables(root) {
  for (const table of root.querySelectorAll('table')) {
    if (table.parentElement && table.parentElement.classList.contains('tandro-table-scroll')) continue;
    const box = document.createElement('div');
    box.className = 'tandro-table-scroll';
    table.replaceWith(box);
    box.appendChild(table);
  }
}

// Appends Markdown that follows what is shown: the chunk is rendered on its
// own (chunks end at line boundaries of the text that was cut) and added.
export function appendMarkdown(container, chunk, lineOffset) {
  const article = container.querySelector('[data-tandro-view="markdown"]');
  if (!article) return [];
  const fragment = markdownToFragment(chunk, lineOffset);
  const nodes = Array.from(fragment.childNodes);
  article.appendChild(fragment);
  return nodes.filter((node) => node.nodeType === Node.ELEMENT_NODE);
}
