// Bundles the viewer page into one folder of static files.
//   node build.mjs --out <dir> --modules <node_modules dir>
// Output: viewer.html, viewer.js, viewer.css, mermaid.js with its parts
// mermaid-*.js, pdf.js, pdf.worker.js.
// Scripts are classic (IIFE) files: the page loads them from its own origin
// only, and the heavy ones (Mermaid, pdf.js) only when a document needs them.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { packagesFrom, pathOption } from './scriptOptions.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const outDir = pathOption('--out');
const modulesDir = pathOption('--modules');
// Where the list of the npm packages that went into the page is written, for
// the licences document (outside the shipped folder).
const packagesOut = pathOption('--packages-out');
const require = packagesFrom(modulesDir);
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
  metafile: true,
  define: { 'process.env.NODE_ENV': '"production"' },
};

// Every input file of every build, so the licences document can name exactly
// the packages whose code or styles ship.
const bundledInputs = new Set();
const noteInputs = (result) => {
  for (const input of Object.keys(result.metafile.inputs)) bundledInputs.add(input);
  return result;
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
  noteInputs(await esbuild.build({ ...common, entryPoints: [path.join(here, 'src', 'lazy', file)], write: false }))
    .outputFiles[0].text;
const [findWorker, markdownWorker] = await Promise.all([workerSource('find-worker.js'), workerSource('markdown-worker.js')]);

// Rewrites one module of the diagram library, the one whose text holds
// `marker`: each edit's text must be found in it exactly once, and the
// module once, or the build stops (the library no longer reads as
// expected). `prelude`: what goes before the module's text (imports of ours).
function libraryRewrite(what, filter, marker, edits, prelude = '') {
  let rewrites = 0;
  const plugin = {
    name: `mermaid-${what}`,
    setup(build) {
      build.onLoad({ filter }, async (args) => {
        let text = await fs.promises.readFile(args.path, 'utf8');
        if (!text.includes(marker)) return undefined;
        for (const [from, to] of edits) {
          if (text.split(from).length !== 2) throw new Error(`${args.path}: the diagram library's ${what} reads differently`);
          text = text.replace(from, to);
        }
        rewrites += 1;
        return { contents: prelude + text, loader: 'js' };
      });
    },
  };
  const check = () => {
    if (rewrites !== 1) throw new Error(`the diagram library's ${what} was rewritten ${rewrites} times`);
  };
  return { plugin, check };
}

// The diagram library's getConfig() copies its whole configuration for each
// caller; src/lazy/mermaid-config.js makes those copies lazily from one
// snapshot per change. Its config module is rewritten to use them, and to
// compute a theme's colours once where its start computed them twice
// (src/lazy/mermaid-themes.js).
const mermaidConfig = libraryRewrite(
  'configuration',
  /[\\/]mermaid[\\/]dist[\\/]chunks[\\/]mermaid\.core[\\/][^\\/]+\.mjs$/,
  '\n// src/config.ts\n',
  [
    [
      'var setConfig = /* @__PURE__ */ __name((conf) => {\n  checkConfig(conf);\n  assignWithDepth_default(currentConfig, conf);\n',
      'var setConfig = /* @__PURE__ */ __name((conf) => {\n  checkConfig(conf);\n  assignWithDepth_default(currentConfig, conf);\n  __tandroConfig.changed();\n',
    ],
    [
      '\n// src/defaultConfig.ts\n',
      '\n// src/defaultConfig.ts\n__tandroThemesComputedOnce(themes_default);\n',
    ],
    [
      'var getConfig = /* @__PURE__ */ __name(() => {\n  return assignWithDepth_default({}, currentConfig);\n}, "getConfig");',
      'var __tandroConfig = __tandroConfigCopies(assignWithDepth_default);\n' +
        'var getConfig = /* @__PURE__ */ __name(() => {\n  return __tandroConfig.copy(currentConfig);\n}, "getConfig");',
    ],
    // In the same module: a diagram's title is drawn as text, its character
    // references as characters (src/lazy/mermaid-marked.js).
    [
      'var setDiagramTitle = /* @__PURE__ */ __name((txt) => {\n  diagramTitle = sanitizeText2(txt);\n',
      'var setDiagramTitle = /* @__PURE__ */ __name((txt) => {\n  diagramTitle = __tandroDrawnTitle(sanitizeText2(txt));\n',
    ],
  ],
  `import { configCopies as __tandroConfigCopies } from ${JSON.stringify(path.join(here, 'src', 'lazy', 'mermaid-config.js'))};\n` +
    `import { themesComputedOnce as __tandroThemesComputedOnce } from ${JSON.stringify(path.join(here, 'src', 'lazy', 'mermaid-themes.js'))};\n` +
    `import { drawnTitle as __tandroDrawnTitle } from ${JSON.stringify(path.join(here, 'src', 'lazy', 'mermaid-marked.js'))};\n`
);

// The library's render sanitized the drawing's text before handing it over.
// The page sanitizes every drawing itself before it becomes an image
// (sanitizeSvg in src/sanitize.js: a narrower profile, with the page's
// hooks), so that pass only parsed and wrote the whole drawing once more.
const mermaidRender = libraryRewrite(
  'render',
  /[\\/]mermaid[\\/]dist[\\/]mermaid\.core\.mjs$/,
  '\n// src/mermaidAPI.ts\n',
  [
    [
      '  } else if (!isLooseSecurityLevel) {\n    svgCode = DOMPurify.sanitize(svgCode, {\n      ADD_TAGS: DOMPURIFY_TAGS,\n' +
        '      ADD_ATTR: DOMPURIFY_ATTR,\n      HTML_INTEGRATION_POINTS: { foreignobject: true }\n    });\n  }\n',
      '  }\n',
    ],
  ]
);

// The library imports two packages through modules of ours in their place;
// the build stops if it no longer imports them. Its labels go through
// src/lazy/mermaid-marked.js, which hands plain words their tokens itself
// and loads marked only for the others; its styles through
// src/lazy/mermaid-styles.js, which compiles those of a page's diagrams of
// one type and theme once.
function libraryImportThrough(name, file) {
  let imports = 0;
  const plugin = {
    name: `mermaid-${name}`,
    setup(build) {
      const shim = path.join(here, 'src', 'lazy', file);
      build.onResolve({ filter: new RegExp(`^${name}$`) }, (args) => {
        if (!/[\\/]node_modules[\\/]mermaid[\\/]/.test(args.importer)) return undefined;
        imports += 1;
        return { path: shim };
      });
    },
  };
  const check = () => {
    if (imports === 0) throw new Error(`the diagram library no longer imports ${name}: look at src/lazy/${file} again`);
  };
  return { plugin, check };
}
const mermaidMarked = libraryImportThrough('marked', 'mermaid-marked.js');
const mermaidStyles = libraryImportThrough('stylis', 'mermaid-styles.js');

// Mermaid in parts: split where the library imports a diagram type on
// demand, each part then turned into a classic script that registers itself
// with the small loader in src/lazy/mermaid-parts.js. mermaid.js holds the
// loader and the parts every diagram needs; the others are mermaid-*.js
// beside it, fetched with what they import when a diagram needs them.
async function buildMermaid() {
  const split = await esbuild.build({
    ...common,
    format: 'esm',
    splitting: true,
    metafile: true,
    write: false,
    entryPoints: { mermaid: path.join(here, 'src', 'lazy', 'mermaid-entry.js') },
    outdir: outDir,
    chunkNames: 'mermaid-[hash]',
    plugins: [mermaidConfig.plugin, mermaidRender.plugin, mermaidMarked.plugin, mermaidStyles.plugin],
  });
  noteInputs(split);
  mermaidConfig.check();
  mermaidRender.check();
  mermaidMarked.check();
  mermaidStyles.check();
  const nameOf = (file) => path.basename(file);
  const files = new Map(split.outputFiles.map((file) => [nameOf(file.path), file.text]));
  const outputs = new Map(Object.entries(split.metafile.outputs).map(([file, meta]) => [nameOf(file), meta]));
  // Every dynamic import's target is an entry point too; ours is named.
  const entry = 'mermaid.js';
  if (!outputs.has(entry)) throw new Error('no mermaid.js among the parts');

  const closures = {};
  const closureOf = (name, seen = new Set()) => {
    if (seen.has(name)) return seen;
    seen.add(name);
    for (const imported of outputs.get(name).imports)
      if (imported.kind === 'import-statement') closureOf(nameOf(imported.path), seen);
    return seen;
  };
  for (const name of outputs.keys()) closures[name] = [...closureOf(name)];
  const core = new Set(closures[entry]);

  const asPart = async (name) => {
    let text = files.get(name);
    // Dynamic imports load through the parts loader (its fourth argument).
    const dynamic = outputs.get(name).imports.filter((imported) => imported.kind === 'dynamic-import');
    for (const target of new Set(dynamic.map((imported) => nameOf(imported.path)))) {
      const specifier = JSON.stringify(`./${target}`);
      if (!text.includes(`import(${specifier})`)) throw new Error(`${name}: no import(${specifier}) to rewrite`);
      text = text.replaceAll(`import(${specifier})`, `__tandroLoadPart(${specifier})`);
    }
    if (/\bimport\(/.test(text.replace(/"(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*'|`(?:[^`\\]|\\.)*`/g, '""')))
      throw new Error(`${name}: a dynamic import is left`);
    const cjs = await esbuild.transform(text, { format: 'cjs', minify: true, target: common.target, legalComments: 'none' });
    // The parenthesis makes the engine compile the factory with the script
    // instead of parsing it a second time on its first call: a part runs as
    // soon as it is loaded.
    return `tandroMermaidParts.define(${JSON.stringify(name)},(function(require,module,exports,__tandroLoadPart){${cjs.code}}));\n`;
  };

  const loader = await esbuild.transform(fs.readFileSync(path.join(here, 'src', 'lazy', 'mermaid-parts.js'), 'utf8'), {
    minify: true,
    target: common.target,
    legalComments: 'none',
    define: { PARTS_CLOSURES: JSON.stringify(closures) },
  });
  // The core parts in dependency order don't matter: they run on require.
  const coreParts = await Promise.all([...core].map(asPart));
  for (const stale of fs.readdirSync(outDir)) if (/^mermaid-.*\.js$/.test(stale)) fs.rmSync(path.join(outDir, stale));
  fs.writeFileSync(
    path.join(outDir, 'mermaid.js'),
    `${loader.code}${coreParts.join('')}tandroMermaidParts.require(${JSON.stringify(entry)});\n`
  );
  await Promise.all(
    [...outputs.keys()]
      .filter((name) => !core.has(name))
      .map(async (name) => fs.writeFileSync(path.join(outDir, name), await asPart(name)))
  );

  // For the page: the parts beyond mermaid.js that each of the library's
  // on-demand modules needs, by the module's name without its hash
  // ("flowDiagram", "dagre"; the grammar parser's as "parser-pie"), so a
  // document can ask for them ahead.
  const kinds = {};
  for (const [name, meta] of outputs) {
    const module =
      meta.entryPoint && /\/(mermaid|@mermaid-js\/parser)\/dist\/chunks\/[^/]+\/([^/]+)-[A-Z0-9]+\.mjs$/.exec(meta.entryPoint);
    if (module) kinds[(module[1] === 'mermaid' ? '' : 'parser-') + module[2]] = closures[name].filter((part) => !core.has(part));
  }
  return kinds;
}

const mermaidPartKinds = await buildMermaid();

const pageBuilds = await Promise.all([
  esbuild.build({
    ...common,
    define: {
      ...common.define,
      MERMAID_PART_KINDS: JSON.stringify(mermaidPartKinds),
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

pageBuilds.forEach(noteInputs);

// Every script is plain ASCII. The bundler escapes what it writes into
// strings, not into regular expressions (the diagram library has a few
// characters beyond ASCII there, and so has viewer.js): a script that is not
// ASCII is decoded the slow way, and one character beyond Latin-1 has the
// engine hold the whole script as two-byte text, slower to parse. Written as
// an escape, a character means the same in a pattern; one after a
// backslash, or beyond the 16-bit range, stops the build.
for (const name of fs.readdirSync(outDir).filter((file) => file.endsWith('.js'))) {
  const file = path.join(outDir, name);
  const text = fs.readFileSync(file, 'utf8');
  if (!/[^\0-\x7f]/.test(text)) continue;
  const ascii = text.replace(/(\\?)([^\0-\x7f])/g, (match, backslash, char) => {
    if (backslash || /[\ud800-\udfff]/.test(char)) throw new Error(`${name}: cannot escape ${JSON.stringify(match)}`);
    return `\\u${char.charCodeAt(0).toString(16).padStart(4, '0')}`;
  });
  fs.writeFileSync(file, ascii);
}

// The highlight.js themes are read from the package directly, not imported.
bundledInputs.add(path.join(hljsStyles, 'github.css'));

// Inputs are relative to the working folder; a package is the folder under
// the last node_modules of a path (scoped names keep their scope).
const packages = new Set();
for (const input of bundledInputs) {
  const absolute = path.resolve(input);
  const match = /^(.*[\\/]node_modules[\\/](?:@[^\\/]+[\\/])?[^\\/]+)/.exec(absolute);
  if (match) packages.add(path.relative(path.dirname(modulesDir), match[1]).split(path.sep).join('/'));
}
fs.mkdirSync(path.dirname(packagesOut), { recursive: true });
fs.writeFileSync(packagesOut, JSON.stringify([...packages].sort(), null, 1) + '\n');

fs.copyFileSync(path.join(here, 'viewer.html'), path.join(outDir, 'viewer.html'));
fs.rmSync(generatedDir, { recursive: true, force: true });
