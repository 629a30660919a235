import assert from 'node:assert/strict';
import { test } from 'node:test';

import { compileQuery, matchRanges, sourceLines } from '../../../../TandroKit/Resources/viewer/src/features/findEngine.js';

const ranges = (query, options, text) => matchRanges(text, compileQuery(query, options).regex);

test('queries compile per the three switches', () => {
  assert.deepEqual(compileQuery(''), { empty: true });
  assert.deepEqual(ranges('a.b', {}, 'a.b axb A.B'), [[0, 3], [8, 11]]);
  assert.deepEqual(ranges('a.b', { caseSensitive: true }, 'a.b A.B'), [[0, 3]]);
  assert.deepEqual(ranges('a.b', { useRegex: true }, 'a.b axb'), [[0, 3], [4, 7]]);
  // Whole words by Unicode letters: "ü" is part of a word.
  assert.deepEqual(ranges('ber', { wholeWord: true }, 'über ber'), [[5, 8]]);
});

test('an invalid expression is a value, never thrown', () => {
  const compiled = compileQuery('(', { useRegex: true });
  assert.equal(typeof compiled.error, 'string');
  assert.equal(compiled.regex, undefined);
});

test('empty matches are skipped and the limit holds', () => {
  assert.deepEqual(ranges('x*', { useRegex: true }, 'axxb'), [[1, 3]]);
  assert.equal(matchRanges('aaaa', compileQuery('a').regex, 2).length, 2);
});

test('source lines: one start per shown line, a final line feed ends the last line', () => {
  for (const [source, text, starts] of [
    ['', '', [0]],
    ['one', 'one', [0]],
    ['one\n', 'one', [0]],
    ['one\ntwo', 'one\ntwo', [0, 4]],
    ['a\n\nb\n', 'a\n\nb', [0, 2, 3]],
  ]) {
    assert.deepEqual(sourceLines(source).starts, starts, JSON.stringify(source));
    assert.equal(sourceLines(source).text, text);
  }
});
