// The host names what the page renders a document as by a render type's wire
// name (kRenderTypes, TandroKit/Page/RenderType.cpp); the page draws the
// types renderTypes.js lists. The two must be the same set: a type only the
// host sends is drawn as code, one only the page lists is never sent.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { RENDER_TYPES } from '../../../../TandroKit/Resources/viewer/src/renderTypes.js';

/* global TANDRO_SOURCE_ROOT */
const renderType = fs.readFileSync(path.join(TANDRO_SOURCE_ROOT, 'TandroKit/Page/RenderType.cpp'), 'utf8');

test('the host sends exactly the render types the page draws', () => {
  const table = /kRenderTypes\[\] = \{([\s\S]*?)\n\};/.exec(renderType);
  assert.ok(table, 'no kRenderTypes in RenderType.cpp');
  const host = [...table[1].matchAll(/\{RenderType::\w+, "([^"]+)"/g)].map((m) => m[1]).sort();
  assert.ok(host.length >= 9, 'RenderType.cpp reads differently');
  assert.deepEqual([...RENDER_TYPES].sort(), host);
});
