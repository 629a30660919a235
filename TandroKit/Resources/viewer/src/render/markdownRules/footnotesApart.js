// Core rule tandro_footnotes_apart, before footnote_tail: a piece of a long
// document only refers to footnotes. Its definitions are kept in
// `env.tandroNotes.definitions` and the list is held back, so the footnotes
// are listed once after the last piece; the listing parse
// (`env.tandroNotes.listing`) renders the definitions kept.
export function footnotesApart(md) {
  md.core.ruler.before('footnote_tail', 'tandro_footnotes_apart', (state) => {
    const notes = state.env.tandroNotes;
    if (!notes) return;
    if (notes.listing) {
      state.tokens = notes.definitions;
      return;
    }
    let inside = false;
    state.tokens = state.tokens.filter((token) => {
      if (token.type === 'footnote_reference_open') inside = true;
      if (!inside) return true;
      notes.definitions.push(token);
      if (token.type === 'footnote_reference_close') inside = false;
      return false;
    });
    notes.list = state.env.footnotes?.list;
    if (notes.list) state.env.footnotes.list = undefined;
  });
}
