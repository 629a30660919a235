// Core rule tandro_footnote_numbers_restored, after the block rule: a
// definition parsed in its piece forgets the number a reference in an
// earlier piece gave it; the number noted by tandro_footnote_numbers_kept
// is given back.
export function footnoteNumbersRestored(md) {
  md.core.ruler.after('block', 'tandro_footnote_numbers_restored', (state) => {
    const refs = state.env.footnotes?.refs;
    if (!state.env.tandroNotes || !refs) return;
    for (const [label, id] of Object.entries(state.env.tandroNotes.numbers)) if (id >= 0) refs[label] = id;
  });
}
