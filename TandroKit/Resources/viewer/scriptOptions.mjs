// What the page's node scripts (build.mjs, and the unit tests' run.mjs) take
// from their command line: paths given as `--name <path>`, each required.
import { createRequire } from 'node:module';
import path from 'node:path';

const args = process.argv.slice(2);

// The path after `name`, absolute.
export function pathOption(name) {
  const i = args.indexOf(name);
  if (i < 0 || i + 1 >= args.length) throw new Error(`missing ${name}`);
  return path.resolve(args[i + 1]);
}

// The page's npm packages are loaded from the folder `--modules` names,
// where the build installed them, not from beside the script.
export function packagesFrom(modulesDir) {
  return createRequire(path.join(modulesDir, 'noop.js'));
}
