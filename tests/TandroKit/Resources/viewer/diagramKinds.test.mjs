import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  diagramKeyword,
  markdownDiagramKeywords,
  partsFor,
} from '../../../../TandroKit/Resources/viewer/src/render/diagramKinds.js';

test("a diagram's first word is found past front matter, directives and comments", () => {
  const cases = [
    ['graph TD\n  A --> B', 'graph'],
    ['\n\n  flowchart LR\n  A', 'flowchart'],
    ['%% a comment\n%%{init: {"theme": "dark"}}%%\nsequenceDiagram\n', 'sequenceDiagram'],
    ['---\ntitle: Flow\nconfig:\n  theme: dark\n---\nstateDiagram-v2\n', 'stateDiagram-v2'],
    ['pie title Pets', 'pie'],
    ['', ''],
    ['   \n', ''],
    ['1 --> 2', ''],
  ];
  for (const [source, keyword] of cases) assert.equal(diagramKeyword(source), keyword, JSON.stringify(source));
});

test("a Markdown document's diagram keywords come from its mermaid fences only", () => {
  const text = [
    '# Title',
    '```mermaid',
    'graph LR',
    '```',
    '```js',
    'gantt',
    '```',
    '   ~~~~ mermaid',
    '%% note',
    'erDiagram',
    '~~~~',
    '    ```mermaid',
    'pie',
    '```',
    '```Mermaid',
    'gitGraph',
    '```',
  ].join('\n');
  // Indented four spaces, a fence is code, not a diagram.
  assert.deepEqual([...markdownDiagramKeywords(text)], ['graph', 'erDiagram', 'gitGraph']);
});

test('the parts for the keywords are the union of their modules\' parts, each once', () => {
  const kinds = { flowDiagram: ['a.js', 'b.js'], dagre: ['b.js', 'c.js'], sequenceDiagram: ['d.js'] };
  assert.deepEqual([...partsFor(['flowchart', 'graph', 'sequenceDiagram', 'sankey-beta', ''], kinds)], [
    'a.js',
    'b.js',
    'c.js',
    'd.js',
  ]);
  // A module the build did not list asks for nothing.
  assert.deepEqual([...partsFor(['pie'], kinds)], []);
});
