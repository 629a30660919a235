import assert from 'node:assert/strict';
import { test } from 'node:test';

import hljs from 'highlight.js';
import {
  highlightToHtml,
  knownLanguages,
  languageFor,
} from '../../../../TandroKit/Resources/viewer/src/render/highlight.js';
import {
  blockStartsAround,
  knowsLanguageOf,
  markdownPieces,
  openFenceAtEnd,
  tableHeadOf,
  markdownRenderer,
  withLineFeeds,
} from '../../../../TandroKit/Resources/viewer/src/render/markdownHtml.js';

const plainRenderer = markdownRenderer({ knows: () => false, toHtml: (code) => code });

// `count` sections of filler text, numbered from `from`.
const sections = (from, count) =>
  Array.from({ length: count }, (_, i) => `## Section ${from + i}\n\n${'Filler text for the section. '.repeat(40)}\n\n`).join('');

// Markdown rendered whole and piece by piece with one env, as a long
// document is shown, with its footnote list after the last piece: { whole,
// split, pieces }. A piece without raw HTML marks its links as the
// sanitizer does for the whole in the end: that mark is left out.
function wholeAndSplit(text) {
  const unmarked = (html) => html.replaceAll(' rel="noreferrer noopener"', '');
  const whole = unmarked(plainRenderer.render(text, 0, {}, () => '').html);
  const env = plainRenderer.sharedEnv(text);
  let split = '';
  let pieces = 0;
  for (const piece of markdownPieces(text)) {
    split += plainRenderer.render(piece.text, piece.lineOffset, env, () => '').html;
    pieces++;
  }
  split = unmarked(split + (plainRenderer.footnotes(env, () => '')?.html ?? ''));
  return { whole, split, pieces };
}

// The Markdown worker marks a fence for colouring by the names the page sends
// it; a name it judges otherwise than the page would leave code uncoloured
// or colour what the page shows as text.
test('the worker knows a fence language exactly when the page does', () => {
  const knows = knowsLanguageOf(knownLanguages());
  const names = ['', 'C++', 'c++', 'Objective-C', 'TEXT', 'text', 'plaintext', 'txt', 'sh', 'Shell', 'html', 'SVG'];
  names.push('nosuchlanguage', 'js"><img', 'constructor', '__proto__', 'toString', 'hasOwnProperty');
  for (const name of hljs.listLanguages()) {
    names.push(name, name.toUpperCase());
    for (const alias of hljs.getLanguage(name).aliases ?? []) names.push(alias, alias.toUpperCase());
  }
  for (const name of names) assert.equal(knows(name), !!languageFor(name), name);
});

// The page registers a language when a document first needs it. Each
// language, asked for in turn by its name and by its aliases, must colour
// text exactly as the library with every language loaded does, also where
// its grammar embeds other languages not asked for yet (templates, HTML
// with scripts and styles).
test('languages registered on first use colour text as the whole library does', () => {
  const sample = [
    '<!DOCTYPE html><html><head><style>body { color: red; }</style>',
    '<script>function f(x) { return x + 1; } // note</script></head>',
    '<body><?php echo "hi"; ?> <%= @value %> {{ name }} {% if a %}b{% endif %}</body></html>',
    '#include <stdio.h>',
    'def main(): print("text", 42)  # comment',
    'SELECT * FROM t WHERE a = \'x\';',
    '$ ls -la /tmp && echo "$HOME"',
    '>>> 1 + 1',
  ].join('\n');
  const reference = (name) => hljs.highlight(sample, { language: name, ignoreIllegals: true }).value;
  for (const name of hljs.listLanguages().sort()) {
    if (languageFor(name) !== name) continue; // shown as plain text by the page
    assert.equal(highlightToHtml(sample, name), reference(name), name);
    for (const alias of hljs.getLanguage(name).aliases ?? []) {
      const key = String(alias).toLowerCase();
      if (!languageFor(key) || languageFor(key) !== key) continue; // renamed or plain text by the page
      assert.equal(highlightToHtml(sample, alias), reference(hljs.getLanguage(key) === hljs.getLanguage(name) ? name : key), alias);
    }
  }
});

