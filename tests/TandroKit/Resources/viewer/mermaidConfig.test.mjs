import assert from 'node:assert/strict';
import { test } from 'node:test';

import { configCopies } from '../../../../TandroKit/Resources/viewer/src/lazy/mermaid-config.js';

// The diagram library's merge, as it copies its configuration: objects three
// levels deep (the third shallowly), arrays without repeats.
function assignWithDepth(dst, src, { depth = 2, clobber = false } = {}) {
  const config = { depth, clobber };
  if (Array.isArray(src) && !Array.isArray(dst)) {
    src.forEach((s) => assignWithDepth(dst, s, config));
    return dst;
  } else if (Array.isArray(src) && Array.isArray(dst)) {
    src.forEach((s) => {
      if (!dst.includes(s)) dst.push(s);
    });
    return dst;
  }
  if (dst === undefined || depth <= 0) {
    if (dst !== undefined && dst !== null && typeof dst === 'object' && typeof src === 'object') return Object.assign(dst, src);
    return src;
  }
  if (src !== undefined && typeof dst === 'object' && typeof src === 'object') {
    Object.keys(src).forEach((key) => {
      if (typeof src[key] === 'object' && (dst[key] === undefined || typeof dst[key] === 'object')) {
        if (dst[key] === undefined) dst[key] = Array.isArray(src[key]) ? [] : {};
        dst[key] = assignWithDepth(dst[key], src[key], { depth: depth - 1, clobber });
      } else if (clobber || (typeof dst[key] !== 'object' && typeof src[key] !== 'object')) {
        dst[key] = src[key];
      }
    });
  }
  return dst;
}

const shared = { deep: true };
const render = () => 'drawn';
const configuration = () => ({
  theme: 'default',
  fontSize: 16,
  htmlLabels: false,
  secure: ['secure', 'securityLevel', 'secure'],
  render,
  flowchart: { htmlLabels: false, padding: 8, margins: { x: 1, y: 2, inner: shared }, ranks: [1, 1, 2] },
  themeVariables: { primaryColor: '#fff4dd', fontFamily: 'sans-serif' },
});

test('a copy reads exactly as the full copy, setting group by setting group', () => {
  const config = configuration();
  const copies = configCopies(assignWithDepth);
  const full = assignWithDepth({}, config);
  const copy = copies.copy(config);
  assert.deepEqual(Object.keys(copy), Object.keys(full));
  assert.deepEqual(copy, full);
  assert.deepEqual(JSON.parse(JSON.stringify(copies.copy(config))), JSON.parse(JSON.stringify(full)));
  assert.deepEqual({ ...copies.copy(config) }, full);
  // Below the third level the copies share what the configuration holds,
  // as the full copy does.
  assert.equal(copies.copy(config).flowchart.margins.inner, shared);
  assert.notEqual(copies.copy(config).flowchart.margins, config.flowchart.margins);
  assert.equal(copies.copy(config).render(), 'drawn');
});

test('each caller may change its copy without anyone else seeing it', () => {
  const config = configuration();
  const copies = configCopies(assignWithDepth);
  const edits = [
    (copy) => (copy.flowchart.padding = 99),
    (copy) => (copy.flowchart.margins.x = 99),
    (copy) => copy.flowchart.ranks.push(99),
    (copy) => copy.secure.push('theme'),
    (copy) => (copy.themeVariables = { primaryColor: 'red' }),
    (copy) => (copy.fontSize = 99),
    (copy) => delete copy.flowchart,
    (copy) => Object.assign(copy, { htmlLabels: true }),
  ];
  for (const edit of edits) {
    const copy = copies.copy(config);
    edit(copy);
    assert.deepEqual(copies.copy(config), assignWithDepth({}, configuration()), edit.toString());
  }
  assert.deepEqual(config, configuration());
  const replaced = copies.copy(config);
  replaced.themeVariables = { primaryColor: 'red' };
  assert.deepEqual(replaced.themeVariables, { primaryColor: 'red' });
  assert.deepEqual(Object.keys(replaced), Object.keys(config));
});

test('a copy keeps what the configuration was when it was made', () => {
  const copies = configCopies(assignWithDepth);
  let config = configuration();
  const before = copies.copy(config);
  // Changed in place and announced, as the library's setConfig does.
  assignWithDepth(config, { flowchart: { padding: 20 }, theme: 'dark' });
  copies.changed();
  const after = copies.copy(config);
  assert.equal(before.flowchart.padding, 8);
  assert.equal(before.theme, 'default');
  assert.equal(after.flowchart.padding, 20);
  assert.equal(after.theme, 'dark');
  // Replaced by a new configuration object.
  config = { ...configuration(), theme: 'forest' };
  assert.equal(copies.copy(config).theme, 'forest');
  assert.equal(after.theme, 'dark');
});
