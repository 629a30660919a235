// The page's own Markdown rules (render/markdownRules/), each installed
// alone on the parser the page uses (with only the rules it builds on), so a
// broken rule fails the test that bears its name. The footnote rules work
// together over the pieces of one document and are tested through the
// renderer that composes them.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import MarkdownIt from 'markdown-it';
import { MARKDOWN_OPTIONS, markdownRenderer } from '../../../../TandroKit/Resources/viewer/src/render/markdownHtml.js';
import { columnAlign } from '../../../../TandroKit/Resources/viewer/src/render/markdownRules/columnAlign.js';
import { disallowedRawHtml } from '../../../../TandroKit/Resources/viewer/src/render/markdownRules/disallowedRawHtml.js';
import { fence } from '../../../../TandroKit/Resources/viewer/src/render/markdownRules/fence.js';
import { headingIds } from '../../../../TandroKit/Resources/viewer/src/render/markdownRules/headingIds.js';
import { joinedBlocks } from '../../../../TandroKit/Resources/viewer/src/render/markdownRules/joinedBlocks.js';
import { lineAttributes } from '../../../../TandroKit/Resources/viewer/src/render/markdownRules/lineAttributes.js';
import { nestingLimit } from '../../../../TandroKit/Resources/viewer/src/render/markdownRules/nestingLimit.js';
import {
  missedBefore,
  referenceMisses,
} from '../../../../TandroKit/Resources/viewer/src/render/markdownRules/referenceMisses.js';
import { selfClosingTags } from '../../../../TandroKit/Resources/viewer/src/render/markdownRules/selfClosingTags.js';
import { tableScroll } from '../../../../TandroKit/Resources/viewer/src/render/markdownRules/tableScroll.js';

// Colours only "js"; its "colouring" shows that it ran, and on what.
const highlighter = { knows: (lang) => lang === 'js', toHtml: (code, lang) => `[${lang}]${code}` };

