// Bundles the viewer page into one folder of static files.
//   node build.mjs --out <dir> --modules <node_modules dir>
// Output: viewer.html, viewer.js, viewer.css, mermaid.js, pdf.js, pdf.worker.js.
// Scripts are classic (IIFE) files: the page loads them from its own origin
// only, and the heavy ones (Mermaid, pdf.js) only when a document needs them.
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const option = (name) => {
  const i = args.indexOf(name);
  if (i < 0 || i + 1 >= args.length) throw new Error(`missing ${name}`);
  return path.resolve(args[i + 1]);
};
const outDir = option('--out');
const modulesDir = option('--modules');
const require = createRequire(path.join(modulesDir, 'noop.js'));
const esbuild = require('esbuild');

fs.mkdirSync(outDir, { recursive: true });

// The page runs in Chromium 102.
const common = {
  bundle: true,
  minify: true,
  format: 'iife',
  target: 'chrome102',
  nodePaths: [modulesDir],
  logLevel: 'warning',
  legalComments: 'none',
  define: { 'process.env.NODE_ENV': '"production"' },
};

// highlight.js themes: light by default, dark when the desktop asks for it.
const hljsStyles = path.join(modulesDir, 'highlight.js', 'styles');
const themes =
  fs.readFileSync(path.join(hljsStyles, 'github.css'), 'utf8') +
  '\n@media (prefers-color-scheme: dark) {\n' +
  fs.readFileSync(path.join(hljsStyles, 'github-dark.css'), 'utf8') +
  '\n}\n';
const generatedDir = path.join(outDir, '.generated');
fs.mkdirSync(generatedDir, { recursive: true });
fs.writeFileSync(path.join(generatedDir, 'hljs-themes.css'), themes);

// The workers' scripts (find, Markdown pieces) go into viewer.js as text and
// start from a blob: the page's origin is opaque, so a worker file beside it
// is refused.
const workerSource = async (file) =>
  (await esbuild.build({ ...common, entryPoints: [path.join(here, 'src', 'lazy', file)], write: false })).outputFiles[0]
    .text;
const [findWorker, markdownWorker] = await Promise.all([workerSource('find-worker.js'), workerSource('markdown-worker.js')]);

await Promise.all([
  esbuild.build({
    ...common,
    define: {
      ...common.define,
      FIND_WORKER_SOURCE: JSON.stringify(findWorker),
      MARKDOWN_WORKER_SOURCE: JSON.stringify(markdownWorker),
    },
    entryPoints: { viewer: path.join(here, 'src', 'main.js') },
    outdir: outDir,
    alias: { 'tandro-hljs-themes': path.join(generatedDir, 'hljs-themes.css') },
    loader: { '.woff2': 'file', '.woff': 'file', '.ttf': 'file' },
    assetNames: '[name]',
  }),
  esbuild.build({
    ...common,
    entryPoints: { mermaid: path.join(here, 'src', 'lazy', 'mermaid-entry.js') },
    outdir: outDir,
  }),
  esbuild.build({
    ...common,
    entryPoints: { pdf: path.join(here, 'src', 'lazy', 'pdf-entry.js') },
    outdir: outDir,
  }),
  esbuild.build({
    ...common,
    // Classic worker script; loaded as a page script it also serves pdf.js's
    // in-page fallback through the global `pdfjsWorker`.
    globalName: 'pdfjsWorker',
    entryPoints: { 'pdf.worker': path.join(modulesDir, 'pdfjs-dist', 'legacy', 'build', 'pdf.worker.mjs') },
    outdir: outDir,
  }),
]);

fs.copyFileSync(path.join(here, 'viewer.html'), path.join(outDir, 'viewer.html'));
fs.rmSync(generatedDir, { recursive: true, force: true });
