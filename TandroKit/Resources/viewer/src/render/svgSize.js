// Whether an SVG text gives its drawing a size of its own, read from its
// root element's start tag only, so a large drawing costs nothing more.

// The attributes of the root element's start tag, after the prolog (white
// space, the declaration and other processing instructions, comments, a
// doctype with its internal subset); null when the text does not start so.
// One pass from the start: a pattern over the prolog's parts backtracked
// exponentially on a few dozen spaces not followed by <svg, and held the
// page.
const ROOT = /<svg\b([^>]*)>/iy;

export function svgRootAttributes(text) {
  let at = 0;
  const past = (end, from) => {
    const found = text.indexOf(end, from);
    return found < 0 ? -1 : found + end.length;
  };
  for (;;) {
    while (at < text.length && /\s/.test(text[at])) at++;
    if (text.startsWith('<?', at)) at = past('?>', at + 2);
    else if (text.startsWith('<!--', at)) at = past('-->', at + 4);
    else if (text.slice(at, at + 9).toUpperCase() === '<!DOCTYPE') {
      const close = text.indexOf('>', at);
      const subset = text.indexOf('[', at);
      if (subset >= 0 && (close < 0 || subset < close)) {
        const end = text.indexOf(']', subset);
        at = end < 0 ? -1 : past('>', end);
      } else at = close < 0 ? -1 : close + 1;
    } else break;
    if (at < 0) return null;
  }
  ROOT.lastIndex = at;
  const root = ROOT.exec(text);
  return root ? root[1] : null;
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