// Each rule: the plugins to install ([plugin, option] where it takes one),
// and cases [Markdown, expected HTML, env].
const RULES = {
  columnAlign: {
    uses: [columnAlign],
    cases: [
      [
        '| a | b | c |\n|:--|:-:|--:|\n| 1 | 2 | 3 |\n',
        '<table>\n<thead>\n<tr>\n<th align="left">a</th>\n<th align="center">b</th>\n<th align="right">c</th>\n</tr>\n</thead>\n' +
          '<tbody>\n<tr>\n<td align="left">1</td>\n<td align="center">2</td>\n<td align="right">3</td>\n</tr>\n</tbody>\n</table>\n',
      ],
      [
        '| a | b |\n|---|--:|\n| 1 | 2 |\n',
        '<table>\n<thead>\n<tr>\n<th>a</th>\n<th align="right">b</th>\n</tr>\n</thead>\n' +
          '<tbody>\n<tr>\n<td>1</td>\n<td align="right">2</td>\n</tr>\n</tbody>\n</table>\n',
      ],
    ],
  },
  lineAttributes: {
    uses: [lineAttributes],
    cases: [
      // Top-level blocks only: not the paragraphs inside a list or a quote.
      [
        '# A\n\ntext\nmore\n\n- one\n\n  inner\n- two\n\n> quote\n',
        '<h1 data-source-line="1">A</h1>\n<p data-source-line="3">text\nmore</p>\n' +
          '<ul data-source-line="6">\n<li>\n<p>one</p>\n<p>inner</p>\n</li>\n<li>\n<p>two</p>\n</li>\n</ul>\n' +
          '<blockquote data-source-line="11">\n<p>quote</p>\n</blockquote>\n',
      ],
      // A later piece counts on from the lines before it.
      ['# A\n\n---\n', '<h1 data-source-line="11">A</h1>\n<hr data-source-line="13">\n', { tandroLineOffset: 10 }],
      // A top-level table's rows carry their lines too (the delimiter row
      // is no row); a table inside a list keeps to its list's line.
      [
        'x\n\n| a | b |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |\n',
        '<p data-source-line="11">x</p>\n<table data-source-line="13">\n<thead>\n<tr data-source-line="13">\n<th>a</th>\n<th>b</th>\n</tr>\n</thead>\n' +
          '<tbody>\n<tr data-source-line="15">\n<td>1</td>\n<td>2</td>\n</tr>\n<tr data-source-line="16">\n<td>3</td>\n<td>4</td>\n</tr>\n</tbody>\n</table>\n',
        { tandroLineOffset: 10 },
      ],
      [
        '- item\n\n  | a |\n  |---|\n  | 1 |\n',
        '<ul data-source-line="1">\n<li>\n<p>item</p>\n<table>\n<thead>\n<tr>\n<th>a</th>\n</tr>\n</thead>\n' +
          '<tbody>\n<tr>\n<td>1</td>\n</tr>\n</tbody>\n</table>\n</li>\n</ul>\n',
      ],
    ],
  },
  fence: {
    uses: [[fence, highlighter]],
    cases: [
      ['```js\nlet a = "<b>";\n```\n', '<pre class="tandro-fence"><code class="language-js">[js]let a = "<b>";\n</code></pre>'],
      ['~~~\nplain\n~~~\n', '<pre class="tandro-fence"><code>[]plain\n</code></pre>'],
      [
        '```Mermaid\ngraph TD; A-->B<br>\n```\n',
        '<div class="tandro-mermaid"><pre class="tandro-mermaid-source">graph TD; A--&gt;B&lt;br&gt;\n</pre></div>',
      ],
      // Coloured later: only code in a language the highlighter knows.
      [
        '```js\nlet a;\n```\n',
        '<pre class="tandro-fence tandro-highlight-pending" data-tandro-lang="js"><code class="language-js">let a;\n</code></pre>',
        { tandroLazyHighlight: true },
      ],
      ['```py\nx\n```\n', '<pre class="tandro-fence"><code class="language-py">[py]x\n</code></pre>', { tandroLazyHighlight: true }],
      ['```a"><b\nx\n```\n', '<pre class="tandro-fence"><code class="language-a&quot;&gt;&lt;b">[a"><b]x\n</code></pre>'],
    ],
  },
  // The fence keeps the line its block was given.
  'fence with lineAttributes': {
    uses: [lineAttributes, [fence, highlighter]],
    cases: [
      ['\n```js\nlet a;\n```\n', '<pre class="tandro-fence" data-source-line="2"><code class="language-js">[js]let a;\n</code></pre>'],
      ['```mermaid\nx\n```\n', '<div class="tandro-mermaid" data-source-line="1"><pre class="tandro-mermaid-source">x\n</pre></div>'],
    ],
  },
  joinedBlocks: {
    uses: [joinedBlocks],
    cases: [
      // Line feeds inside a block stay; those between blocks go.
      [
        '# A\n\nline one\nline two\n\n    code\n\n- a\n- b\n',
        '<h1>A</h1><p>line one\nline two</p><pre><code>code\n</code></pre><ul><li>a</li><li>b</li></ul>',
      ],
    ],
  },
  tableScroll: {
    uses: [tableScroll],
    cases: [
      [
        '| a |\n|---|\n| 1 |\n',
        '<div class="tandro-table-scroll"><table>\n<thead>\n<tr>\n<th>a</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td>1</td>\n</tr>\n</tbody>\n</table></div>',
      ],
    ],
  },
  // Tags whose content the browser reads as text, mentioned in prose or
  // opening an HTML block, show as text; other raw HTML stays.
  disallowedRawHtml: {
    uses: [disallowedRawHtml],
    cases: [
      [
        'The <script> tag, a <style type="x">, <TEXTAREA>, <title>, <xmp>, <iframe/>, <noembed>, <noframes>, <plaintext> and </script>.\n',
        '<p>The &lt;script> tag, a &lt;style type="x">, &lt;TEXTAREA>, &lt;title>, &lt;xmp>, &lt;iframe/>, &lt;noembed>, ' +
          '&lt;noframes>, &lt;plaintext> and &lt;/script>.</p>\n',
      ],
      ['<script src="x.js"></script>\n', '&lt;script src="x.js">&lt;/script>\n'],
      ['<div><style>p{}</style><b>kept</b></div>\n', '<div>&lt;style>p{}&lt;/style><b>kept</b></div>\n'],
      ['<scripts> <titles> <b>bold</b> `<script>`\n', '<p><scripts> <titles> <b>bold</b> <code>&lt;script&gt;</code></p>\n'],
    ],
  },
  // GitHub's ids: lower case, punctuation and symbols dropped, spaces as
  // hyphens, repeats numbered, behind a prefix.
  headingIds: {
    uses: [headingIds],
    cases: [
      [
        '# Hello World\n\n## C++ & Co.\n\n### `code` and *em* [link](x)\n\nUsage\n-----\n',
        '<h1 id="user-content-hello-world">Hello World</h1>\n<h2 id="user-content-c--co">C++ &amp; Co.</h2>\n' +
          '<h3 id="user-content-code-and-em-link"><code>code</code> and <em>em</em> <a href="x">link</a></h3>\n' +
          '<h2 id="user-content-usage">Usage</h2>\n',
      ],
      [
        '# Usage\n# Usage\n# Usage-1\n# Usage\n',
        '<h1 id="user-content-usage">Usage</h1>\n<h1 id="user-content-usage-1">Usage</h1>\n' +
          '<h1 id="user-content-usage-1-1">Usage-1</h1>\n<h1 id="user-content-usage-2">Usage</h1>\n',
      ],
      [
        '## Überblick: 日本語 snake_case 🎉 1.2\n## !!!\n- # In a list\n',
        '<h2 id="user-content-überblick-日本語-snake_case--12">Überblick: 日本語 snake_case 🎉 1.2</h2>\n' +
          '<h2 id="user-content-">!!!</h2>\n<ul>\n<li>\n<h1 id="user-content-in-a-list">In a list</h1>\n</li>\n</ul>\n',
      ],
      // From the text as it reads: escaped characters and entities are the
      // characters they stand for.
      [
        '### NO\\_PROXY\n## Caf&eacute; &amp; Bar\n## 1 &lt; 2 \\# *not* &#42;em&#42;\n',
        '<h3 id="user-content-no_proxy">NO_PROXY</h3>\n<h2 id="user-content-café--bar">Café &amp; Bar</h2>\n' +
          '<h2 id="user-content-1--2--not-em">1 &lt; 2 # <em>not</em> *em*</h2>\n',
      ],
    ],
  },
  // A tag closed by "/>" is an empty element, but for void ones; comments
  // and CDATA stay as written.
  selfClosingTags: {
    uses: [selfClosingTags],
    cases: [
      [
        '<a name="top" />\n\nText <span id="x"/> and <br/> <img src="a.png" />.\n',
        '<a name="top"></a>\n<p>Text <span id="x"></span> and <br/> <img src="a.png" />.</p>\n',
      ],
      [
        '<div title="a/>b"/>\n<!-- <a/> -->\n<svg><path d="M0 0"/></svg>\n',
        '<div title="a/>b"></div>\n<!-- <a/> -->\n<svg><path d="M0 0"></path></svg>\n',
      ],
    ],
  },
  'tableScroll with joinedBlocks': {
    uses: [tableScroll, joinedBlocks],
    cases: [
      [
        '| a |\n|---|\n| 1 |\n',
        '<div class="tandro-table-scroll"><table><thead><tr><th>a</th></tr></thead><tbody><tr><td>1</td></tr></tbody></table></div>',
      ],
    ],
  },
};

