// The diagram library writes each drawing's styles as one rule for the
// drawing's id (`#id{…}`) holding its diagram type's and theme's rules, and
// compiles that with stylis for every drawing. A page's diagrams mostly share
// type and theme, so all but the id repeats. The library is built with this
// module in place of stylis: styles are compiled once per text after the id,
// for a stand-in id that no style text contains, and each drawing gets them
// with its own id put in.
import * as stylis from 'stylis';

const STAND_IN = '\uE000';
// Distinct texts a page keeps: one per diagram type, theme and class styles.
const KEPT = 32;

export function keptStyles({ compile, serialize, stringify }) {
  const kept = new Map();
  const deferred = Symbol('styles');

  return {
    stringify,
    // Anything but a drawing's rule compiles at once; a drawing's rule is
    // compiled, or found, when it is written out.
    compile(text) {
      const open = text.indexOf('{');
      const id = open > 1 ? text.slice(1, open) : '';
      const body = text.slice(open);
      if (text[0] !== '#' || !/^[\w-]+$/.test(id) || body.includes(id) || body.includes(STAND_IN)) return compile(text);
      return { [deferred]: { id, body } };
    },
    serialize(children, callback) {
      const rule = children[deferred];
      if (!rule) return serialize(children, callback);
      if (callback !== stringify) return serialize(compile(`#${rule.id}${rule.body}`), callback);
      let css = kept.get(rule.body);
      if (css === undefined) {
        css = serialize(compile(`#${STAND_IN}${rule.body}`), stringify);
        if (kept.size >= KEPT) kept.delete(kept.keys().next().value);
        kept.set(rule.body, css);
      }
      return css.replaceAll(STAND_IN, rule.id);
    },
  };
}

export const { compile, serialize, stringify } = keptStyles(stylis);
