// The page keeps no texts of its own: the host hands it the string table's
// areas it shows (kPageStringAreas, TandroKit/Page/ViewerBridge.cpp) and it
// reads each text by area and key (text(area, key) in its sources). A key the
// table lacks shows nothing, and an area the host does not hand shows nothing
// of it.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { blockedImageReason } from '../../../../TandroKit/Resources/viewer/src/render/imagePolicy.js';
import { format, state } from '../../../../TandroKit/Resources/viewer/src/state.js';

/* global TANDRO_SOURCE_ROOT */
const root = TANDRO_SOURCE_ROOT;

function filesUnder(folder) {
  return fs.readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(folder, entry.name);
    if (entry.isDirectory()) return filesUnder(full);
    return entry.name.endsWith('.js') ? [full] : [];
  });
}

const tableFolder = path.join(root, 'TandroKit/Resources/strings/en');
const table = new Set(
  fs.readdirSync(tableFolder).flatMap((name) => Object.keys(JSON.parse(fs.readFileSync(path.join(tableFolder, name), 'utf8'))))
);

test('the host hands the page exactly the areas of the string table it reads', () => {
  const bridge = fs.readFileSync(path.join(root, 'TandroKit/Page/ViewerBridge.cpp'), 'utf8');
  const list = /kPageStringAreas\[\] = \{([^}]*)\}/.exec(bridge);
  assert.ok(list, 'no kPageStringAreas in ViewerBridge.cpp');
  const host = [...list[1].matchAll(/"(\w+)"/g)].map((m) => m[1]).sort();
  assert.deepEqual(Object.keys(state.strings).sort(), host);
});

test('every text the page reads is in the string table', () => {
  const read = new Set();
  for (const file of filesUnder(path.join(root, 'TandroKit/Resources/viewer/src')))
    for (const m of fs.readFileSync(file, 'utf8').matchAll(/\btext(?:Of)?\(\s*'(\w+)',\s*'(\w+)'\s*\)/g))
      read.add(`viewer.${m[1]}.${m[2]}`);
  // The image notes are read by the reason an image is not shown.
  for (const source of ['https://example.org/a.png', 'ftp:a.png', 'mailto:a', '../a.png'])
    read.add(`viewer.image.${blockedImageReason(source, '/notes/today.md')}`);
  assert.ok(read.size > 40, `only ${read.size} texts found in the page`);
  assert.deepEqual([...read].filter((key) => !table.has(key)).sort(), []);
});

test('a text takes its values by name, or in order where it numbers them', () => {
  const cases = [
    ['{current} of {count}', { current: 2, count: 7 }, '2 of 7'],
    ['Showing the first %1 lines.', { count: '1,200' }, 'Showing the first 1,200 lines.'],
    ['%2 after %1', { a: 'one', b: 'two' }, 'two after one'],
    // A value is put in as it is, never read as a placeholder itself.
    ['%1, {b}', { a: '{b}', b: 'B' }, '{b}, B'],
    ['{missing} and %3 stay out', { count: 1 }, ' and %3 stay out'],
  ];
  for (const [template, values, expected] of cases) assert.equal(format(template, values), expected, template);
});
