// The licences document: what the generator refuses, which npm packages it
// takes, and the built document against the lock file and the programs'
// link lines.
//   node --test third-party-licenses.test.mjs  (env: GENERATOR, DOCUMENT, LOCK, BUNDLED, BUNDLE_DIR)
import { execFileSync, spawnSync } from 'node:child_process';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';

const { GENERATOR, DOCUMENT, LOCK, BUNDLED, BUNDLE_DIR } = process.env;

const fixture = (packages, bundled) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'licences-'));
  const lock = { packages: { '': {} } };
  for (const [key, { version = '1.0.0', dev, dependencies, licence }] of Object.entries(packages)) {
    lock.packages[key] = { version, dev, dependencies, license: 'MIT' };
    fs.mkdirSync(path.join(dir, key), { recursive: true });
    if (licence !== undefined) fs.writeFileSync(path.join(dir, key, 'LICENSE'), licence);
  }
  fs.writeFileSync(path.join(dir, 'package-lock.json'), JSON.stringify(lock));
  fs.writeFileSync(path.join(dir, 'bundled.json'), JSON.stringify(bundled));
  fs.mkdirSync(path.join(dir, 'node_modules'), { recursive: true });
  const run = spawnSync(
    process.execPath,
    [GENERATOR, '--out', path.join(dir, 'out.md'), '--lock', path.join(dir, 'package-lock.json'),
      '--modules', path.join(dir, 'node_modules'), '--bundled', path.join(dir, 'bundled.json')],
    { encoding: 'utf8' }
  );
  const out = path.join(dir, 'out.md');
  const document = fs.existsSync(out) ? fs.readFileSync(out, 'utf8') : null;
  fs.rmSync(dir, { recursive: true, force: true });
  return { status: run.status, stderr: run.stderr, document };
};

test('refuses a bundled package without a licence text, a dependency missing from the lock, a development package', () => {
  const cases = [
    [{ 'node_modules/a': { licence: 'MIT text' }, 'node_modules/b': {} }, ['node_modules/a', 'node_modules/b'], /b 1\.0\.0 is bundled but carries no licence text/],
    [{ 'node_modules/a': { licence: '  \n' } }, ['node_modules/a'], /a 1\.0\.0 is bundled but carries no licence text/],
    [{ 'node_modules/a': { licence: 'x', dependencies: { gone: '1' } } }, ['node_modules/a'], /depends on gone/],
    [{ 'node_modules/a': { licence: 'x', dev: true } }, ['node_modules/a'], /development package/],
    [{}, ['node_modules/nowhere'], /not in the lock file/],
  ];
  for (const [packages, bundled, message] of cases) {
    const { status, stderr, document } = fixture(packages, bundled);
    assert.equal(status, 1, stderr);
    assert.match(stderr, message);
    assert.equal(document, null, 'no document is left behind');
  }
});

