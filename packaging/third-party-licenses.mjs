// Writes THIRD_PARTY_LICENSES.md: the licence texts of everything that ships
// with the programs and is not ours.
//   node third-party-licenses.mjs --out <file.md>
//     --lock <package-lock.json> --modules <node_modules> --bundled <packages.json>
//     [--elf <program or library>]... [--header <file of a header-only library>]...
//
// npm: the packages the page bundler read (--bundled, lock keys such as
// "node_modules/d3-color") and what they depend on in the lock file, since a
// package may ship copies of its dependencies inside its own files. Each one
// must carry its own licence text; one without fails the build.
// Debian: the packages that own the libraries the programs and our libraries
// link directly (their NEEDED entries) and the header-only libraries compiled
// in; their copyright files are the text. Libraries of the bundle are ours.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

const args = process.argv.slice(2);
const many = (name) => args.flatMap((arg, i) => (arg === name && i + 1 < args.length ? [args[i + 1]] : []));
const one = (name) => {
  const values = many(name);
  if (values.length !== 1) throw new Error(`expected one ${name}`);
  return values[0];
};
const fail = (message) => {
  process.stderr.write(`third-party-licenses: ${message}\n`);
  process.exit(1);
};

// ---- npm packages ----
const lock = JSON.parse(fs.readFileSync(one('--lock'), 'utf8')).packages ?? {};
const modulesDir = path.resolve(one('--modules'));
const projectDir = path.dirname(modulesDir);
const bundled = JSON.parse(fs.readFileSync(one('--bundled'), 'utf8'));

// Node's lookup: the nearest node_modules folder up from the dependant.
const resolveDependency = (fromKey, name) => {
  let base = fromKey;
  for (;;) {
    const key = `${base ? `${base}/` : ''}node_modules/${name}`;
    if (lock[key]) return key;
    if (!base) return null;
    const at = base.lastIndexOf('node_modules/');
    base = at <= 0 ? '' : base.slice(0, at - 1);
  }
};

const shipped = new Set();
const visit = (key) => {
  if (shipped.has(key)) return;
  const entry = lock[key];
  if (!entry) fail(`${key} was bundled but is not in the lock file`);
  if (entry.dev) fail(`${key} was bundled but the lock file has it as a development package`);
  shipped.add(key);
  for (const name of Object.keys(entry.dependencies ?? {})) {
    const dependency = resolveDependency(key, name);
    if (!dependency) fail(`${key} depends on ${name}, which the lock file does not hold`);
    visit(dependency);
  }
};
for (const key of bundled) visit(key);

const licenceFile = /^(licen[cs]e|copying|notice)([-._].*)?$/i;
const npmPackages = [...shipped]
  .map((key) => {
    const entry = lock[key];
    const dir = path.join(projectDir, key);
    const name = key.slice(key.lastIndexOf('node_modules/') + 'node_modules/'.length);
    let files = [];
    try {
      files = fs
        .readdirSync(dir)
        .filter((file) => licenceFile.test(file) && fs.statSync(path.join(dir, file)).isFile())
        .sort();
    } catch {
      fail(`${name} ${entry.version} is bundled but not installed in ${modulesDir}`);
    }
    const text = files
      .map((file) => fs.readFileSync(path.join(dir, file), 'utf8').trim())
      .filter((content) => content.length > 0)
      .join('\n\n');
    if (!text) fail(`${name} ${entry.version} is bundled but carries no licence text`);
    return { name, version: entry.version, license: entry.license ?? 'see the text', text };
  })
  .sort((a, b) => (a.name === b.name ? (a.version < b.version ? -1 : 1) : a.name < b.name ? -1 : 1));

// ---- Debian packages ----
const run = (program, programArgs) => execFileSync(program, programArgs, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
const ownerOf = (file) => {
  const candidates = [file, fs.realpathSync(file)];
  // Merged /usr: dpkg knows a file under the path its package installed it.
  for (const candidate of [...candidates]) {
    if (candidate.startsWith('/usr/lib/')) candidates.push(candidate.slice(4));
    else if (candidate.startsWith('/lib/')) candidates.push(`/usr${candidate}`);
  }
  for (const candidate of candidates) {
    try {
      const line = run('dpkg-query', ['-S', candidate]).split('\n')[0];
      return line.slice(0, line.indexOf(':'));
    } catch {
      // Not this spelling; try the next.
    }
  }
  fail(`no Debian package owns ${file}`);
};

const linkedFiles = new Set(many('--header'));
for (const elf of many('--elf')) {
  const needed = [...run('readelf', ['-d', elf]).matchAll(/\(NEEDED\)\s+Shared library: \[([^\]]+)\]/g)].map((m) => m[1]);
  const resolved = new Map();
  for (const line of run('ldd', [elf]).split('\n')) {
    const m = /^\s*(\S+) => (\/\S+)/.exec(line) ?? /^\s*(\/\S+\/([^/\s]+))\s/.exec(line);
    if (!m) continue;
    if (m[2]?.startsWith('/')) resolved.set(m[1], m[2]);
    else resolved.set(path.basename(m[1]), m[1]);
  }
  const ours = path.dirname(path.resolve(elf));
  for (const soname of needed) {
    const file = resolved.get(soname);
    if (!file) fail(`${elf} needs ${soname}, which does not resolve`);
    if (path.dirname(path.resolve(file)) === ours) continue;
    linkedFiles.add(file);
  }
}
const debianPackages = new Set([...linkedFiles].map(ownerOf));

// Packages built from one source often share one copyright file: each text
// once, under the names of all that carry it.
const byText = new Map();
for (const name of [...debianPackages].map((p) => p.replace(/:[a-z0-9]+$/, '')).sort()) {
  const file = `/usr/share/doc/${name}/copyright`;
  if (!fs.existsSync(file)) fail(`${name} has no ${file}`);
  const text = fs.readFileSync(file, 'utf8').trim();
  const version = run('dpkg-query', ['-W', '-f=${Version}', name]).trim();
  if (!byText.has(text)) byText.set(text, []);
  byText.get(text).push(`${name} ${version}`);
}

// ---- the document ----
// A fence longer than any run of backticks in the text keeps it verbatim;
// marked as a licence, the page wraps its lines at the view's edge.
const fenced = (text) => {
  const longest = Math.max(2, ...[...text.matchAll(/`+/g)].map((m) => m[0].length));
  const fence = '`'.repeat(longest + 1);
  return `${fence}licence\n${text}\n${fence}`;
};

const lines = [
  '# Third-party licences',
  '',
  'tandro is built with the components below. Each is listed with the text of its licence, as its authors ship it.',
  '',
  '## Libraries the programs link',
  '',
  'These come from Debian; the text of each is its Debian copyright file.',
  '',
];
for (const [text, names] of byText) lines.push(`### ${names.join(', ')}`, '', fenced(text), '');
lines.push(
  '## Packages in the document page',
  '',
  'These npm packages are bundled into the page that shows documents, at the versions listed.',
  ''
);
for (const p of npmPackages) lines.push(`### ${p.name} ${p.version}`, '', `Licence: ${p.license}`, '', fenced(p.text), '');

const out = one('--out');
fs.mkdirSync(path.dirname(out), { recursive: true });
fs.writeFileSync(`${out}.tmp`, lines.join('\n'));
fs.renameSync(`${out}.tmp`, out);
