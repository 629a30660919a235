// Core rule tandro_footnotes_kept, after footnote_tail: the footnote list
// that tandro_footnotes_apart held back from footnote_tail goes back into
// the env, so later pieces number on and the listing parse finds it.
export function footnotesKept(md) {
  md.core.ruler.after('footnote_tail', 'tandro_footnotes_kept', (state) => {
    const notes = state.env.tandroNotes;
    if (notes && !notes.listing && notes.list) state.env.footnotes.list = notes.list;
  });
}
