import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  csvFormat,
  csvRows,
  detectSeparator,
  formatNumber,
  parseCsv,
  parseNumber,
} from '../../../../TandroKit/Resources/viewer/src/render/csvParse.js';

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

// A row's line is where it starts in the file: a quoted field may hold line
// breaks. A text read in parts goes on from where the part before ended,
// also inside a quoted field.
test('rows know the line they start on, and a text read in parts goes on inside its last row', () => {
  const text = 'id,note\n1,"two\nlines"\n2,plain\r\n3,"""q""\n\n"\n4,x';
  const rowsAndLines = (part, cursor) => Array.from(csvRows(part, ',', cursor), (row) => [row, cursor.line]);
  const whole = rowsAndLines(text, {});
  assert.deepEqual(whole, [
    [['id', 'note'], 1],
    [['1', 'two\nlines'], 2],
    [['2', 'plain'], 4],
    [['3', '"q"\n\n'], 5],
    [['4', 'x'], 8],
  ]);
  // Cut after every line break: the parts read on from the cursor, each
  // drawing again the row the part before ended inside.
  for (let cut = text.indexOf('\n'); cut >= 0; cut = text.indexOf('\n', cut + 1)) {
    const first = {};
    const rows = rowsAndLines(text.slice(0, cut + 1), first);
    const open = first.open ? text.slice(0, cut + 1).slice(first.start) : '';
    if (first.open) rows.pop();
    const cursor = { line: first.open ? first.line : first.next };
    rows.push(...rowsAndLines(open + text.slice(cut + 1), cursor));
    assert.deepEqual(rows, whole, `cut at ${cut}`);
    assert.equal(cursor.open, true, `cut at ${cut}`);
  }
  const ended = {};
  Array.from(csvRows('a,b\n1,2\n', ',', ended));
  assert.deepEqual([ended.open, ended.next], [false, 3]);
});

test('the separator is the one that splits the first rows as their header, outside quotes', () => {
  const cases = [
    ['a;b;c\n1,2', ';'],
    ['a\tb\n', '\t'],
    ['single\n', ','],
    ['a,b\n1,2\n', ','],
    // Separators inside quoted fields do not count.
    ['"Name, first";"Name, last";Amount\n"Doe, J";"Smith, K";5\n', ';'],
    ['name;comment\nBob;"Hi, there, friend, ok"\nAmy;"No, thanks"\n', ';'],
    ['"a;b",c\n"1;2",3\n', ','],
    ['id\tnote\n1\t"x, y; z"\n', '\t'],
  ];
  for (const [text, separator] of cases) assert.equal(detectSeparator(text, 'plaintext'), separator, text);
  assert.equal(detectSeparator('a,b,c', 'tsv'), '\t');
});

test('numbers are recognised with their sign and grouping', () => {
  assert.deepEqual(parseNumber('1,234,567'), { negative: false, digits: '1234567', fraction: '', shownAs: null });
  assert.deepEqual(parseNumber('-12.50'), { negative: true, digits: '12', fraction: '50', shownAs: null });
  assert.deepEqual(parseNumber('\u22123'), { negative: true, digits: '3', fraction: '', shownAs: null });
  for (const text of ['1,23', '12a', '', '1.2.3', '--1']) assert.equal(parseNumber(text), null, text);
});

// A number is shown formatted only where the format changes nothing but its
// grouping and the style of its minus sign; postcodes, phone numbers and
// identifiers keep their text.
test('a number cell changes only its grouping and minus sign', () => {
  const shown = (text, grouping, negativeStyle = 'plain') => {
    Object.assign(csvFormat, { grouping, negativeStyle });
    return formatNumber(parseNumber(text)).text;
  };
  const cases = [
    // [written, grouped, ungrouped]
    ['1234567', '1,234,567', '1234567'],
    ['1,234', '1,234', '1234'],
    ['-9876.25', '-9,876.25', '-9876.25'],
    ['0.5', '0.5', '0.5'],
    ['0', '0', '0'],
    ['08123', '08123', '08123'],
    ['0049301234567', '0049301234567', '0049301234567'],
    ['007', '007', '007'],
    ['+5', '+5', '+5'],
    ['-0', '-0', '-0'],
    ['-0.00', '-0.00', '-0.00'],
    ['00.5', '00.5', '00.5'],
    ['0,123', '0,123', '0,123'],
  ];
  try {
    for (const [written, grouped, ungrouped] of cases) {
      assert.equal(shown(written, true), grouped, written);
      assert.equal(shown(written, false), ungrouped, written);
    }
    assert.equal(shown('-1234', true, 'triangle'), '\u25B21,234');
    assert.equal(shown('-0012', true, 'triangle'), '-0012');
  } finally {
    Object.assign(csvFormat, { grouping: true, negativeStyle: 'plain' });
  }
});