test('takes what a bundled package depends on, the nearest copy first, each with its own text', () => {
  const { status, stderr, document } = fixture(
    {
      'node_modules/outer': { licence: 'outer text', dependencies: { inner: '2', shared: '1' } },
      'node_modules/outer/node_modules/inner': { version: '2.0.0', licence: 'nested inner text' },
      'node_modules/inner': { version: '1.0.0', licence: 'top inner text' },
      'node_modules/shared': { licence: 'shared ``` text' },
      'node_modules/unused': { licence: 'unused text' },
    },
    ['node_modules/outer']
  );
  assert.equal(status, 0, stderr);
  const headings = [...document.matchAll(/^### (.+)$/gm)].map((m) => m[1]);
  assert.deepEqual(headings, ['inner 2.0.0', 'outer 1.0.0', 'shared 1.0.0']);
  assert.match(document, /nested inner text/);
  assert.doesNotMatch(document, /top inner text|unused text/);
  // A text holding a fence stays inside a longer one, marked as a licence
  // so the page wraps it.
  assert.match(document, /````licence\nshared ``` text\n````/);
});

// Licence texts are fenced and may hold lines that look like headings: the
// structure is read with them taken out.
const withoutTexts = (document) => document.replace(/^(`{3,})licence\n[\s\S]*?\n\1$/gm, '');
const section = (full, title) => {
  const document = withoutTexts(full);
  const start = document.indexOf(`\n## ${title}\n`);
  assert.ok(start >= 0, `no section ${title}`);
  const next = document.indexOf('\n## ', start + 1);
  return document.slice(start, next < 0 ? undefined : next);
};
const headingsOf = (text) => [...text.matchAll(/^### (.+)$/gm)].map((m) => m[1]);

test('the built document names every bundled npm package at its locked version', { skip: !DOCUMENT }, () => {
  const document = fs.readFileSync(DOCUMENT, 'utf8');
  const lock = JSON.parse(fs.readFileSync(LOCK, 'utf8')).packages;
  const listed = new Set(headingsOf(section(document, 'Packages in the document page')));
  const nameOf = (key) => key.slice(key.lastIndexOf('node_modules/') + 'node_modules/'.length);
  for (const key of JSON.parse(fs.readFileSync(BUNDLED, 'utf8')))
    assert.ok(listed.has(`${nameOf(key)} ${lock[key].version}`), `${key} is bundled but not listed`);
  for (const name of Object.keys(lock[''].dependencies))
    assert.ok(listed.has(`${name} ${lock[`node_modules/${name}`].version}`), `${name} is a dependency of the page but not listed`);
  const locked = new Set(Object.entries(lock).filter(([k, v]) => k && !v.dev).map(([k, v]) => `${nameOf(k)} ${v.version}`));
  for (const heading of listed) assert.ok(locked.has(heading), `${heading} is not a locked package of the page`);
});

test('the built document names the Debian package of every library the programs link', { skip: !DOCUMENT }, () => {
  const document = fs.readFileSync(DOCUMENT, 'utf8');
  const listed = new Set(
    headingsOf(section(document, 'Libraries the programs link')).flatMap((h) => h.split(', ').map((p) => p.split(' ')[0]))
  );
  const elves = fs
    .readdirSync(BUNDLE_DIR)
    .map((f) => path.join(BUNDLE_DIR, f))
    .filter((f) => fs.statSync(f).isFile() && fs.readFileSync(f).subarray(0, 4).toString('latin1') === '\x7fELF');
  assert.ok(elves.some((f) => path.basename(f) === 'tandro'), 'the application is in the bundle');
  const outside = new Set();
  for (const elf of elves) {
    const needed = [...execFileSync('readelf', ['-d', elf], { encoding: 'utf8' }).matchAll(/\(NEEDED\)\s+Shared library: \[([^\]]+)\]/g)].map((m) => m[1]);
    const ldd = execFileSync('ldd', [elf], { encoding: 'utf8' });
    for (const soname of needed) {
      if (fs.existsSync(path.join(BUNDLE_DIR, soname))) continue;
      const m = new RegExp(`^\\s*${soname.replace(/[.+]/g, '\\$&')} => (\\S+)`, 'm').exec(ldd) ?? new RegExp(`^\\s*(\\S*/${soname.replace(/[.+]/g, '\\$&')})\\s`, 'm').exec(ldd);
      assert.ok(m, `${soname} of ${elf} resolves`);
      outside.add(fs.realpathSync(m[1]));
    }
  }
  // One query for all: each answer line is "package[:arch]: path".
  const spellings = [...outside].flatMap((f) => [f, f.startsWith('/usr/lib/') ? f.slice(4) : f]);
  const owners = spawnSync('dpkg-query', ['-S', ...new Set(spellings)], { encoding: 'utf8' }).stdout;
  for (const file of outside) {
    const owner = owners.split('\n').find((line) => line.endsWith(` ${file}`) || line.endsWith(` ${file.slice(4)}`));
    assert.ok(owner, `no package owns ${file}`);
    for (const name of owner.slice(0, owner.indexOf(': ')).split(', '))
      assert.ok(listed.has(name.replace(/:[a-z0-9]+$/, '')), `${name} (${file}) is linked but not listed`);
  }
  assert.ok(listed.has('libpoppler-qt6-3') && listed.has('libgit2-1.5') && listed.has('libcli11-dev'));
});
