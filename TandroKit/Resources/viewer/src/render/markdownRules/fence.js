// Renderer rule fence: fenced code keeps its block's source line. Mermaid
// fences are left as placeholders that render/mermaid.js draws after the
// text is shown. `highlighter`: { knows(lang), toHtml(code, lang) }; code
// in a language it knows is coloured now, or marked to be coloured later
// when `env.tandroLazyHighlight` is set.
import { escapeHtml } from '../../escapeHtml.js';

export function fence(md, highlighter) {
  md.renderer.rules.fence = (tokens, idx, options, env) => {
    const token = tokens[idx];
    const info = token.info ? md.utils.unescapeAll(token.info).trim() : '';
    const lang = info.split(/\s+/)[0] || '';
    const line = token.attrGet('data-source-line');
    const lineAttr = line ? ` data-source-line="${escapeHtml(line)}"` : '';
    if (lang.toLowerCase() === 'mermaid') {
      return `<div class="tandro-mermaid"${lineAttr}><pre class="tandro-mermaid-source">${escapeHtml(token.content)}</pre></div>`;
    }
    const langClass = lang ? ` class="language-${escapeHtml(lang)}"` : '';
    if (env.tandroLazyHighlight && highlighter.knows(lang)) {
      return `<pre class="tandro-fence tandro-highlight-pending" data-tandro-lang="${escapeHtml(lang)}"${lineAttr}><code${langClass}>${escapeHtml(token.content)}</code></pre>`;
    }
    return `<pre class="tandro-fence"${lineAttr}><code${langClass}>${highlighter.toHtml(token.content, lang)}</code></pre>`;
  };
}
