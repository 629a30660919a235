// Raw HTML elements a Markdown text leaves open. The browser nests whatever
// follows an open <details>, <div> or <table> inside it, up to its end tag,
// over any number of Markdown blocks; a piece cut before that end tag would
// close the element at the piece's end and show the rest outside it. The
// piece cutter (markdownHtml.js) reads each line through this and cuts only
// where nothing is open.
//
// The lines are read as text, not parsed: tags in code spans, escaped or in
// comments are passed by; a tag is what the parser takes for one when it
// ends on its line. Where this errs it counts an element open that is not,
// which only keeps a longer text in one piece.

// Elements without content.
const VOID = new Set(
  'area base basefont bgsound br col embed frame hr image img input keygen link meta param source track wbr'.split(' ')
);

// Elements the browser closes by what follows them (the next paragraph, row
// or item, or the end of their list or table): never open across blocks.
const CLOSED_BY_WHAT_FOLLOWS = new Set('p li dt dd tr td th thead tbody tfoot option optgroup rb rt rtc rp colgroup caption'.split(' '));

// Opened inside a paragraph, heading or item, these outlive it: formatting
// elements are opened again in every block after it, the others close the
// paragraph or keep its end from closing them. Other elements opened there
// (span, kbd, unknown names) end with their block.
const OUTLIVE_THEIR_BLOCK = new Set(
  [
    'a b big code em font i nobr s small strike strong tt u',
    'address article aside blockquote center details dialog dir div dl fieldset figcaption figure footer form',
    'h1 h2 h3 h4 h5 h6 header hgroup listing main menu nav ol pre search section summary table ul',
    'applet button marquee object select template',
  ]
    .join(' ')
    .split(' ')
);

// Tags that start an HTML block even inside a paragraph (CommonMark's sixth kind).
const BLOCK_TAGS = new Set(
  [
    'address article aside base basefont blockquote body caption center col colgroup dd details dialog dir div dl dt',
    'fieldset figcaption figure footer form frame frameset h1 h2 h3 h4 h5 h6 head header hr html iframe legend li',
    'link main menu menuitem nav noframes ol optgroup option p param search section summary table tbody td tfoot th',
    'thead title tr track ul',
  ]
    .join(' ')
    .split(' ')
);

const BLOCK_START = /^ {0,3}<\/?([A-Za-z][A-Za-z0-9-]*)(?=[ \t>]|\/>|$)/;
// A line holding one whole tag alone starts an HTML block where a
// paragraph does not go on (CommonMark's seventh kind).
const LONE_TAG = /^ {0,3}<\/?[A-Za-z][A-Za-z0-9-]*(?:\s[^<>]*)?\/?>[ \t]*$/;
const CODE_SPAN = /(?<!`)(`+)(?!`)[^]*?(?<!`)\1(?!`)/g;
const COMMENT = /<!--[^]*?-->/g;
// Group 1: "/" of an end tag; 2: the name; 3: "/" of a self-closing tag;
// 4: ">" where the tag ends on the line.
const TAG = /<(\/?)([A-Za-z][A-Za-z0-9-]*)(?=[\s/>]|$)(?:[^<>]*?(\/)?(>)|[^<>]*$)/g;

export class OpenElements {
  constructor() {
    this.counts = new Map();
    this.open = 0;
    this.inBlock = false;
  }

  // Reads one line of Markdown text that lies outside fenced code, indented
  // code and the HTML blocks that run over blank lines. `previousBlank`: the
  // line before it was blank (or there was none).
  readLine(content, previousBlank) {
    if (content.trim() === '') {
      // An HTML block of the sixth or seventh kind ends at a blank line.
      this.inBlock = false;
      return;
    }
    if (content.indexOf('<') < 0) return;
    if (!this.inBlock) {
      const start = BLOCK_START.exec(content);
      this.inBlock = !!start && (BLOCK_TAGS.has(start[1].toLowerCase()) || (previousBlank && LONE_TAG.test(content)));
    }
    const text = content.replace(CODE_SPAN, '').replace(COMMENT, '');
    for (const match of text.matchAll(TAG)) {
      if (match.index > 0 && text[match.index - 1] === '\\') continue;
      // Inside a paragraph a tag counts only where it ends on its line.
      if (!this.inBlock && match[4] === undefined) continue;
      const name = match[2].toLowerCase();
      if (VOID.has(name) || CLOSED_BY_WHAT_FOLLOWS.has(name)) continue;
      if (!this.inBlock && !OUTLIVE_THEIR_BLOCK.has(name)) continue;
      const count = this.counts.get(name) ?? 0;
      if (match[1]) {
        // An end tag with nothing of its name open is dropped.
        if (count > 0) {
          this.counts.set(name, count - 1);
          this.open--;
        }
      } else if (!match[3]) {
        this.counts.set(name, count + 1);
        this.open++;
      }
    }
  }
}
