// The diagram library reads every label as Markdown with marked's lexer,
// even a label drawn as SVG text, as here. The lexer's first run compiles
// its many large patterns and its module builds them as it loads, both on
// the main thread while a fresh page waits for its first diagram; most
// labels are plain words. The library is built with this module in place
// of marked: a label of plain words gets the tokens the lexer gives it
// (one paragraph of one text), anything else goes to marked itself, which
// loads on first need.
let lexer = null;

// Letters and digits in words with one space between them: no Markdown
// construct starts, ends or lies within such a text.
const PLAIN = /^[\p{L}\p{N}]+(?: [\p{L}\p{N}]+)*$/u;

// The tokens of a label of plain words, or of none (an edge without a
// label is measured too); null for any other text.
export function plainTokens(text) {
  if (typeof text !== 'string' || (text !== '' && !PLAIN.test(text))) return null;
  const tokens =
    text === ''
      ? []
      : [{ type: 'paragraph', raw: text, text, tokens: [{ type: 'text', raw: text, text, escaped: false }] }];
  tokens.links = Object.create(null);
  return tokens;
}

export const marked = {
  lexer(text, options) {
    const tokens = options === undefined ? plainTokens(text) : null;
    if (tokens) return tokens;
    // Evaluated here, not when the library loads (the bundler makes this
    // a lazy start of the module).
    // eslint-disable-next-line no-undef
    lexer ??= require('marked').marked;
    return lexer.lexer(text, options);
  },
};
