import assert from 'node:assert/strict';
import { test } from 'node:test';

import { marked as real } from 'marked';

import { drawnTokens, marked, plainTokens } from '../../../../TandroKit/Resources/viewer/src/lazy/mermaid-marked.js';

// Labels the diagram library hands its lexer: plain words take the short
// way, the rest go to marked; either way the tokens are marked's own where a
// label has no character reference, no bold or italic tag and nothing the
// library would leave out.
test("a label's tokens are the lexer's, plain words without it", () => {
  const plain = [
    '',
    'Start',
    'Check 2',
    'yes',
    '1',
    'A1 B2',
    'Grüße ünd 3',
    '東京 駅',
    'Is it ready?',
    'no, wait',
    'Done!',
    'Step 1: read the file.',
    "don't (yet)",
    'x-ray e.g. 1.5',
    'a - b; c',
  ];
  const other = [
    ' ',
    '1. first',
    '2) second',
    '12.5 kg',
    '- item',
    '+ item',
    '# Heading',
    '**bold** text',
    '*a*',
    'snake_case_',
    '`code`',
    'a  b',
    ' a',
    'a ',
    'a\nb',
    'a\n\nb',
    '<u>x</u>',
    'see www.example.com',
    'https://example.com',
    'me@example.com',
    'A & B',
    'AT & T',
    '> quote',
    '    indented',
    '~~gone~~',
    'x<br/>y',
    'a\\*b',
    '[link](there)',
    '(a)',
    '.hidden',
  ];
  for (const label of plain) {
    assert.ok(plainTokens(label), `${JSON.stringify(label)} takes the short way`);
    assert.deepStrictEqual(marked.lexer(label), real.lexer(label), JSON.stringify(label));
  }
  for (const label of other) {
    assert.equal(plainTokens(label), null, `${JSON.stringify(label)} goes to the lexer`);
    assert.deepStrictEqual(marked.lexer(label), drawnTokens(real.lexer(label)), JSON.stringify(label));
  }
});

// Texts made of the characters the short way admits, with the pieces that
// turn them into Markdown: whatever it takes, marked makes the same tokens.
test('every text the short way takes has the tokens marked gives it', () => {
  const pieces = ['a', 'B', 'é', '1', '42', ' ', '  ', '?', '!', ',', '.', ':', ';', "'", '(', ')', '-', 'www', 'x.y', '\n'];
  // A small seeded generator (mulberry32): the same texts on every run.
  let seed = 12345;
  const next = (n) => {
    seed = (seed + 0x6d2b79f5) | 0;
    let x = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    x = (x + Math.imul(x ^ (x >>> 7), 61 | x)) ^ x;
    return ((x ^ (x >>> 14)) >>> 0) % n;
  };
  let taken = 0;
  for (let i = 0; i < 20000; ++i) {
    let label = '';
    for (let length = 1 + next(8); length > 0; --length) label += pieces[next(pieces.length)];
    if (!plainTokens(label)) continue;
    ++taken;
    assert.deepStrictEqual(marked.lexer(label), real.lexer(label), JSON.stringify(label));
  }
  assert.ok(taken > 1000, `only ${taken} texts took the short way`);
});

// The words a label is drawn with, as the library reads the tokens: each
// paragraph's texts split at spaces, a word inside strong or em in bold
// (*word*) or italic (_word_), the innermost deciding; lines end at "/".
function drawnWords(tokens) {
  const words = [];
  const walk = (token, style) => {
    if (token.type === 'text')
      token.text.split('\n').forEach((line, i) => {
        if (i) words.push('/');
        for (const word of line.split(' ')) if (word) words.push(style === 'strong' ? `*${word}*` : style === 'em' ? `_${word}_` : word);
      });
    else if (token.type === 'strong' || token.type === 'em') for (const inner of token.tokens) walk(inner, token.type);
    // As the library draws: raw HTML as written, any other kind not at all.
    else if (token.type === 'html') words.push(token.raw);
  };
  for (const token of tokens) for (const inner of token.tokens ?? [token]) walk(inner, 'normal');
  return words.join(' ');
}

// Character references in place of the page's parser: those the labels use.
const references = { amp: '&', quot: '"', lt: '<', gt: '>', nbsp: '\u00a0' };
function decode(text) {
  return text.replace(/&(#x[\da-f]+|#\d+|\w+);/gi, (all, name) =>
    name[0] === '#' ? String.fromCodePoint(Number(name.replace(/^#x/i, '0x').replace('#', ''))) : (references[name] ?? all)
  );
}

// A label is drawn as its HTML shows: the library's markers for its own
// "#...;" codes and character references as characters, decoded once, and
// the bold and italic tags as bold and italic words; other tags and Markdown
// are left as the lexer gives them.
test('a label is drawn with its characters and its bold and italic words', () => {
  const mark = (code) => code.replace(/#/g, '\ufb02\u00b0').replace(/\u00b0(\d)/g, '\u00b0\u00b0$1').replace(/;/g, '\u00b6\u00df');
  const cases = [
    [mark('I #9829; this'), 'I \u2665 this'],
    [mark('say #quot;hi#quot; now'), 'say "hi" now'],
    ['I &#9829; this', 'I \u2665 this'],
    // References written in HTML, whose "#...;" the library marked too.
    [mark('&#60; and &#x3C; and caf&#233;'), '< and < and caf\u00e9'],
    ['&amp;\ufb02\u00b0\u00b060\u00b6\u00df as the sanitizer writes it', '< as the sanitizer writes it'],
    ['&&#60; &&x3C; caf&&#233; &&&#60; as a node gets them', '< < caf\u00e9 &< as a node gets them'],
    // Text the lexer reads as a link, code, a struck word or an escape.
    ['see &lt;img src=http://example.org/a.png onerror=x&gt;', 'see <img src=http://example.org/a.png onerror=x>'],
    ['`code` and ~~struck~~ and \\*not em\\*', '`code` and ~~struck~~ and *not em*'],
    ['Tom &amp; Jerry', 'Tom & Jerry'],
    ['say &quot;hi&quot; now', 'say "hi" now'],
    ['&amp;lt;b&amp;gt;', '&lt;b&gt;'],
    ['&lt;b&gt;x&lt;/b&gt;', '<b>x</b>'],
    ['a&nbsp;b c', 'a\u00a0b c'],
    ['a <b>bold</b> word', 'a *bold* word'],
    ['<strong>A &amp; B</strong> c', '*A* *&* *B* c'],
    ['an <i>it</i> and <em>em</em>', 'an _it_ and _em_'],
    ['<B class="x">up</B>', '*up*'],
    ['<b>a <i>b</i> c</b> d', '*a* _b_ *c* d'],
    ['<b>open to the end', '*open* *to* *the* *end*'],
    ['closed </b>twice', 'closed twice'],
    ['<b>a</i> b</b>', '*a* *b*'],
    ['**md** and <i>html</i>', '*md* and _html_'],
    ['<u>under</u> <img src=x onerror=y>', '<u> under </u> <img src=x onerror=y>'],
    ['Vec<T> of Map<K, V>', 'Vec <T> of Map<K, V>'],
    ['one\n<b>two</b>', 'one / *two*'],
  ];
  const seen = [];
  for (const [label, words] of cases) {
    seen.push([label, drawnWords(drawnTokens(real.lexer(label), decode))]);
    assert.equal(seen.at(-1)[1], words, JSON.stringify(label));
  }
  // Only a text with a reference is decoded.
  let decoded = 0;
  drawnTokens(real.lexer('A & B <b>c</b> d;e'), (text) => ++decoded && text);
  assert.equal(decoded, 0);
});
