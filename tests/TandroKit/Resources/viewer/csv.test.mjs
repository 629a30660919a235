import assert from 'node:assert/strict';
import { test } from 'node:test';

import { detectSeparator, parseCsv, parseNumber } from '../../../../TandroKit/Resources/viewer/src/render/csv.js';

test('fields follow RFC 4180', () => {
  const cases = [
    ['a,b\n1,2\n', ',', [['a', 'b'], ['1', '2']]],
    ['a,b\r\n1,2', ',', [['a', 'b'], ['1', '2']]],
    ['"x, y","say ""hi""",z\n', ',', [['x, y', 'say "hi"', 'z']]],
    ['"line one\nline two",b\n', ',', [['line one\nline two', 'b']]],
    ['a;b;c\n', ';', [['a', 'b', 'c']]],
    ['a,,\n', ',', [['a', '', '']]],
    ['', ',', []],
    // A quote inside an unquoted field is text.
    ['ab"c,d\n', ',', [['ab"c', 'd']]],
    // An unterminated quote runs to the end rather than losing the text.
    ['"open,end', ',', [['open,end']]],
    ['"open\nx,y', ',', [['open\nx,y']]],
    // Text after a closing quote joins the field; a quote there is text.
    ['"ab"cd,e\n', ',', [['abcd', 'e']]],
    ['"a"b"c,d\n', ',', [['ab"c', 'd']]],
    ['"""",""\n', ',', [['"', '']]],
    ['a\tb,c\n"x\ty"\td\n', '\t', [['a', 'b,c'], ['x\ty', 'd']]],
    ['a,b\r\r\nc', ',', [['a', 'b'], [''], ['c']]],
  ];
  for (const [text, separator, rows] of cases) assert.deepEqual(parseCsv(text, separator), rows, JSON.stringify(text));
});

test('the separator is the most frequent of the first line', () => {
  assert.equal(detectSeparator('a;b;c\n1,2', 'csv'), ';');
  assert.equal(detectSeparator('a\tb\n', 'csv'), '\t');
  assert.equal(detectSeparator('single\n', 'csv'), ',');
  assert.equal(detectSeparator('a,b,c', 'tsv'), '\t');
});

test('numbers are recognised with their sign and grouping', () => {
  assert.deepEqual(parseNumber('1,234,567'), { negative: false, digits: '1234567', fraction: '' });
  assert.deepEqual(parseNumber('-12.50'), { negative: true, digits: '12', fraction: '50' });
  assert.deepEqual(parseNumber('\u2212 3'.replace(' ', '')), { negative: true, digits: '3', fraction: '' });
  for (const text of ['1,23', '12a', '', '1.2.3', '--1']) assert.equal(parseNumber(text), null, text);
});
