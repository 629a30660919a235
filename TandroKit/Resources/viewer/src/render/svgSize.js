// Whether an SVG text gives its drawing a size of its own, read from its
// root element's start tag only, so a large drawing costs nothing more.

// The prolog of an SVG text (white space, the declaration and other
// processing instructions, comments, a doctype with its internal subset):
// where it ends and where its doctypes are ({ end, doctypes: [[from, to]] }),
// or null where one of its parts is never closed. One pass from the start: a
// pattern over the prolog's parts backtracked exponentially on a few dozen
// spaces not followed by <svg, and held the page; each doctype looks for its
// subset within itself, where a search of the rest of the text for "[" made
// a run of doctypes quadratic.
function prologOf(text) {
  let at = 0;
  const doctypes = [];
  const past = (end, from) => {
    const found = text.indexOf(end, from);
    return found < 0 ? -1 : found + end.length;
  };
  for (;;) {
    while (at < text.length && /\s/.test(text[at])) at++;
    const from = at;
    if (text.startsWith('<?', at)) at = past('?>', at + 2);
    else if (text.startsWith('<!--', at)) at = past('-->', at + 4);
    else if (text.slice(at, at + 9).toUpperCase() === '<!DOCTYPE') {
      const close = text.indexOf('>', at);
      if (close < 0) return null;
      const subset = text.slice(at, close).indexOf('[');
      if (subset >= 0) {
        const end = text.indexOf(']', at + subset);
        at = end < 0 ? -1 : past('>', end);
      } else at = close + 1;
      if (at >= 0) doctypes.push([from, at]);
    } else return { end: at, doctypes };
    if (at < 0) return null;
  }
}

// The attributes of the root element's start tag, after the prolog; null
// when the text does not start so.
const ROOT = /<svg\b([^>]*)>/iy;

export function svgRootAttributes(text) {
  const prolog = prologOf(text);
  if (prolog === null) return null;
  ROOT.lastIndex = prolog.end;
  const root = ROOT.exec(text);
  return root ? root[1] : null;
}

// The longest prolog handed to the engine as it is: the engine reads a long
// run of comments or processing instructions for minutes, holding the page.
export const PROLOG_MOST = 64 * 1024;

// The SVG text the engine is given to draw `text`: the text itself, or, past
// a prolog longer than PROLOG_MOST, its doctypes (whose entities the drawing
// may use) followed by the rest, the comments and processing instructions
// dropped. Null (the drawing is not shown) where its doctypes alone are
// longer, or a part of a prolog that long is never closed.
export function svgForTheEngine(text) {
  const prolog = prologOf(text);
  if (prolog === null) return text.length > PROLOG_MOST ? null : text;
  if (prolog.end <= PROLOG_MOST) return text;
  const doctypes = prolog.doctypes.map(([from, to]) => text.slice(from, to)).join('\n');
  if (doctypes.length > PROLOG_MOST) return null;
  return `${doctypes}\n${text.slice(prolog.end)}`;
}

function hasLength(attributes, name) {
  const match = new RegExp(`(?:^|\\s)${name}\\s*=\\s*(["'])([^"']*)\\1`).exec(attributes);
  return !!match && match[2].trim() !== '' && !match[2].trim().endsWith('%');
}

// A drawing that gives neither its width nor its height has no size as an
// image, and the engine would stretch it to the view's width (an icon on a
// 24-unit grid runs far off the bottom). Opened on its own it fills its
// window, so it fills the view here: whole, in its viewBox's proportions
// (the answer's `ratio`, width over height, when it has one). Null for a
// drawing with a size.
export function svgFillingTheView(svg) {
  const attributes = svgRootAttributes(String(svg));
  if (attributes === null || hasLength(attributes, 'width') || hasLength(attributes, 'height')) return null;
  const viewBox = /(?:^|\s)viewBox\s*=\s*(["'])([^"']*)\1/.exec(attributes);
  const [, , width, height] = viewBox ? viewBox[2].trim().split(/[\s,]+/).map(Number) : [];
  return { ratio: width > 0 && height > 0 ? width / height : null };
}
