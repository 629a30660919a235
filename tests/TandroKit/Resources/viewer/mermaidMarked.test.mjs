import assert from 'node:assert/strict';
import { test } from 'node:test';

import { marked as real } from 'marked';

import { marked, plainTokens } from '../../../../TandroKit/Resources/viewer/src/lazy/mermaid-marked.js';

// Labels the diagram library hands its lexer: plain words take the short
// way, the rest go to marked; either way the tokens are marked's own.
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
    '<b>x</b>',
    'see www.example.com',
    'https://example.com',
    'me@example.com',
    'A & B',
    'a &amp; b',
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
    assert.deepStrictEqual(marked.lexer(label), real.lexer(label), JSON.stringify(label));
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