function parserWith(uses) {
  const md = new MarkdownIt(MARKDOWN_OPTIONS);
  for (const use of uses) md.use(...(Array.isArray(use) ? use : [use]));
  return md;
}

for (const [name, { uses, cases }] of Object.entries(RULES)) {
  test(`Markdown rule ${name}`, () => {
    const md = parserWith(uses);
    for (const [markdown, html, env = {}] of cases) assert.equal(md.render(markdown, { ...env }), html, markdown);
  });
}

// The parser's nesting limit is 100 levels; past it the rest of the text is
// dropped, and the rule says so.
test('Markdown rule nestingLimit', () => {
  const md = parserWith([nestingLimit]);
  const cases = [
    ['>'.repeat(99) + ' deep\n', false],
    ['>'.repeat(100) + ' deep\n', true],
    ['- '.repeat(60) + 'deep\n', true],
    ['# Flat\n', false],
  ];
  for (const [markdown, tooDeep] of cases) {
    const env = {};
    const html = md.render(markdown, env);
    assert.equal(env.tandroTooDeep === true, tooDeep, markdown);
    assert.equal(/deep|Flat/.test(html), !tooDeep, markdown);
  }
});

// The labels text looked up and did not find, with the first line that
// missed each; brackets that are no reference (a link's text, code) and
// labels defined anywhere in the text are none.
test('Markdown rule referenceMisses', () => {
  const md = parserWith([referenceMisses]);
  const env = { tandroLineOffset: 10 };
  const html = md.render(
    'See [a] and [text][b], [inline](x.md), `[code]`, [defined].\n\n| h |\n|---|\n| [in cell] |\n\n- item [a]\n\n[defined]: /d\n',
    env
  );
  assert.ok(html.includes('<a href="/d">defined</a>'));
  assert.deepEqual(Object.fromEntries(env.tandroMisses.labels), { A: 11, B: 11, 'IN CELL': 15 });
  assert.equal(missedBefore(env, ['B'], 11), false);
  assert.equal(missedBefore(env, ['B'], 12), true);
  assert.equal(missedBefore(env, ['DEFINED', 'INLINE', 'CODE'], 100), false);
});

