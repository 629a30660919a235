// The diagram library reads every label as Markdown with marked's lexer,
// even a label drawn as SVG text, as here. The lexer's first run compiles
// its many large patterns and its module builds them as it loads, both on
// the main thread while a fresh page waits for its first diagram; most
// labels are plain words. The library is built with this module in place
// of marked: a label of plain words gets the tokens the lexer gives it
// (one paragraph of one text), anything else goes to marked itself, which
// loads on first need, and has its tokens mended to be drawn (below).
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

// The page has the library draw labels as SVG text, word by word from
// these tokens, and its SVG text path takes a word as it is written: an
// entity code, and a tag it would draw as HTML, came out literally. A label
// is drawn as its HTML would show: the library's own markers for a "#…;"
// code and HTML character references as their characters, and <b>, <strong>,
// <i>, <em> as bold and italic words. Any other tag stays text, as does
// markup written with character references. Only words come out of this:
// the drawing gets no markup from a label. (A diagram that asks for HTML
// labels gets the same tokens; the library sanitizes that HTML, and the
// page's sanitizer leaves none of it in the drawing.)
// A marker after "&" (as the library's sanitizer writes it, "&amp;") stands
// for the "#" of a character reference written in HTML ("&#60;", "&#x3C;"):
// the "&" is the reference's own.
const MARKERS = /(?:&(?:amp;)?)?\ufb02\u00b0\u00b0?|\u00b6\u00df/g;
function unmarked(marker) {
  if (marker === '\u00b6\u00df') return ';';
  return marker[0] === '&' || marker.endsWith('\u00b0\u00b0') ? '&#' : '&';
}
// The library turns the markers of a node's label back itself: "&#60;"
// reaches the page as "&&#60;", "&#x3C;" as "&&x3C;".
const UNMARKED_REFERENCE = /&(?:amp;)?&(#\d+;|#?x[\da-f]+;)/gi;
const STYLE_TAG = /^<(\/?)(b|strong|i|em)(?:\s[^>]*)?>$/i;

// A text with its character references as characters, read as the HTML
// parser reads them in text (one pass, every named reference): a textarea
// of a document of its own parses no tags, loads nothing.
let decoder = null;
function decodeCharacters(text) {
  decoder ??= document.implementation.createHTMLDocument('').createElement('textarea');
  decoder.innerHTML = text;
  return decoder.value;
}

function drawnText(text, decode) {
  const coded = text
    .replace(MARKERS, unmarked)
    .replace(UNMARKED_REFERENCE, (all, reference) => `&${reference[0] === '#' ? '' : '#'}${reference}`);
  return /&[#\w]/.test(coded) ? decode(coded) : coded;
}

// A paragraph's inline tokens with their texts decoded, and the tokens
// between a bold or italic tag and its end (or the label's end) inside a
// strong or em token, as marked gives `**…**` and `*…*`.
function drawnInline(tokens, decode) {
  const root = { tokens: [] };
  const open = [root];
  for (const token of tokens) {
    const tag = token.type === 'html' ? STYLE_TAG.exec(token.raw.trim()) : null;
    if (tag) {
      const type = /^(b|strong)$/i.test(tag[2]) ? 'strong' : 'em';
      if (!tag[1]) {
        open.push({ type, raw: '', text: '', tokens: [] });
        continue;
      }
      const at = open.findLastIndex((frame) => frame.type === type);
      if (at > 0) while (open.length > at) close(open);
      continue;
    }
    let drawn = token;
    if (token.type === 'text') drawn = { ...token, text: drawnText(token.text, decode) };
    else if (token.type === 'strong' || token.type === 'em') drawn = { ...token, tokens: drawnInline(token.tokens ?? [], decode) };
    else if (token.type !== 'html') {
      // The library draws no other kind and left it out: a link the lexer
      // found in a web address, code, a struck word, an escape stay text
      // as written (an escape as the character it escapes).
      const written = token.type === 'escape' ? token.text : token.raw;
      drawn = { type: 'text', raw: token.raw, text: drawnText(written, decode), escaped: false };
    }
    // Text that goes on is one text: the library draws a space between two.
    const before = open.at(-1).tokens.at(-1);
    if (drawn.type === 'text' && before?.type === 'text') {
      open.at(-1).tokens[open.at(-1).tokens.length - 1] = {
        ...before,
        raw: before.raw + drawn.raw,
        text: before.text + drawn.text,
      };
      continue;
    }
    open.at(-1).tokens.push(drawn);
  }
  while (open.length > 1) close(open);
  return root.tokens;
}

function close(open) {
  const frame = open.pop();
  frame.raw = frame.text = frame.tokens.map((token) => token.raw).join('');
  open.at(-1).tokens.push(frame);
}

// A diagram's title as the library draws it, as text: with its references
// and the library's markers as characters (it kept "&lt;b&gt;" as written).
export function drawnTitle(text) {
  return typeof text === 'string' ? drawnText(text, decodeCharacters) : text;
}

// `decode`: character references to characters (the page's HTML parser).
export function drawnTokens(tokens, decode = decodeCharacters) {
  const drawn = tokens.map((token) =>
    token.type === 'paragraph' && token.tokens ? { ...token, tokens: drawnInline(token.tokens, decode) } : token
  );
  drawn.links = tokens.links;
  return drawn;
}

export const marked = {
  lexer(text, options) {
    const tokens = options === undefined ? plainTokens(text) : null;
    if (tokens) return tokens;
    // Evaluated here, not when the library loads (the bundler makes this
    // a lazy start of the module).
    // eslint-disable-next-line no-undef
    lexer ??= require('marked').marked;
    return options === undefined ? drawnTokens(lexer.lexer(text)) : lexer.lexer(text, options);
  },
};