// A long document is rendered piece by piece with one env, its footnote list
// written after the last piece; together they must be the whole text's HTML:
// one list, numbered over the whole document in the order of first
// reference, every reference and back link paired. Each case's text is long
// enough to be cut into many pieces.
test('the pieces of a long document with footnotes render as the whole text does', () => {
  const section = (i, body) => `## Section ${i}\n\n${'Filler text for the section. '.repeat(40)}\n\n${body}\n\n`;
  const long = (body) => Array.from({ length: 60 }, (_, i) => section(i, body(i))).join('');
  const cases = [
    ['inline notes', long((i) => `An inline note^[Note *${i}* here.] in section ${i}.`)],
    [
      'references defined at the end, some used twice',
      long((i) => `See [^a${i % 7}] and [^b${i}].`) +
        Array.from({ length: 7 }, (_, i) => `[^a${i}]: Shared note ${i}.\n`).join('') +
        Array.from({ length: 60 }, (_, i) => `[^b${i}]: Note ${i}.\n`).join(''),
    ],
    [
      'definitions among the sections, before and after their references',
      long((i) =>
        i % 10 === 5
          ? `Early [^late${i}] and inline^[in ${i}].\n\n[^early${i}]: Defined *before* use,\n    over two paragraphs.\n\n    Second paragraph ${i}.`
          : i % 10 === 8
            ? `Uses [^early${i - 3}] then [^early${i - 3}] again.\n\n[^late${i - 3}]: Defined after use; see [^early${i - 3}].`
            : `Plain ${i}; an undefined [^none].`
      ),
    ],
  ];
  const renderer = markdownRenderer({ knows: () => false, toHtml: (code) => code });
  for (const [name, text] of cases) {
    const whole = renderer.render(text, 0, {}, () => '').html;
    const env = renderer.sharedEnv(text);
    let html = '';
    let count = 0;
    for (const piece of markdownPieces(text)) {
      html += renderer.render(piece.text, piece.lineOffset, env, () => '').html;
      count++;
    }
    html += renderer.footnotes(env, () => '')?.html ?? '';
    assert.ok(count > 5, name);
    assert.equal(html.match(/<section class="footnotes">/g)?.length, 1, name);
    assert.equal(html, whole, name);
  }
});

// Label lines inside code or raw HTML define nothing: the whole text's parser
// reads them as code. The split render must agree, or a reference to such a
// label gets a number and an empty note (or a link) the whole text lacks.
test('label lines in code or raw HTML define nothing in a split document', () => {
  const filler = (i) => `## Section ${i}\n\n${'Filler text for the section. '.repeat(40)}\n\n`;
  const long = (middle, tail = '') =>
    Array.from({ length: 30 }, (_, i) => filler(i) + (i === 3 ? 'Refers to [^n], [^m] and [site] and [^real].\n\n' : '') + (i === 20 ? middle : '')).join('') +
    tail +
    '[^real]: A real note.\n';
  const cases = [
    ['backtick fence', long('```\n[^n]: not a note\n[site]: https://example.org/\n```\n\n')],
    ['tilde fence with info', long('~~~ markdown\n[^n]: not a note\n~~~\n\n')],
    ['longer fence holding a shorter one', long('````\n```\n[^n]: not a note\n```\n[^m]: nor this\n````\n\n')],
    ['fence in a list item', long('- step\n\n- ```\n  [^n]: not a note\n  [site]: https://example.org/\n  ```\n\n')],
    ['fence left open to the end', long('', '```\n[^n]: not a note\n\n')],
    ['HTML comment', long('<!--\n[^n]: commented out\n[site]: https://example.org/\n-->\n\n')],
    ['raw pre block', long('<pre>\n[^m]: shown as written\n\n[^n]: still inside\n</pre>\n\n')],
    ['a fence closed, then a real label', long('```\ncode\n```\n\n[^n]: A real one after the code.\n\n')],
  ];
  const renderer = markdownRenderer({ knows: () => false, toHtml: (code) => code });
  for (const [name, text] of cases) {
    const whole = renderer.render(text, 0, {}, () => '').html;
    const env = renderer.sharedEnv(text);
    let html = '';
    for (const piece of markdownPieces(text)) html += renderer.render(piece.text, piece.lineOffset, env, () => '').html;
    html += renderer.footnotes(env, () => '')?.html ?? '';
    assert.equal(html, whole, name);
  }
});

