import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  functionDefinitions,
  htmlHeadings,
  markdownHeadings,
  parseLevels,
  storedLevels,
} from '../../../../TandroKit/Resources/viewer/src/features/outline.js';

test('Markdown headings: ATX and setext, never inside fences', () => {
  const text = ['# One', 'Two', '===', '```', '# not a heading', '```', '### Three ###', 'Four', '---'].join('\n');
  assert.deepEqual(markdownHeadings(text), [
    { level: 1, text: 'One', line: 1 },
    { level: 1, text: 'Two', line: 2 },
    { level: 3, text: 'Three', line: 7 },
    { level: 2, text: 'Four', line: 8 },
  ]);
});

test('HTML headings one per line, tags stripped', () => {
  assert.deepEqual(htmlHeadings('<h2 id="a">A <em>b</em></h2>\n<p>x</p>\n<h6>z</h6>'), [
    { level: 2, text: 'A b', line: 1 },
    { level: 6, text: 'z', line: 3 },
  ]);
});

test('levels as stored', () => {
  assert.deepEqual(storedLevels(parseLevels(['h2', 'h9', 'x', '3'])), ['h2', 'h3']);
  assert.deepEqual(storedLevels(parseLevels([])), ['h1', 'h2', 'h3', 'h4', 'h5', 'h6']);
});

test('function definitions skip comments and control statements', () => {
  const python = 'def one():\n    pass\n# def commented():\nclass Two:\n    def three(self): pass\n';
  assert.deepEqual(
    functionDefinitions(python, 'python').map((d) => [d.name, d.line]),
    [['one', 1], ['Two', 4], ['three', 5]]
  );
  assert.deepEqual(functionDefinitions('if (x) {\n}\n', 'c'), []);
  assert.deepEqual(functionDefinitions('anything', 'no-such-language'), []);
});
