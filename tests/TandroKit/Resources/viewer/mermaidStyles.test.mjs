import assert from 'node:assert/strict';
import { test } from 'node:test';

import * as stylis from 'stylis';

import { keptStyles } from '../../../../TandroKit/Resources/viewer/src/lazy/mermaid-styles.js';

// Real stylis behind the kept styles, its compilations counted.
function counted() {
  const compiled = [];
  const styles = keptStyles({
    ...stylis,
    compile: (text) => {
      compiled.push(text);
      return stylis.compile(text);
    },
  });
  return { styles, compiled };
}

const direct = (text) => stylis.serialize(stylis.compile(text), stylis.stringify);
const kept = (styles, text) => styles.serialize(styles.compile(text), styles.stringify);

// Rules of the kinds the library writes: nested selectors, lists, `&`
// joined to the id, at-rules, the root's font variables, class styles made
// important, comments, strings and escapes.
const bodies = [
  '{font-family:"trebuchet ms";font-size:16px;fill:#333;}',
  '{.node rect,.node circle{fill:#ECECFF;stroke:#9370DB;stroke-width:1px;} .edgeLabel p{background-color:#e8e8e8;}}',
  '{&.flowchart{width:100%;} &:hover .node{opacity:.5;} & > g{display:block;} &2{color:red;}}',
  '{@keyframes dash{to{stroke-dashoffset:0;}} .edge-animation-fast{animation:dash 20s linear infinite;}}',
  '{@media (prefers-reduced-motion){.a{animation:none}} :root{--mermaid-font-family:"Noto Sans", sans-serif}}',
  '{.red rect{fill:#f00 !important;stroke:#0f0 !important;} .red tspan{fill:#fff !important;}}',
  '{/* a comment { } */ .label text{content:"a{b}";fill:url(#gradient)} .c\\:d{fill:none}}',
  '{.a{}.b{color:blue}}',
];

test('kept styles are what stylis writes for every id', () => {
  const { styles } = counted();
  for (const round of [1, 2]) {
    for (const body of bodies) {
      for (const id of ['tandro-mermaid-1', 'tandro-mermaid-12', 'x', 'tandro-mermaid-2']) {
        assert.equal(kept(styles, `#${id}${body}`), direct(`#${id}${body}`), `round ${round} #${id}${body}`);
      }
    }
  }
});

test('one text after the id is compiled once', () => {
  const { styles, compiled } = counted();
  for (const id of ['tandro-mermaid-1', 'tandro-mermaid-2', 'tandro-mermaid-3']) kept(styles, `#${id}${bodies[1]}`);
  kept(styles, `#tandro-mermaid-4${bodies[2]}`);
  assert.equal(compiled.length, 2);
});

test('styles that are not a drawing rule of its own id are compiled as given', () => {
  const { styles, compiled } = counted();
  const cases = [
    // The id inside the rules too, or the stand-in.
    '#tandro-mermaid-1{#tandro-mermaid-1 .a{color:red}}',
    '#tandro-mermaid-1{.tandro-mermaid-12{color:red}}',
    '#tandro-mermaid-1{content:"\uE000"}',
    // No id, or a selector that is more than an id.
    '.a{color:red}',
    '#a .b{color:red}',
    '#a,#b{color:red}',
    'color:red;',
    '',
  ];
  for (const text of cases) {
    assert.equal(kept(styles, text), direct(text), text);
    assert.equal(kept(styles, text), direct(text), text);
  }
  assert.equal(compiled.length, cases.length * 2);
  // Written out another way, a drawing's rule is compiled as given.
  const text = `#tandro-mermaid-5${bodies[1]}`;
  const values = (element) =>
    `${element.type} ${element.value}|${Array.isArray(element.children) ? stylis.serialize(element.children, values) : ''}`;
  assert.equal(styles.serialize(styles.compile(text), values), stylis.serialize(stylis.compile(text), values));
});

test('a page keeps a bounded number of distinct styles', () => {
  const { styles, compiled } = counted();
  for (let i = 0; i < 100; i += 1) kept(styles, `#tandro-mermaid-${i}{.n${i}{fill:red}}`);
  const before = compiled.length;
  kept(styles, '#tandro-mermaid-200{.n0{fill:red}}');
  kept(styles, '#tandro-mermaid-201{.n99{fill:red}}');
  // The oldest was let go, the newest kept.
  assert.equal(compiled.length, before + 1);
});