// Repeated headings are numbered over the whole document, whichever piece
// they are in.
test('the pieces of a long document give repeated headings the ids the whole text gives them', () => {
  const text = Array.from({ length: 60 }, (_, i) => `## Usage\n\n${'Filler text for the section. '.repeat(40)}\n\n### Step ${i % 3}\n\n`).join('');
  const renderer = markdownRenderer({ knows: () => false, toHtml: (code) => code });
  const whole = renderer.render(text, 0, {}, () => '').html;
  const env = renderer.sharedEnv(text);
  let html = '';
  let count = 0;
  for (const piece of markdownPieces(text)) {
    html += renderer.render(piece.text, piece.lineOffset, env, () => '').html;
    count++;
  }
  assert.ok(count > 5);
  assert.equal(html, whole);
  assert.ok(whole.includes('id="user-content-usage-59"') && whole.includes('id="user-content-step-2-19"'));
});

// Definitions come late in each text, the references to them in its first
// pieces: those pieces know a label only from the reading of the whole text
// for definitions, which must find what the parser finds there, no more
// and no less.
test('definitions the parser finds are known to the pieces before them, and no others', () => {
  const filler = (i) => `## Section ${i}\n\n${'Filler text for the section. '.repeat(40)}\n\n`;
  const long = (definitions) =>
    'See [docs], [next], [titled], [quoted], [listed], [after heading], [interrupting], [lazy], [in row] and [run].\n\n' +
    Array.from({ length: 30 }, (_, i) => filler(i)).join('') +
    definitions;
  const cases = [
    ['a definition-shaped line inside a paragraph defines nothing', 'Some text\n[docs]: https://wrong.example\n\n[docs]: https://right.example\n'],
    ['the address on the next line', '[next]:\n    https://example.org/next-line\n'],
    ['the title on the next line', '[titled]: https://example.org/t\n"The title"\n'],
    ['in a block quote', '> [quoted]: https://example.org/q\n'],
    ['in a list item', '- item\n\n- [listed]: https://example.org/l\n'],
    ['after a heading', '# Heading\n[after heading]: https://example.org/h\n'],
    ['a list item interrupting a paragraph', 'Text\n- [interrupting]: https://example.org/i\n'],
    ['a quoted paragraph going on', '> Quoted text\n> [quoted]: https://wrong.example/q\n\n> [quoted]: https://example.org/q\n'],
    ['a lazy line of a quote', '> Quoted text\n[lazy]: https://wrong.example/l\n'],
    ['a table row', '| a |\n|---|\n[in row]: https://wrong.example/r\n'],
    ['several in a run, then a fence', '[run]: https://example.org/r1\n[docs]: https://example.org/d\n```\n[next]: https://wrong.example/n\n```\n'],
  ];
  const renderer = markdownRenderer({ knows: () => false, toHtml: (code) => code });
  for (const [name, definitions] of cases) {
    const text = long(definitions);
    const whole = renderer.render(text, 0, {}, () => '').html;
    const env = renderer.sharedEnv(text);
    let html = '';
    let count = 0;
    for (const piece of markdownPieces(text)) {
      html += renderer.render(piece.text, piece.lineOffset, env, () => '').html;
      count++;
    }
    assert.ok(count > 3, name);
    assert.equal(html, whole, name);
    // No label leads to an address written where it defines nothing.
    assert.doesNotMatch(html, /href="https:\/\/wrong\.example[^"]*"[^>]*>(?!https)/, name);
  }
});

