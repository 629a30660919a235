// Core rules tandro_reference_misses (before the block rule) and inline
// (the parser's own, with each block's line noted): the link labels that
// text refers to and no definition answered are kept in
// `env.tandroMisses.labels`, each with the first source line that missed it.
// A streamed chunk that defines one of them changes how text before it
// renders, and only such a chunk needs the whole text drawn again
// (render/markdown.js); a label merely in brackets (a link's text, code)
// needs nothing.
//
// The parser looks labels up in `env.references` only when that exists, so
// it is made at once, and watched while inline text is parsed.
export function referenceMisses(md) {
  md.core.ruler.before('block', 'tandro_reference_misses', (state) => {
    const env = state.env;
    const misses = (env.tandroMisses ??= { labels: new Map(), line: null, watched: null });
    if (env.references && env.references === misses.watched) return;
    misses.watched = new Proxy(env.references ?? {}, {
      get(target, key, receiver) {
        const value = Reflect.get(target, key, receiver);
        if (value === undefined && misses.line !== null && typeof key === 'string' && !misses.labels.has(key)) {
          misses.labels.set(key, misses.line);
        }
        return value;
      },
    });
    env.references = misses.watched;
  });
  md.core.ruler.at('inline', (state) => {
    const misses = state.env.tandroMisses;
    const offset = state.env.tandroLineOffset || 0;
    let line = offset + 1;
    // Text parsed only for the headings' ids (see passOver) needs no other.
    const headingsOnly = state.env.tandroHeadingsOnly;
    for (let i = 0; i < state.tokens.length; i++) {
      const token = state.tokens[i];
      // A table's cells have no lines of their own: they take their row's.
      if (token.map) line = token.map[0] + 1 + offset;
      if (token.type !== 'inline' || (headingsOnly && state.tokens[i - 1]?.type !== 'heading_open')) continue;
      if (misses) misses.line = line;
      state.md.inline.parse(token.content, state.md, state.env, token.children);
    }
    if (misses) misses.line = null;
  });
}

// Whether a reference to one of `labels` (keyed as the parser keys them)
// missed before source line `line`.
export function missedBefore(env, labels, line) {
  const missed = env.tandroMisses?.labels;
  return !!missed && labels.some((label) => missed.has(label) && missed.get(label) < line);
}
