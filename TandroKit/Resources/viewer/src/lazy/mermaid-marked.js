// The diagram library reads every label as Markdown with marked's lexer,
// even a label drawn as SVG text, as here. The lexer's first run compiles
// its many large patterns and its module builds them as it loads, both on
// the main thread while a fresh page waits for its first diagram; most
// labels are plain words. The library is built with this module in place
// of marked: a label of plain words gets the tokens the lexer gives it
// (one paragraph of one text), anything else goes to marked itself, which
// loads on first need.
let lexer = null;

// Words with one space between them, of letters and digits and, after a
// word's first character, the punctuation of ordinary sentences. Starting
// with a letter or digit, such a text opens no block but a numbered list
// item ("1." or "1)", left out); of inline constructs only a link starting
// "www." can be made of these characters (left out too).
const PLAIN = /^[\p{L}\p{N}][\p{L}\p{N}?!,.:;'()-]*(?: [\p{L}\p{N}?!,.:;'()-]+)*$/u;
const NOT_PLAIN = /^\p{N}+[.)]|www\./iu;

// The tokens of a label of plain words, or of none (an edge without a
// label is measured too); null for any other text.
export function plainTokens(text) {
  if (typeof text !== 'string' || (text !== '' && (!PLAIN.test(text) || NOT_PLAIN.test(text)))) return null;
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