// The browser nests what follows an element that raw HTML leaves open
// inside it, up to its end tag, over any number of blocks: a piece that ends
// before the end tag would close it early and show the rest outside. Each
// case's element holds many sections, so a piece would end inside it; `«`
// and `»` mark where it opens and closes (null: never).
test('raw HTML left open keeps what follows it in its piece', () => {
  const sections = (from, count) =>
    Array.from({ length: count }, (_, i) => `## Section ${from + i}\n\n${'Filler text of the section. '.repeat(30)}\n\n`).join('');
  const around = (open, inside, close) => `${sections(0, 12)}«${open}${inside}${close}»\n\n${sections(100, 12)}`;
  const cases = [
    ['details box', around('<details>\n<summary>More</summary>\n\n', sections(50, 30), '</details>')],
    ['centred div', around('<div align="center">\n\n', sections(50, 30), '</div>')],
    ['fenced code in a table', around('<table>\n<tr>\n<td>\n\n', `${sections(50, 15)}\`\`\`js\nlet a;\n\`\`\`\n\n${sections(70, 15)}`, '</td>\n</tr>\n</table>')],
    ['definition list', around('<dl>\n<dt>Term</dt>\n<dd>\n\n', sections(50, 30), '</dd>\n</dl>')],
    ['nested boxes', around('<div>\n<details>\n\n', `${sections(50, 15)}</details>\n\n${sections(70, 15)}`, '</div>')],
    ['inline tag never closed', `${sections(0, 12)}«The value prints as #<Object> in the log.\n\n${sections(50, 30)}`],
    ['formatting tag never closed', `${sections(0, 12)}«Press <b> to start.\n\n${sections(50, 30)}`],
  ];
  for (const [name, marked] of cases) {
    const text = marked.replace('«', '').replace('»', '');
    const opens = marked.indexOf('«');
    const closes = marked.includes('»') ? marked.indexOf('»') - 1 : Infinity;
    const cuts = [];
    let at = 0;
    for (const piece of markdownPieces(text)) {
      if (at > 0) cuts.push(at);
      at += piece.text.length;
    }
    assert.ok(cuts.some((cut) => cut <= opens), name);
    assert.deepEqual(cuts.filter((cut) => cut > opens && cut < closes), [], name);
    if (closes !== Infinity) assert.ok(cuts.some((cut) => cut > closes), name);
  }
  // Tags that close with their block, or are no tags, leave the text cut as
  // it would be without them.
  const plain = sections(0, 60);
  const count = (text) => Array.from(markdownPieces(text)).length;
  const harmless = [
    'Tags in `<div>` and ``<details>`` code spans, \\<div> escaped, <!-- <div> --> in a comment.',
    'A <span>closed</span> tag, an open <kbd>one and List<T> in prose, <br> and <img src="a.png">.',
    '<p align="center">\n<img src="logo.png">\n',
    'Links <https://example.org/x> and <user@example.org>.',
    '```html\n<div>\n\n<details>\n```',
    '    <div>\n\n    <details>',
    '<div class="box">closed on its line</div>',
  ];
  for (const text of harmless) assert.equal(count(`${text}\n\n${plain}`), count(`Plain.\n\n${plain}`), text);
});

