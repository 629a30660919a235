// Runs the viewer page's unit tests under node's own test runner.
//   node run.mjs --modules <the page's node_modules> --out <scratch folder>
// Each *.test.mjs beside this file is bundled first (the page's modules
// import their npm packages by bare name), then all run in one `node --test`.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { packagesFrom, pathOption } from '../../../../TandroKit/Resources/viewer/scriptOptions.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const modulesDir = pathOption('--modules');
const outDir = pathOption('--out');
const esbuild = packagesFrom(modulesDir)('esbuild');

const tests = fs.readdirSync(here).filter((name) => name.endsWith('.test.mjs')).sort();
fs.rmSync(outDir, { recursive: true, force: true });
fs.mkdirSync(outDir, { recursive: true });
await esbuild.build({
  entryPoints: tests.map((name) => path.join(here, name)),
  bundle: true,
  platform: 'node',
  format: 'esm',
  outdir: outDir,
  outExtension: { '.js': '.mjs' },
  nodePaths: [modulesDir],
  // The tests find the repository's files from where they were written.
  // and the page's npm packages as they are installed.
  define: {
    TANDRO_SOURCE_ROOT: JSON.stringify(path.resolve(here, '../../../..')),
    TANDRO_PAGE_MODULES: JSON.stringify(path.resolve(modulesDir)),
  },
  logLevel: 'warning',
  // The page's slices post to themselves through a MessageChannel; node's
  // ports would keep a test process alive, so the tests get a browser-like
  // one that holds nothing open.
  banner: {
    js: `globalThis.MessageChannel = class {
  constructor() {
    const port1 = { onmessage: null };
    this.port1 = port1;
    this.port2 = { postMessage: (data) => setImmediate(() => port1.onmessage && port1.onmessage({ data })) };
  }
};`,
  },
});
const run = spawnSync(process.execPath, ['--test', ...tests.map((name) => path.join(outDir, name))], { stdio: 'inherit' });
process.exit(run.status ?? 1);
