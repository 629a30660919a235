import assert from 'node:assert/strict';
import { test } from 'node:test';

import hljs from 'highlight.js';
import {
  highlightToHtml,
  knownLanguages,
  languageFor,
} from '../../../../TandroKit/Resources/viewer/src/render/highlight.js';
import {
  knowsLanguageOf,
  markdownPieces,
  markdownRenderer,
} from '../../../../TandroKit/Resources/viewer/src/render/markdownHtml.js';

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
