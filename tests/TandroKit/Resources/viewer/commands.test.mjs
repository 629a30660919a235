// The page's command names and the names the core library's script builders
// call must be the same set: a name on one side only is a call that does
// nothing or a command no one can reach.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

/* global TANDRO_SOURCE_ROOT */
const root = TANDRO_SOURCE_ROOT;

function filesUnder(folder, extensions) {
  const found = [];
  for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
    const full = path.join(folder, entry.name);
    if (entry.isDirectory()) found.push(...filesUnder(full, extensions));
    else if (extensions.some((extension) => entry.name.endsWith(extension))) found.push(full);
  }
  return found;
}

function namesIn(files, pattern) {
  const names = new Set();
  for (const file of files) for (const match of fs.readFileSync(file, 'utf8').matchAll(pattern)) names.add(match[1]);
  return names;
}

test('the builders call exactly the commands the page defines', () => {
  const defined = namesIn(filesUnder(path.join(root, 'TandroKit/Resources/viewer/src'), ['.js']), /defineCommand\(\s*'(\w+)'/g);
  const called = namesIn(filesUnder(path.join(root, 'TandroKit/Page'), ['.cpp', '.h']), /\b(?:startupCall|call)\(\s*"(\w+)"/g);
  // Commands the hosts and benchmarks call directly (awaiting the page's
  // settling, reading timings) count as reached.
  const direct = namesIn(
    ['TandroRenderKit', 'TandroQuickLook', 'tandro', 'bench'].flatMap((folder) => filesUnder(path.join(root, folder), ['.cpp', '.h'])),
    /tandroViewer\.(\w+)\(/g
  );
  assert.ok(defined.size > 30, `only ${defined.size} commands found in the page`);
  assert.ok(called.size > 30, `only ${called.size} calls found in the builders`);
  assert.deepEqual([...called].filter((name) => !defined.has(name)).sort(), [], 'called but not defined');
  assert.deepEqual([...direct].filter((name) => !defined.has(name)).sort(), [], 'called directly but not defined');
  assert.deepEqual(
    [...defined].filter((name) => !called.has(name) && !direct.has(name)).sort(),
    [],
    'defined but never called'
  );
});
