// Markdown: CommonMark with tables, task lists, strikethrough, autolinks and
// footnotes; fenced code highlighted; Mermaid fences left as placeholders
// that the Mermaid module draws after the text is shown.
import MarkdownIt from 'markdown-it';
import footnote from 'markdown-it-footnote';
import taskLists from 'markdown-it-task-lists';
import { highlightToHtml } from './highlight.js';
import { escapeHtml, sanitizeFragment } from '../sanitize.js';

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
  return `<pre class="tandro-fence"${lineAttr}><code${langClass}>${highlightToHtml(token.content, lang)}</code></pre>\n`;
};

// The sanitized nodes of a Markdown text (a fragment: no second parse).
export function markdownToFragment(text, lineOffset = 0) {
  return sanitizeFragment(md.render(text, { tandroLineOffset: lineOffset }), true);
}

export function renderMarkdown(container, text) {
  const article = document.createElement('article');
  article.className = 'markdown-body';
  article.setAttribute('data-tandro-view', 'markdown');
  article.appendChild(markdownToFragment(text));
  wrapTables(article);
  container.appendChild(article);
  return article;
}

// Wide tables scroll sideways inside their own box instead of the page.
export function wrapTables(root) {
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
  const holder = document.createElement('div');
  holder.appendChild(markdownToFragment(chunk, lineOffset));
  wrapTables(holder);
  const nodes = Array.from(holder.childNodes);
  for (const node of nodes) article.appendChild(node);
  return nodes.filter((node) => node.nodeType === Node.ELEMENT_NODE);
}
