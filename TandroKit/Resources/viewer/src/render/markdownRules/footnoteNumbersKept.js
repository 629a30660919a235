// Core rule tandro_footnote_numbers_kept, before the block rule: notes the
// numbers that earlier pieces gave footnote labels (in
// `env.tandroNotes.numbers`), for tandro_footnote_numbers_restored.
// `env.tandroNotes` is set up by the renderer's sharedEnv() for the pieces
// of one document; without it these rules do nothing.
export function footnoteNumbersKept(md) {
  md.core.ruler.before('block', 'tandro_footnote_numbers_kept', (state) => {
    const notes = state.env.tandroNotes;
    if (notes) notes.numbers = { ...state.env.footnotes?.refs };
  });
}