test('a chunk joins the text before it at a block start only outside fences, lists and paragraphs', () => {
  // [text with @ at the joint, where the last block before the joint starts
  // (^, or @ when at the joint), whether the text may be cut there]
  const cases = [
    ['# A\n\nOne.\n\n@Two.\n', '@', true],
    ['# A\n\n@## B\n', '@', true],
    ['# A\n\n^One line\n@and the next.\n', '^', false],
    ['# A\n\n^```js\nlet a;\n\n@let b;\n```\n', '^', false],
    ['# A\n\n^~~~\n\n@# not a heading\n~~~\n', '^', false],
    // A list is never cut, not even before its first item.
    ['^# A\n\n- one\n\n@- two\n', '^', false],
    ['# A\n\n^| a | b |\n|---|---|\n@| 1 | 2 |\n', '^', false],
    ['# A\n\n^A line cut in the mi@ddle.\n', '^', false],
    ['# A\n\n^<!--\n\n@-->\n', '^', false],
    ['^Text with no block before it@\n', '^', false],
  ];
  for (const [marked, startMark, atJoint] of cases) {
    const text = marked.replace('^', '').replace('@', '');
    const joint = marked.replace('^', '').indexOf('@');
    const start = startMark === '@' ? joint : marked.replace('@', '').indexOf('^');
    const found = blockStartsAround(text, joint);
    assert.equal(found.atJoint, atJoint, marked);
    assert.equal(found.before.offset, start, marked);
    assert.equal(found.before.line, text.slice(0, start).split('\n').length - 1, marked);
  }
  // The last block start of all, for the next chunk.
  assert.deepEqual(blockStartsAround('# A\n\nOne.\n\nTwo\nlines.\n', 3).last, { offset: 11, line: 4 });
});

test('a long block is continued from the fence that opened it or the head of its table', () => {
  const fences = [
    ['```js\nlet a;\n', '```js'],
    ['~~~~\n```\nstill code\n', '~~~~'],
    ['```\ncode\n```\n\nText.\n', null],
    ['<!--\n```\n-->\n', null],
    ['Text with ```inline``` code.\n', null],
  ];
  for (const [text, opener] of fences) assert.equal(openFenceAtEnd(text), opener, text);
  const tables = [
    ['| a | b |\n|:--|--:|\n| 1 | 2 |\n', '| a | b |\n|:--|--:|\n'],
    ['A paragraph\n| a | b |\n| --- | --- |\n| 1 | 2 |\n', '| a | b |\n| --- | --- |\n'],
    ['- a list\n- ---\n', null],
    ['Text\n---\n', null],
  ];
  for (const [text, head] of tables) assert.equal(tableHeadOf(text), head, text);
});

// A line separator is text, and a carriage return ends a line as a line
// feed does, wherever they stand: before a definition, in a heading, a
// fence or a definition. Short or long, a text renders, and renders alike
// whole and split.
test('line separators and carriage returns render, whole and split', () => {
  const shapes = [
    (c) => `Some${c}text\n[ref]: https://example.org/r\n\n`,
    (c) => `Some text${c}\n[ref]: https://example.org/r\n\n`,
    (c) => `# Heading${c}more\n[ref]: https://example.org/r\n\n`,
    (c) => `[ref]: https://example.org/r${c}"Title"\n\n`,
    (c) => `\`\`\`js${c}\n[ref]: https://example.org/wrong\n\`\`\`\n\n`,
    (c) => `${c}[ref]: https://example.org/r\n\n`,
    (c) => `> Quote${c}\n> [ref]: https://example.org/r\n\n`,
  ];
  for (const separator of ['\u2028', '\u2029', '\r', '\r\n']) {
    for (const shape of shapes) {
      const block = shape(separator);
      for (const text of [`See [ref].\n\n${block}`, `See [ref].\n\n${sections(0, 20)}${block}${sections(20, 10)}`]) {
        const name = JSON.stringify(block);
        const { whole, split } = wholeAndSplit(withLineFeeds(text));
        assert.ok(whole.includes('See '), name);
        assert.equal(split, whole, name);
      }
    }
  }
  // Lines end where the parser ends them: a block after lone carriage
  // returns carries the line it is on.
  const { whole, split } = wholeAndSplit(withLineFeeds(`${sections(0, 20)}One\rtwo\r\r## Last\n`));
  assert.equal(split, whole);
  assert.match(whole, /<h2 id="user-content-last" data-source-line="84">/);
});

