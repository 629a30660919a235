// The host offers the function bar for the languages FunctionJumpLanguages
// names (TandroKit/Loading/FileType.cpp); the page lists definitions in
// those it has rules for (features/outline.js). Over the languages the file
// type table gives source files the two must be the same: a language only
// the host names opens an empty bar, one only the page reads never gets one.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { functionRulesFor } from '../../../../TandroKit/Resources/viewer/src/features/outline.js';

/* global TANDRO_SOURCE_ROOT */
const fileType = fs.readFileSync(path.join(TANDRO_SOURCE_ROOT, 'TandroKit/Loading/FileType.cpp'), 'utf8');

test('the host offers function jumps in exactly the languages the page has rules for', () => {
  const block = /namespace FunctionJumpLanguages \{([\s\S]*?)\} \/\/ namespace FunctionJumpLanguages/.exec(fileType);
  assert.ok(block, 'no FunctionJumpLanguages in FileType.cpp');
  const host = [...block[1].matchAll(/QStringLiteral\("([^"]+)"\)/g)].map((m) => m[1]).sort();
  const table = new Set([...fileType.matchAll(/\{"[^"]+", Kind::sourceCode, "([^"]*)"\}/g)].map((m) => m[1]));
  assert.ok(host.length > 10 && table.size > 50, 'FileType.cpp reads differently');
  const page = [...table].filter((lang) => functionRulesFor(lang)).sort();
  assert.deepEqual(page, host);
});
