import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { themesComputedOnce } from '../../../../TandroKit/Resources/viewer/src/lazy/mermaid-themes.js';

// The diagram library's own themes, from the module of its that defines them.
async function libraryThemes() {
  const chunks = path.join(TANDRO_PAGE_MODULES, 'mermaid', 'dist', 'chunks', 'mermaid.core');
  const file = fs
    .readdirSync(chunks)
    .filter((name) => name.endsWith('.mjs'))
    .find((name) => fs.readFileSync(path.join(chunks, name), 'utf8').includes('\n// src/themes/index.js\n'));
  assert.ok(file, 'the library defines its themes');
  const { themes_default: themes } = await import(pathToFileURL(path.join(chunks, file)).href);
  return themes;
}

// Each theme's own computation, counted, behind the one computed once.
function counted(themes) {
  const calls = Object.fromEntries(Object.keys(themes).map((name) => [name, 0]));
  const copies = {};
  for (const [name, theme] of Object.entries(themes)) {
    copies[name] = {
      getThemeVariables: (overrides) => {
        calls[name] += 1;
        return theme.getThemeVariables(overrides);
      },
    };
  }
  return { themes: themesComputedOnce(copies), calls };
}

const overrides = [
  undefined,
  { fontFamily: '"Noto Sans", sans-serif' },
  { primaryColor: '#123456', darkMode: true },
  { background: '#000000', lineColor: '#ff0000' },
];

test("a theme computed from its own result is the library's result, computed once", async () => {
  const library = await libraryThemes();
  for (const name of Object.keys(library)) {
    for (const given of overrides) {
      const { themes, calls } = counted(library);
      const first = themes[name].getThemeVariables(given && { ...given });
      const again = themes[name].getThemeVariables(first);
      const expected = library[name].getThemeVariables(library[name].getThemeVariables(given && { ...given }));
      const label = `${name} ${JSON.stringify(given)}`;
      assert.deepStrictEqual(again, expected, label);
      assert.deepStrictEqual(Object.keys(again), Object.keys(expected), label);
      assert.equal(calls[name], 1, label);
      // A copy: changing it leaves the first result alone.
      assert.notEqual(again, first, label);
      again.primaryColor = '#010101';
      assert.notEqual(first.primaryColor, '#010101', label);
      // The copy is a result too, as the library's own would be.
      themes[name].getThemeVariables(again);
      assert.equal(calls[name], 1, label);
    }
  }
});

test('overrides that are not a result of the same theme are computed', async () => {
  const library = await libraryThemes();
  const { themes, calls } = counted(library);
  const dark = themes.dark.getThemeVariables({ fontFamily: 'serif' });
  // Another theme's result: its own variables may be missing there.
  const forest = themes.forest.getThemeVariables(dark);
  assert.deepStrictEqual(forest, library.forest.getThemeVariables(library.dark.getThemeVariables({ fontFamily: 'serif' })));
  // A plain copy of a result, as the library's configuration holds.
  const plain = { ...dark };
  themes.dark.getThemeVariables(plain);
  themes.dark.getThemeVariables({ fontFamily: 'serif' });
  assert.deepStrictEqual(calls, { base: 0, dark: 3, default: 0, forest: 1, neutral: 0 });
});