// Whether a line defines a link depends on the block before it. In a long
// document the definitions are read before the pieces are rendered, and
// when a streamed chunk comes (`newLabels`): both must find what the parser
// finds after every kind of block, or a reference early in the document
// stays bracketed text (or links where the whole text does not).
test('definitions after every kind of block are found as the parser finds them', () => {
  const before = [
    '',
    '# Heading',
    'Setext heading\n===',
    'Setext heading\n---',
    '***',
    '```\ncode\n```',
    '    indented code',
    'A paragraph',
    '| a |\n|---|\n| 1 |',
    '> A quote',
    '- A list item',
    '- A list item\n\n      indented in the item',
    '<!-- Links -->',
    '<!-- prettier-ignore-start -->',
    '<!--\nA comment\n-->',
    '<pre>\nkept as written\n</pre>',
    '<pre>one line</pre>',
    '<script>\nlet a = 1;\n</script>',
    '<style>p {}</style>',
    '<?xml version="1.0"?>',
    '<!DOCTYPE html>',
    '<![CDATA[ data ]]>',
    '<div align="center">',
    '</pre>',
    '</script>',
    '<span>inline</span>',
    '[other]: https://example.org/other',
    '[^note]: A note.',
  ];
  for (const block of before) {
    const end = `${block}\n[CVE-1]: https://example.org/cve\n[CVE-2]: https://example.org/cve2\n`;
    const text = `See [CVE-1] and [CVE-2].\n\n${sections(0, 30)}${end}`;
    const { whole, split, pieces } = wholeAndSplit(text);
    assert.ok(pieces > 3, block);
    assert.equal(split, whole, block);
    const defined = whole.startsWith('<p data-source-line="1">See <a href="https://example.org/cve">CVE-1</a>');
    // What a chunk holding these lines would define.
    assert.deepEqual(plainRenderer.newLabels(end, {}).links.filter((key) => key.startsWith('CVE')), defined ? ['CVE-1', 'CVE-2'] : [], block);
  }
});

// A README's table of contents links to its headings by the ids GitHub
// gives them, made from the text as a reader sees it.
test('heading ids are made from the text a reader sees, whole and split', () => {
  const headings = [
    ['### NO\\_PROXY', 'no_proxy'],
    ['## Caf&eacute;', 'café'],
    ['## A &amp; B', 'a--b'],
    ['## `--dry-run` flag', '--dry-run-flag'],
    ['[docs]: https://example.org/docs\n## Right after a definition', 'right-after-a-definition'],
    ['## Caf&eacute;', 'café-1'],
  ];
  const text = headings.map(([heading], i) => `${sections(i * 10, 10)}${heading}\n\n`).join('');
  const { whole, split } = wholeAndSplit(text);
  assert.equal(split, whole);
  for (const [heading, id] of headings) assert.ok(whole.includes(` id="user-content-${id}" `), heading);
  assert.ok(!whole.includes('id="user-content-right-after-a-definition-1"'));
});

// Only what starts with a scheme or "www.", and e-mail addresses, become
// links: a file's name is text.
test('bare file names stay text; addresses are linked, whole and split', () => {
  const line =
    'Read CONTRIBUTING.md, run setup.py or install.sh, open main.rs and example.com; ' +
    'see www.example.org/docs, https://example.net/a, mail me@example.com, //cdn.example.com/x.';
  const { whole, split } = wholeAndSplit(`${line}\n\n${sections(0, 30)}${line}\n`);
  assert.equal(split, whole);
  const links = [...whole.matchAll(/<a href="([^"]*)"/g)].map((match) => match[1]);
  const once = ['http://www.example.org/docs', 'https://example.net/a', 'mailto:me@example.com'];
  assert.deepEqual(links, [...once, ...once]);
});

// Code in a list item, fenced or indented, shows its tags as text: the
// text after it is still cut into pieces. Text in a list item is no code:
// a tag it leaves open still holds what follows.
test('code in a list item keeps a long document cut in pieces', () => {
  const cases = [
    ['fence indented by four spaces', '1. Install:\n\n    ```ts\n    type Name<S extends string> = S;\n    ```\n\n'],
    ['fence indented by a tab', '- Use:\n\n\t```ts\n\tfunction f<S extends string>() {}\n\t```\n\n'],
    ['fence on the item line', '- ```html\n  <div class="box">\n  ```\n\n'],
    ['fence in a nested item', '- a\n  - b\n\n        ```\n        <details>\n        ```\n\n'],
    ['indented code in an item', '- Item\n\n        let list: Array<S> = <div>;\n\n'],
  ];
  for (const [name, code] of cases) {
    const { whole, split, pieces } = wholeAndSplit(`${sections(0, 3)}${code}${sections(3, 60)}`);
    assert.equal(split, whole, name);
    assert.ok(pieces > 5, name);
  }
  const text = `${sections(0, 3)}- Item\n\n    text with <b> open\n\n${sections(3, 60)}`;
  assert.equal(wholeAndSplit(text).pieces, 1);
});

