// Core rule tandro_heading_ids: each heading gets the id GitHub gives it,
// so a document's own links to its headings ("#usage", a table of
// contents) lead somewhere: its text as it reads, in lower case, without
// punctuation or symbols but hyphens and underscores, spaces as hyphens,
// and "-1", "-2" … after a repeated one, all
// behind the prefix "user-content-", so no document can take an id of the
// page's own or a global's name. links.js finds "#usage" by that prefix.
//
// Repeats are counted over the whole document, in `env.tandroSlugs`, shared
// by the pieces of a long one; headingSlugsFrom(env, line) forgets those
// given from a line on, for blocks drawn again.
export const HEADING_ID_PREFIX = 'user-content-';

// What GitHub keeps of a heading's text: letters, marks, numbers,
// connector punctuation, hyphens and spaces.
const DROPPED = /[^\p{L}\p{M}\p{N}\p{Pc} -]/gu;

function slugs(env) {
  return (env.tandroSlugs ??= { counts: new Map(), given: [] });
}

// The text a heading shows, as its element's text would read: escaped
// characters and entities (`text_special`, joined into text only after this
// rule) as the characters they stand for.
function headingText(inline) {
  let text = '';
  for (const child of inline?.children ?? []) {
    if (child.type === 'text' || child.type === 'text_special' || child.type === 'code_inline') text += child.content;
    else if (child.type === 'softbreak' || child.type === 'hardbreak') text += '\n';
  }
  return text;
}

export function headingIds(md) {
  md.core.ruler.after('inline', 'tandro_heading_ids', (state) => {
    const { counts, given } = slugs(state.env);
    const offset = state.env.tandroLineOffset || 0;
    const tokens = state.tokens;
    for (let i = 0; i < tokens.length; i++) {
      if (tokens[i].type !== 'heading_open') continue;
      const base = headingText(tokens[i + 1]).toLowerCase().replace(DROPPED, '').replace(/ /g, '-');
      let slug = base;
      let raised = 0;
      while (counts.has(slug)) {
        counts.set(base, counts.get(base) + 1);
        raised++;
        slug = `${base}-${counts.get(base)}`;
      }
      counts.set(slug, 0);
      given.push({ line: (tokens[i].map?.[0] ?? 0) + 1 + offset, slug, base, raised });
      tokens[i].attrSet('id', HEADING_ID_PREFIX + slug);
    }
  });
}

// Forgets the ids given to headings from source line `line` on, which are
// about to be drawn again.
export function headingSlugsFrom(env, line) {
  const { counts, given } = slugs(env);
  while (given.length && given[given.length - 1].line >= line) {
    const { slug, base, raised } = given.pop();
    counts.delete(slug);
    if (raised) counts.set(base, counts.get(base) - raised);
  }
}
