import assert from 'node:assert/strict';
import { test } from 'node:test';

import { marked as real } from 'marked';

import { marked, plainTokens } from '../../../../TandroKit/Resources/viewer/src/lazy/mermaid-marked.js';

// Labels the diagram library hands its lexer: plain words take the short
// way, the rest go to marked; either way the tokens are marked's own.
test("a label's tokens are the lexer's, plain words without it", () => {
  const plain = ['', 'Start', 'Check 2', 'yes', '1', 'A1 B2', 'Grüße ünd 3', 'é', '東京 駅', 'Done'];
  const other = [
    ' ',
    '1. first',
    '2) second',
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
    'www.example.com',
    'https://example.com',
    'me@example.com',
    'A & B',
    'a &amp; b',
    '> quote',
    '    indented',
    '~~gone~~',
    'x<br/>y',
    'a\\*b',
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