// An element written self-closed (`<a name="x" />`) is empty: a browser
// would keep it open and nest the rest of a whole document in it, while a
// piece closes it at its end.
test('a tag closed by "/>" is empty, whole and split', () => {
  const text = `${sections(0, 3)}<a name="install" />\n\n## Install\n\nText <a id="here"/> inline.\n\n${sections(3, 60)}`;
  const { whole, split, pieces } = wholeAndSplit(text);
  assert.equal(split, whole);
  assert.ok(pieces > 5);
  assert.ok(whole.includes('<a name="install"></a>') && whole.includes('<a id="here"></a>'));
});

// A streamed text may be cut anywhere, between the two characters of a
// CR LF too: its chunks' line ends, made one by one, are the whole text's.
test('line ends made chunk by chunk are those of the whole text', () => {
  const text = 'a\r\nb\rc\n\r\r\nd\r';
  const whole = withLineFeeds(text);
  for (let cut = 0; cut <= text.length; cut++) {
    const first = text.slice(0, cut);
    const second = text.slice(cut);
    assert.equal(withLineFeeds(first) + withLineFeeds(second, first.endsWith('\r')), whole, `cut at ${cut}`);
  }
});

// A long text drawn whole after its chunks came has its runs of definitions
// read ahead while it came, from the text so far: whatever came by then,
// the env its pieces share is the one read from the whole text.
test('definitions read ahead from the start of a text leave the env the whole text gives', () => {
  const filler = (i) => `## Section ${i}\n\nSee [a], [b], [c] and [d][^n].\n\n`;
  const cases = [
    ['runs after each part', `${filler(0)}[a]: https://example.org/a1\n[b]: https://example.org/b1\n\n${filler(1)}[c]: https://example.org/c\n[a]: https://example.org/a2\n\n${filler(2)}[d]: https://example.org/d\n`],
    ['a footnote in a run before one that defines a label again', `${filler(0)}[^n]: A note.\n[a]: https://example.org/a1\n\n${filler(1)}[a]: https://example.org/a2\n[b]: https://example.org/b\n\n${filler(2)}`],
    ['a run going on over blank-less lines and a fence', `${filler(0)}[a]: https://example.org/a\n[b]:\n  https://example.org/b "B"\n\`\`\`\n[c]: https://wrong.example/c\n\`\`\`\n\n${filler(1)}[c]: https://example.org/c\n`],
    ['definitions in a quote and a list', `${filler(0)}> [a]: https://example.org/a\n\n- [b]: https://example.org/b\n\n${filler(1)}[A]: https://example.org/second-a\n`],
  ];
  const fresh = markdownRenderer({ knows: () => false, toHtml: (code) => code });
  const ahead = markdownRenderer({ knows: () => false, toHtml: (code) => code });
  for (const [name, text] of cases) {
    const expected = fresh.sharedEnv(text);
    // Read ahead from every start the text came in, cut at a line or within one.
    for (let cut = 1; cut < text.length; cut += cut % 7 === 0 ? 5 : 9) {
      ahead.prepareDefinitions(text.slice(0, cut));
      ahead.prepareDefinitions(text.slice(0, Math.min(text.length, cut + 40)));
      const env = ahead.sharedEnv(text);
      assert.deepEqual(env.references, expected.references, `${name}, read ahead to ${cut}`);
      assert.deepEqual(env.footnotes, expected.footnotes, `${name}, read ahead to ${cut}`);
    }
  }
  // What was read ahead is for the next text drawn only.
  ahead.prepareDefinitions(`${filler(0)}[a]: https://example.org/old\n\n${filler(1)}`);
  ahead.sharedEnv('Nothing here.\n');
  assert.equal(ahead.sharedEnv(`${filler(0)}[a]: https://example.org/new\n\n`).references.A.href, 'https://example.org/new');
});

