// Block tokenizer: past its nesting limit the parser drops the rest of a
// document without a word (10,000 nested quotes drew a blank page). This
// sets `env.tandroTooDeep` when that happens, so the text can be shown as
// written instead.
export function nestingLimit(md) {
  const tokenizeBlocks = md.block.tokenize.bind(md.block);
  md.block.tokenize = (state, startLine, endLine) => {
    if (state.level >= state.md.options.maxNesting && startLine < endLine) state.env.tandroTooDeep = true;
    return tokenizeBlocks(state, startLine, endLine);
  };
}
