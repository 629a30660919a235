import assert from 'node:assert/strict';
import { test } from 'node:test';

import { parseSourceLines } from '../../../../TandroKit/Resources/viewer/src/sourceLines.js';

// Reveal, the rendered diff and the streamed Markdown's cut all read a
// block's lines through this; a value a document's raw HTML writes that is
// not of the page's form is no line at all.
test('a data-source-line value is a first line or a range, nothing else', () => {
  const cases = [
    ['12', { first: 12, last: null }],
    ['12-15', { first: 12, last: 15 }],
    ['1', { first: 1, last: null }],
    [null, null],
    ['', null],
    [' 12', null],
    ['12abc', null],
    ['12-', null],
    ['-3', null],
    ['1e2', null],
    ['12.5', null],
  ];
  for (const [value, lines] of cases) assert.deepEqual(parseSourceLines(value), lines, String(value));
});
