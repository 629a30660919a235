import assert from 'node:assert/strict';
import { test } from 'node:test';

import { PROLOG_MOST, svgFillingTheView, svgForTheEngine, svgRootAttributes } from '../../../../TandroKit/Resources/viewer/src/render/svgSize.js';

test('a drawing without a width or height fills the view, in its viewBox proportions', () => {
  const prolog =
    '\ufeff<?xml version="1.0"?>\n<!-- drawn by hand -->\n' +
    '<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd">\n';
  const cases = [
    ['<svg viewBox="0 0 24 24"><path d="M0 0"/></svg>', { ratio: 1 }],
    [`${prolog}<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 20">`, { ratio: 0.5 }],
    ['<!DOCTYPE svg [ <!ENTITY a "b>"> ]>\n<svg viewBox="0,0,4,2">', { ratio: 2 }],
    ['<svg width="100%" height="100%" viewBox="0 0 3 1">', { ratio: 3 }],
    ['<SVG>', { ratio: null }],
    ['<svg viewBox="0 0 0 5">', { ratio: null }],
    ['<svg width="24" viewBox="0 0 24 24">', null],
    ["<svg height='10px'>", null],
    ['<?xml version="1.0"?><svg\n  width="3cm"\n  height="2cm">', null],
    ['<html><svg viewBox="0 0 1 1">', null],
    ['<svgx viewBox="0 0 1 1">', null],
    ['<!-- never closed <svg viewBox="0 0 1 1">', null],
    ['', null],
  ];
  for (const [svg, expected] of cases) assert.deepEqual(svgFillingTheView(svg), expected, JSON.stringify(svg));
});

test("the root's start tag is found in one pass over any prolog", () => {
  // Each of these held the page when a pattern read the prolog.
  const hostile = [
    ' '.repeat(200000) + 'x',
    '\n\t'.repeat(100000) + '<html>',
    '<!--a-->'.repeat(50000) + 'x',
    '<?a?>'.repeat(50000) + 'x',
    '<!DOCTYPE x>'.repeat(50000) + 'x',
    '<!DOCTYPE x [ ]>'.repeat(50000) + 'x',
  ];
  for (const text of hostile) assert.equal(svgRootAttributes(text), null);
  assert.equal(svgRootAttributes(' '.repeat(200000) + '<svg id="a">'), ' id="a"');
  assert.equal(svgRootAttributes('<!--a-->'.repeat(50000) + '<svg>'), '');
});

test('a prolog too long for the engine keeps only its doctypes, or the drawing is not shown', () => {
  const drawing = '<svg viewBox="0 0 1 1">&a;</svg>';
  const doctype = '<!DOCTYPE svg [ <!ENTITY a "b>"> ]>';
  const comments = '<!-- a comment -->\n'.repeat(PROLOG_MOST / 10);
  const instructions = '<?pi data?>'.repeat(PROLOG_MOST / 5);
  const cases = [
    ['a short prolog', `<?xml version="1.0"?>\n${doctype}\n${drawing}`, `<?xml version="1.0"?>\n${doctype}\n${drawing}`],
    ['long comments', `<?xml version="1.0"?>${comments}${doctype}${comments}${drawing}`, `${doctype}\n${drawing}`],
    ['long processing instructions', `${instructions}${drawing}`, `\n${drawing}`],
    ['a root of another name', `${comments}<svg:svg xmlns:svg="http://www.w3.org/2000/svg"/>`, '\n<svg:svg xmlns:svg="http://www.w3.org/2000/svg"/>'],
    ['doctypes too long', `${'<!DOCTYPE svg [ <!-- x --> ]>'.repeat(PROLOG_MOST / 20)}${drawing}`, null],
    ['a long prolog never closed', `${comments}<!-- open`, null],
    ['a short text never closed', '<!-- open', '<!-- open'],
  ];
  for (const [name, svg, expected] of cases) assert.equal(svgForTheEngine(svg), expected, name);
});