// A text drawn whole waits for the reading ahead under way only where that
// reading brings a run of definitions the page has not taken yet.
test('a reading ahead of a text brings runs the page lacks exactly where it is said to', () => {
  const filler = (i) => `## Section ${i}\n\nSee [a${i}] and [b${i}].\n\n`;
  const text = `${filler(0)}[a0]: https://example.org/a0\n[b0]: https://example.org/b0\n\n${filler(1)}${filler(2)}[a1]: https://example.org/a1\n\n${filler(3)}[b1]: https://example.org/b1\n[a2]: https://example.org/a2\n`;
  const lineEnds = [...text.matchAll(/\n/g)].map((match) => match.index + 1);
  const renderer = () => markdownRenderer({ knows: () => false, toHtml: (code) => code });
  let checked = 0;
  // The page took what a reading of the text up to `taken` brought; the
  // reading under way reads it up to `reading`.
  for (const taken of [0, ...lineEnds]) {
    const page = renderer();
    const takenRuns = taken ? renderer().prepareDefinitions(text.slice(0, taken)) : [];
    page.readAhead(takenRuns);
    const known = new Set(takenRuns.map(([run]) => run));
    for (const reading of lineEnds.filter((end) => end >= taken)) {
      const brings = renderer()
        .prepareDefinitions(text.slice(0, reading))
        .some(([run]) => !known.has(run));
      assert.equal(page.unreadWithin(text, reading), brings, `taken to ${taken}, reading to ${reading}`);
      checked += brings ? 1 : 0;
    }
  }
  assert.ok(checked > 0);
});

// The worker passes over the pieces the page wrote, parsing of them only
// what the pieces after need: those render as they do after pieces parsed
// whole, whichever piece it starts writing at.
test('pieces after pieces passed over render as after pieces parsed whole', () => {
  const section = (i) =>
    `## Section ${i % 3}\n\nSee [the site][site], *emphasis* and \`code\`.\n\n` +
    `Setext ${i % 2}\n--------\n\n### [Linked](#section-${i}) \\_heading\\_ &amp; more\n\n` +
    `- item [site]\n- \`## not a heading\`\n\n${'Filler words for the section. '.repeat(150)}\n\n`;
  const sections = Array.from({ length: 12 }, (_, i) => section(i)).join('');
  const cases = [
    ['headings only', `${sections}[site]: https://example.org/\n`],
    // The task-list rule reads the inline text a headings-only pass leaves unparsed.
    ['task items', `${sections.replaceAll('- item [site]\n', '- [ ] a task [site]\n- [x] one done\n')}[site]: https://example.org/\n`],
    ['footnotes in some pieces', `${sections.replace('Section 1\n', 'Section 1 [^a]\n')}A note^[inline].\n\n${sections}[^a]: The note.\n[site]: https://example.org/\n`],
  ];
  for (const [name, text] of cases) {
    const pieces = [...markdownPieces(text)];
    assert.ok(pieces.length > 4, name);
    for (let passed = 1; passed < pieces.length; passed++) {
      const rendered = (skip) => {
        const env = plainRenderer.sharedEnv(text);
        for (const piece of pieces.slice(0, passed)) skip(piece.text, piece.lineOffset, env);
        const rest = pieces.slice(passed).map((piece) => plainRenderer.render(piece.text, piece.lineOffset, env, () => '').html);
        return [...rest, plainRenderer.footnotes(env, () => '')?.html].join('');
      };
      assert.equal(
        rendered((...args) => plainRenderer.passOver(...args)),
        rendered((...args) => plainRenderer.advance(...args)),
        `${name}, ${passed} passed over`
      );
    }
  }
});
