// Core rule tandro_self_closing_tags: raw HTML that closes a tag with "/>"
// gets an empty element, `<a name="usage" />` becomes `<a name="usage"></a>`.
// The browser ignores that slash on any element but a void or foreign one
// and keeps `<a>` open, which nests the rest of a document in it (or gives
// every later block a copy): its blocks would no longer be the document's
// own, and a long document, whose pieces each close what they left open,
// would build another tree than a short one. The piece cutter reads such a
// tag as closed too (render/openElements.js).
const VOID = new Set(
  'area base basefont bgsound br col embed frame hr image img input keygen link meta param source track wbr'.split(' ')
);

// A comment or CDATA section (left as it is), or a tag that ends in "/>"
// (group 1: its name; 2: what follows the name, quoted values whole).
const SELF_CLOSED = /<!--[^]*?-->|<!\[CDATA\[[^]*?\]\]>|<([A-Za-z][A-Za-z0-9-]*)(?=[\s/])((?:[^<>"']|"[^"]*"|'[^']*')*?)\/>/g;

function opened(html) {
  if (html.indexOf('/>') < 0) return html;
  return html.replace(SELF_CLOSED, (whole, name, rest) =>
    name === undefined || VOID.has(name.toLowerCase()) ? whole : `<${name}${rest.trimEnd()}></${name}>`
  );
}

export function selfClosingTags(md) {
  md.core.ruler.after('inline', 'tandro_self_closing_tags', (state) => {
    for (const token of state.tokens) {
      if (token.type === 'html_block') token.content = opened(token.content);
      else if (token.type === 'inline') {
        for (const child of token.children ?? []) if (child.type === 'html_inline') child.content = opened(child.content);
      }
    }
  });
}
