import assert from 'node:assert/strict';
import { test } from 'node:test';

import { changeBlocksOf, parsePatch, patchParser } from '../../../../TandroKit/Resources/viewer/src/features/diffPatch.js';
import { tableRowsMaker } from '../../../../TandroKit/Resources/viewer/src/features/diffRows.js';

const patch = [
  'diff --git a/notes.md b/notes.md',
  'index 1111111..2222222 100644',
  '--- a/notes.md',
  '+++ b/notes.md',
  '@@ -1,4 +1,4 @@',
  ' # Title',
  '-old line',
  '-- a removed list item',
  '+new line',
  ' tail',
  '\\ No newline at end of file',
  '',
].join('\n');

test('a patch parses into files, hunks and numbered lines', () => {
  const { files } = parsePatch(patch);
  assert.equal(files.length, 1);
  assert.equal(files[0].oldPath, 'notes.md');
  assert.equal(files[0].newPath, 'notes.md');
  const [hunk] = files[0].hunks;
  assert.deepEqual(
    hunk.lines.map((line) => [line.kind, line.text, line.oldNo, line.newNo]),
    [
      ['context', '# Title', 1, 1],
      ['del', 'old line', 2, null],
      // Inside a hunk, "-- x" is a removed line, not a file header.
      ['del', '- a removed list item', 3, null],
      ['add', 'new line', null, 2],
      ['context', 'tail', 4, 3],
    ]
  );
  assert.equal(hunk.lines[4].noNewline, true);
});

test('change blocks group adjacent changes', () => {
  const blocks = changeBlocksOf(parsePatch(patch));
  assert.deepEqual(
    blocks.map((b) => [b.first, b.last, b.added, b.removed, b.newLine, b.preview]),
    [[1, 3, 1, 2, 2, 'old line']]
  );
});

test('text that is no patch gives no files, and a cut hunk keeps its lines', () => {
  assert.deepEqual(parsePatch('').files, []);
  assert.deepEqual(parsePatch('just some words\n').files.flatMap((file) => file.hunks), []);
  const cut = parsePatch('--- a/x\n+++ b/x\n@@ -1,5 +1,5 @@\n a\n-b\n').files;
  assert.equal(cut[0].hunks[0].lines.length, 2);
});

test('a patch parsed a few lines at a time parses as it does in one go', () => {
  const several = [
    patch,
    'diff --git a/b.md b/b.md',
    'new file mode 100644',
    '--- /dev/null',
    '+++ b/b.md',
    '@@ -0,0 +1,2 @@',
    '+one',
    '+two',
    'diff --git a/c.png b/c.png',
    'Binary files a/c.png and b/c.png differ',
    '--- a/d.md',
    '+++ b/d.md',
    '@@ -3,2 +3,1 @@ section',
    '-gone',
    ' kept',
    '\\ No newline at end of file',
    '',
  ].join('\n');
  const whole = parsePatch(several);
  assert.equal(whole.files.length, 4);
  for (const count of [1, 2, 3, 7, 1000]) {
    const parser = patchParser(several);
    while (!parser.step(count));
    assert.deepEqual(parser.patch, whole, `${count} lines a step`);
  }
});

test("a file's rows made a few at a time are its rows made in one go, a step making as many as asked", () => {
  const lines = ['--- a/long.md', '+++ b/long.md', '@@ -1,40 +1,40 @@'];
  for (let i = 1; i <= 40; i++) lines.push(i % 10 === 0 ? `-old ${i}\n+new ${i}` : ` same ${i}`);
  lines.push('@@ -60,2 +60,1 @@', '-gone', ' kept');
  const [file] = parsePatch(`${lines.join('\n')}\n`).files;
  for (const sideBySide of [false, true]) {
    const all = tableRowsMaker(file, sideBySide);
    assert.equal(all.step(Infinity), true);
    for (const count of [1, 5, 25]) {
      const maker = tableRowsMaker(file, sideBySide);
      assert.equal(maker.step(count), false);
      assert.ok(maker.rows.length >= count, `${count} asked, ${maker.rows.length} made`);
      while (!maker.step(count));
      assert.deepEqual(maker.rows, all.rows, `${count} a step`);
    }
  }
});