// Pieces rendered with one env, then the footnote list: [rules a case rests
// on, the pieces, the expected HTML of each piece, the list].
test('Markdown rules footnoteNumbersKept, footnoteNumbersRestored, footnotesApart and footnotesKept', async (t) => {
  const ref = (n, id = `${n}`) => `<sup class="footnote-ref"><a href="#fn${n}" id="fnref${id}">[${id}]</a></sup>`;
  const back = (id) => `<a href="#fnref${id}" class="footnote-backref">↩︎</a>`;
  const list = (...items) =>
    '<hr class="footnotes-sep">\n<section class="footnotes">\n<ol class="footnotes-list">\n' +
    items.map(([n, text, ...ids]) => `<li id="fn${n}" class="footnote-item"><p>${text} ${ids.map(back).join(' ')}</p></li>\n`).join('') +
    '</ol>\n</section>\n';
  const cases = [
    [
      'footnotesApart: a piece lists no notes; all are listed once, after the last',
      ['A[^a].\n\n[^a]: Note a.\n\n', 'B[^b].\n\n[^b]: Note b.\n'],
      [`<p data-source-line="1">A${ref(1)}.</p>`, `<p data-source-line="5">B${ref(2)}.</p>`],
      list([1, 'Note a.', '1'], [2, 'Note b.', '2']),
    ],
    [
      'footnotesKept: a later piece numbers on',
      ['Inline^[one].\n\n', 'Inline^[two].\n'],
      [`<p data-source-line="1">Inline${ref(1)}.</p>`, `<p data-source-line="3">Inline${ref(2)}.</p>`],
      list([1, 'one', '1'], [2, 'two', '2']),
    ],
    [
      'footnoteNumbersKept, footnoteNumbersRestored: a definition keeps the number an earlier piece gave its label',
      ['See [^b] then [^a].\n\n', 'More [^a].\n\n[^a]: A.\n\n[^b]: B.\n'],
      [`<p data-source-line="1">See ${ref(1)} then ${ref(2)}.</p>`, `<p data-source-line="3">More ${ref(2, '2:1')}.</p>`],
      list([1, 'B.', '1'], [2, 'A.', '2', '2:1']),
    ],
  ];
  const renderer = markdownRenderer({ knows: () => false, toHtml: (code) => code });
  for (const [name, pieces, htmls, notes] of cases) {
    await t.test(name, () => {
      const env = renderer.sharedEnv(pieces.join(''));
      let line = 0;
      const rendered = pieces.map((piece) => {
        const { html } = renderer.render(piece, line, env, () => '');
        line += piece.split('\n').length - 1;
        return html;
      });
      assert.deepEqual(rendered, htmls);
      assert.equal(renderer.footnotes(env, () => '')?.html, notes);
    });
  }
});
