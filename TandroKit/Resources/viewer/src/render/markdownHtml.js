// Markdown to HTML text, without touching a page: the page and the worker
// that renders a long document's later pieces run this same code.
// CommonMark with tables, task lists, strikethrough, autolinks and
// footnotes; Mermaid fences left as placeholders that the Mermaid module
// draws after the text is shown.
import MarkdownIt from 'markdown-it';
import footnote from 'markdown-it-footnote';
import taskLists from 'markdown-it-task-lists';
import { applyPagePolicy, isPlainMarkdown } from './plainMarkdown.js';
import { OpenElements } from './openElements.js';
import { columnAlign } from './markdownRules/columnAlign.js';
import { disallowedRawHtml } from './markdownRules/disallowedRawHtml.js';
import { fence } from './markdownRules/fence.js';
import { footnoteNumbersKept } from './markdownRules/footnoteNumbersKept.js';
import { footnoteNumbersRestored } from './markdownRules/footnoteNumbersRestored.js';
import { footnotesApart } from './markdownRules/footnotesApart.js';
import { footnotesKept } from './markdownRules/footnotesKept.js';
import { headingIds, headingSlugsFrom } from './markdownRules/headingIds.js';
import { joinedBlocks } from './markdownRules/joinedBlocks.js';
import { lineAttributes } from './markdownRules/lineAttributes.js';
import { nestingLimit } from './markdownRules/nestingLimit.js';
import { missedBefore, referenceMisses } from './markdownRules/referenceMisses.js';
import { selfClosingTags } from './markdownRules/selfClosingTags.js';
import { tableScroll } from './markdownRules/tableScroll.js';

// CommonMark with raw HTML and autolinks; the plugins add the rest.
export const MARKDOWN_OPTIONS = Object.freeze({ html: true, linkify: true, typographer: false });

// Text is linked where it starts with a scheme or "www.", or is an e-mail
// address, as GitHub links it. A bare name is no address: the linker's
// guesses made web links of "CONTRIBUTING.md", "setup.py" or "main.rs", and
// "//host" is none either.
function linkOnlyAddresses(linkify) {
  linkify.set({ fuzzyLink: false, fuzzyEmail: true });
  linkify.add('//', null);
  linkify.add('www.', {
    // What follows "www." is read as the linker reads a host and path it
    // guesses, from the "www." on.
    validate(text, pos, self) {
      const found = self.re.link_no_ip_fuzzy.exec(text.slice(pos - 4));
      return found && found.index === 0 && found[1] === '' ? found[0].length - 4 : 0;
    },
    normalize(match) {
      match.url = `http://${match.url}`;
    },
  });
}

// Core rule `name` does nothing in a pass that parses only the headings'
// inline text (see passOver): the task-list rule reads the parsed text of
// every list item, which that pass leaves unparsed.
function headingsOnlySkips(md, name) {
  const rule = md.core.ruler.__rules__.find((entry) => entry.name === name)?.fn;
  if (!rule) throw new Error(`no core rule ${name}`);
  md.core.ruler.at(name, (state) => {
    if (!state.env.tandroHeadingsOnly) rule(state);
  });
}

// The parser, with its plugins and the page's own rules (one per file in
// markdownRules/). `highlighter`: { knows(lang), toHtml(code, lang) }.
function configuredParser(highlighter) {
  const md = new MarkdownIt(MARKDOWN_OPTIONS);
  linkOnlyAddresses(md.linkify);
  md.use(footnote);
  md.use(taskLists, { enabled: false });
  headingsOnlySkips(md, 'github-task-lists');
  md.use(columnAlign);
  md.use(lineAttributes);
  md.use(fence, highlighter);
  md.use(joinedBlocks);
  md.use(tableScroll);
  md.use(disallowedRawHtml);
  md.use(selfClosingTags);
  md.use(headingIds);
  // The pieces of a long document share one env (`sharedEnv`): footnotes are
  // numbered across the pieces in the order of their first reference, and
  // listed once after the last piece (`footnoteList`), as in the whole text.
  // Definitions are kept in the env until then; a piece only refers.
  md.use(footnoteNumbersKept);
  md.use(footnoteNumbersRestored);
  md.use(footnotesApart);
  md.use(footnotesKept);
  md.use(nestingLimit);
  md.use(referenceMisses);
  return md;
}

// Parsed tokens as HTML: { html, plain } where `plain` says the sanitizer
// would keep it whole (links and images then follow the page's rules
// already; an image's `titleFor(src)` says why it was not loaded).
function tokensHtml(md, tokens, env, titleFor) {
  const plain = isPlainMarkdown(tokens, md.renderer);
  if (plain) applyPagePolicy(tokens, titleFor);
  return { html: md.renderer.render(tokens, md.options, env), plain };
}

// The HTML of `text` whose first line is line `lineOffset` + 1 of the
// document, as tokensHtml() answers, or { tooDeep }. `env` is shared by the
// pieces of one document.
function renderText(md, text, lineOffset, env, titleFor) {
  env.tandroLineOffset = lineOffset;
  env.tandroTooDeep = false;
  const tokens = md.parse(text, env);
  if (env.tandroTooDeep) return { tooDeep: true };
  return tokensHtml(md, tokens, env, titleFor);
}

// Parses `text` only for what it leaves in `env` (link references).
function advance(md, text, lineOffset, env) {
  env.tandroLineOffset = lineOffset;
  env.tandroTooDeep = false;
  md.parse(text, env);
}

// advance() for a renderer that writes only the pieces after `text`: what
// it leaves in `env` for them. Without footnotes that is the ids of its
// headings alone, so of its inline text only theirs is parsed.
function passOver(md, text, lineOffset, env) {
  if (NOTE_SYNTAX.test(text)) return advance(md, text, lineOffset, env);
  env.tandroHeadingsOnly = true;
  try {
    advance(md, text, lineOffset, env);
  } finally {
    env.tandroHeadingsOnly = false;
  }
}

// The footnote list of the pieces rendered (or advanced) with `env`, as
// renderText() answers with the lines it takes, or null when nothing refers
// to a footnote. Written after the last piece.
function footnoteList(md, env, titleFor) {
  const notes = env.tandroNotes;
  if (!notes || !env.footnotes?.list) return null;
  notes.listing = true;
  try {
    return { ...tokensHtml(md, md.parse('', env), env, titleFor), lines: 2 * env.footnotes.list.length };
  } finally {
    notes.listing = false;
  }
}

// Reads what `texts` define into `env` with the parser's block rules alone:
// definitions are all they leave there (no heading is counted, no reference
// looked up). Their line ends are the parser's already.
function define(md, texts, env) {
  for (const text of texts) md.block.parse(text.replace(/\0/g, '\uFFFD'), md, env, []);
}

// The footnote labels and link references that `text` (which starts where a
// block starts) defines and `env` does not know yet: { notes, links }, keyed
// as the parser keys them.
function newLabels(md, text, env) {
  const defined = {};
  define(md, definitionTexts(text), defined);
  return {
    notes: Object.keys(defined.footnotes?.refs ?? {}).filter((key) => env.footnotes?.refs?.[key] === undefined),
    links: Object.keys(defined.references ?? {}).filter((key) => env.references?.[key] === undefined),
  };
}

// Adds to `referred` (a set keyed as newLabels() keys notes) every footnote
// label that `text` may refer to. It may hold more than the parser would
// find (brackets in code), never less.
function collectNoteReferences(text, referred) {
  for (const match of text.matchAll(NOTE_REFERENCE)) referred.add(`:${match[1]}`);
}

// What a renderer remembers of the definitions in the texts it was shown:
// `readAhead`, the link references each run of definitions read ahead
// defines (prepareDefinitions), or null where it leaves more than references
// (a footnote), kept until the next sharedEnv(): a long text drawn whole
// after its chunks came, its runs of definitions a megabyte, reads them
// while the chunks come. `lastRuns`, the runs of the text looked at last,
// found once for both questions asked of a text about to be drawn whole.
function definitionMemory() {
  return { readAhead: new Map(), lastRuns: { text: null, runs: [] } };
}

function runsOf(memory, text) {
  if (memory.lastRuns.text !== text) memory.lastRuns = { text, runs: definitionRuns(text) };
  return memory.lastRuns.runs;
}

function referencesOf(md, text) {
  const alone = {};
  define(md, [text], alone);
  return Object.keys(alone).every((key) => key === 'references') ? (alone.references ?? {}) : null;
}

// Reads ahead what `text`, the start of a text still coming, defines, for
// sharedEnv() of the whole text: the runs of definitions it holds but one it
// ends with, which text still to come may go on with. Answers the runs it
// read now, [run, references] each, for another renderer's readAhead().
function prepareDefinitions(md, memory, text) {
  const runs = definitionTexts(text);
  const last = runs[runs.length - 1];
  if (last !== undefined && text.slice(text.lastIndexOf(last) + last.length).trim() === '') runs.pop();
  const known = new Map();
  const read = [];
  for (const run of runs) {
    if (memory.readAhead.has(run)) {
      known.set(run, memory.readAhead.get(run));
      continue;
    }
    const references = referencesOf(md, run);
    known.set(run, references);
    if (references) read.push([run, references]);
  }
  memory.readAhead = known;
  return read;
}

// Whether `text` holds a run of definitions not read ahead that a reading
// ahead of its first `length` characters reads: one that ends before text
// that goes on after it.
function unreadWithin(memory, text, length) {
  const before = text.slice(0, length);
  return runsOf(memory, text).some(
    ({ start, end }) => end <= length && !memory.readAhead.has(text.slice(start, end)) && before.slice(end).trim() !== ''
  );
}

// As define(), the runs read ahead not read again.
function defineReadAhead(md, memory, texts, env) {
  const known = memory.readAhead;
  memory.readAhead = new Map();
  for (const text of texts) {
    const references = known.get(text);
    if (!references) {
      define(md, [text], env);
      continue;
    }
    // The first definition of a label is the one that counts.
    const into = (env.references ??= {});
    for (const label of Object.keys(references)) if (into[label] === undefined) into[label] = references[label];
  }
}

// An env that knows the link references and footnote labels defined
// anywhere in `text`, for its pieces.
function sharedEnv(md, memory, text) {
  const env = {};
  const runs = runsOf(memory, text);
  memory.lastRuns = { text: null, runs: [] };
  defineReadAhead(
    md,
    memory,
    runs.map(({ start, end }) => text.slice(start, end)),
    env
  );
  // Footnotes are numbered as the pieces refer to them.
  if (env.footnotes) {
    for (const label of Object.keys(env.footnotes.refs ?? {})) env.footnotes.refs[label] = -1;
    env.footnotes.list = undefined;
  }
  env.tandroNotes = { definitions: [], numbers: {}, list: undefined, listing: false };
  return env;
}

// A renderer of Markdown for one page or worker. Fenced code in a language
// `highlighter` knows is coloured now, or marked to be coloured later when
// `env.tandroLazyHighlight` is set. Each call is one of the functions above,
// over this renderer's parser and what it remembers of definitions.
export function markdownRenderer(highlighter) {
  const md = configuredParser(highlighter);
  const memory = definitionMemory();
  return {
    render: (text, lineOffset, env, titleFor) => renderText(md, text, lineOffset, env, titleFor),
    // Forgets what the blocks from source line `line` on left in `env` that
    // drawing them again would count twice (the ids of their headings).
    forgetFrom: (env, line) => headingSlugsFrom(env, line),
    advance: (text, lineOffset, env) => advance(md, text, lineOffset, env),
    passOver: (text, lineOffset, env) => passOver(md, text, lineOffset, env),
    footnotes: (env, titleFor) => footnoteList(md, env, titleFor),
    newLabels: (text, env) => newLabels(md, text, env),
    collectNoteReferences,
    // Whether text rendered with `env` referred to one of the link
    // references `links` (keyed as newLabels() keys them) before source line
    // `line` and found no definition.
    missedBefore,
    prepareDefinitions: (text) => prepareDefinitions(md, memory, text),
    // Takes runs another renderer read ahead (prepareDefinitions) as read here.
    readAhead: (runs) => {
      for (const [run, references] of runs) memory.readAhead.set(run, references);
    },
    unreadWithin: (text, length) => unreadWithin(memory, text, length),
    sharedEnv: (text) => sharedEnv(md, memory, text),
  };
}

// A `knows(lang)` for code that cannot ask the highlighter itself: `names`
// are every name it knows (knownLanguages() in highlight.js).
export function knowsLanguageOf(names) {
  const known = new Set(names);
  return (lang) => known.has(String(lang).toLowerCase());
}

// The first piece fills the first screen of the largest window.
export const FIRST_PIECE = 8 * 1024;
export const PIECE = 8 * 1024;

const ATX_HEADING = /^#{1,6}(?:[ \t]|$)/;
const FENCE_OPEN = /^ {0,3}(`{3,}|~{3,})/;
const FENCE_CLOSE = /^ {0,3}(`{3,}|~{3,})[ \t]*$/;
const LIST_OR_INDENT = /^(?:[ \t]|[-+*](?:[ \t]|$)|\d{1,9}[.)](?:[ \t]|$))/;
const LIST_ITEM = /^ {0,3}(?:[-+*]|\d{1,9}[.)])(?:[ \t]|$)/;
const INDENTED = /^(?: {4}| {0,3}\t)/;
// Raw HTML blocks that run on over blank lines until their end marker.
const HTML_BLOCKS = [
  [/^ {0,3}<(?:script|pre|style|textarea)(?:\s|>|$)/i, /<\/(?:script|pre|style|textarea)>/i],
  [/^ {0,3}<!--/, /-->/],
  [/^ {0,3}<\?/, /\?>/],
  [/^ {0,3}<!\[CDATA\[/, /\]\]>/],
  [/^ {0,3}<![A-Za-z]/, />/],
];
// A line that may define a link reference or a footnote label, in a block
// quote or list item or not (group 1), or one that opens fenced code, in a
// list item or not (groups 2-4), or a raw HTML block that runs on over blank
// lines (group 5). Lines end at line feeds only: a match after another line
// terminator (U+2028, U+2029) is none.
const DEFINITION_OR_BLOCK =
  /^ {0,3}(?:((?:(?:>|(?:[-+*]|\d{1,9}[.)])[ \t])[ \t]*)*)\[[^\]\n]+\]:|(?:([-+*]|\d{1,9}[.)])[ \t]+)?(`{3,}|~{3,})([^\n]*)|(<(?:script|pre|style|textarea|!--|\?|!\[CDATA\[|![A-Za-z])))/gim;
const DEFINITION_LINE = /^ {0,3}(?:(?:>|(?:[-+*]|\d{1,9}[.)])[ \t])[ \t]*)*\[[^\]\n]+\]:/m;
// Lines that end a run of definition lines: they open fenced code or a raw
// HTML block, which the scan steps over whole.
const RUN_STOPS = /^ {0,3}(?:`{3,}(?![^`\n]*`)|~{3,}|<(?:script|pre|style|textarea|!--|\?|!\[CDATA\[|![A-Za-z]))/i;

// Text that may refer to or define a footnote.
export const NOTE_SYNTAX = /\[\^|\^\[/;

// Bounded and without brackets inside, so a run of unclosed brackets costs
// linear time.
const NOTE_REFERENCE = /\[\^([^[\]\s]{1,999})\]/g;
const FENCE_CLOSE_AT = /^ {0,3}(`{3,}|~{3,})[ \t]*(?![^\n])/gm;
// A list item's fence closes at the item's indentation.
const INDENTED_FENCE_CLOSE_AT = /^[ \t]*(`{3,}|~{3,})[ \t]*(?![^\n])/gm;
const HTML_BLOCK_ENDS = HTML_BLOCKS.map(([opening, closing]) => [opening, new RegExp(closing.source, 'gi')]);

function startsLine(text, index) {
  return index === 0 || text.charCodeAt(index - 1) === 10;
}

// The next match of `pattern` (global and multiline) in `text` from `from`
// on that starts a line.
function nextAtLineStart(pattern, text, from) {
  pattern.lastIndex = from;
  let match;
  while ((match = pattern.exec(text)) && !startsLine(text, match.index));
  return match;
}

// Where the text that may define something on the line at `index` starts:
// the last line at or before it that starts a block whatever came before
// (one at the left edge after a blank line), and not before `floor`, where a
// block is known to start. The lines in between (an indented line after a
// blank one may go on with a list item, a lazy line with a paragraph) are
// left to the parser.
function blockStartBefore(text, index, floor) {
  let at = index;
  while (at > floor) {
    const previousEnd = at - 1;
    const previousStart = Math.max(text.lastIndexOf('\n', previousEnd - 1) + 1, floor);
    const atEdge = text[at] !== ' ' && text[at] !== '\t';
    if (atEdge && text.slice(previousStart, previousEnd).trim() === '') return at;
    at = previousStart;
  }
  return floor;
}

// The texts of `text` (which starts where a block starts) that hold every
// line that may define a link reference or a footnote label, each from
// where a block starts up to a blank line. The parser's block rules, reading
// each apart from the rest, find there what they find in the whole text:
// whether a line defines anything depends on what comes before it (a
// definition cannot interrupt a paragraph, but may follow a heading, raw
// HTML or indented code), which is theirs to judge. Fenced code and the raw
// HTML blocks that run on over blank lines are stepped over, as the parser
// reads their lines as they stand. Only the lines that open and close those
// blocks, and those shaped like a definition, are looked at one by one, so
// a long text costs little more than one search.
export function definitionTexts(text) {
  return definitionRuns(text).map(({ start, end }) => text.slice(start, end));
}

// definitionTexts() as where each text starts and ends in `text`.
export function definitionRuns(text) {
  const texts = [];
  // Most documents define nothing: one search says so.
  if (!DEFINITION_LINE.test(text)) return texts;
  const scan = new RegExp(DEFINITION_OR_BLOCK.source, DEFINITION_OR_BLOCK.flags);
  // Where a block is known to start: the text's start, or after fenced code
  // or a raw HTML block.
  let blockFrom = 0;
  // Where the last text found starts and ends.
  let lastStart = 0;
  let lastEnd = 0;
  let match;
  while ((match = nextAtLineStart(scan, text, scan.lastIndex))) {
    const lineEnd = text.indexOf('\n', match.index);
    const next = lineEnd < 0 ? text.length : lineEnd + 1;
    if (match[1] !== undefined) {
      let end = next;
      while (end < text.length) {
        let after = text.indexOf('\n', end);
        if (after < 0) after = text.length;
        const line = text.slice(end, after);
        if (line.trim() === '' || RUN_STOPS.test(line)) break;
        end = after + 1;
      }
      const start = blockStartBefore(text, match.index, Math.max(blockFrom, lastEnd));
      // No block is known to start between the last text and this line:
      // they are read as one.
      if (texts.length && start === lastEnd && lastEnd > blockFrom) texts[texts.length - 1] = { start: lastStart, end };
      else {
        texts.push({ start, end });
        lastStart = start;
      }
      lastEnd = end;
      scan.lastIndex = end;
    } else if (match[3] !== undefined) {
      const fence = match[3];
      // A backtick fence's info string holds no backtick; otherwise it is inline code.
      if (fence[0] === '`' && match[4].includes('`')) {
        scan.lastIndex = next;
        continue;
      }
      const close = match[2] === undefined ? FENCE_CLOSE_AT : INDENTED_FENCE_CLOSE_AT;
      let end = nextAtLineStart(close, text, next);
      while (end && !(end[1][0] === fence[0] && end[1].length >= fence.length)) {
        end = nextAtLineStart(close, text, close.lastIndex);
      }
      const endLine = end ? text.indexOf('\n', end.index) : -1;
      scan.lastIndex = blockFrom = endLine >= 0 ? endLine + 1 : text.length;
    } else {
      const line = text.slice(match.index, next);
      const closing = HTML_BLOCK_ENDS.find(([opening]) => opening.test(line))?.[1];
      if (!closing) {
        scan.lastIndex = next;
        continue;
      }
      closing.lastIndex = match.index + match[5].length;
      const end = closing.exec(text);
      const endLine = end ? text.indexOf('\n', end.index + end[0].length) : -1;
      scan.lastIndex = blockFrom = end && endLine >= 0 ? endLine + 1 : text.length;
    }
  }
  return texts;
}

// The columns a line is indented by (a tab goes on to the next multiple of
// four) and where its text starts.
function indentOf(content) {
  let width = 0;
  let at = 0;
  for (; at < content.length; at++) {
    const c = content[at];
    if (c === ' ') width++;
    else if (c === '\t') width += 4 - (width % 4);
    else break;
  }
  return { width, at };
}

const LIST_MARKER = /^(?:[-+*]|\d{1,9}[.)])(?=[ \t]|$)/;
const FENCE_AT = /^(`{3,}|~{3,})/;
const FENCE_CLOSE_INDENTED = /^[ \t]*(`{3,}|~{3,})[ \t]*$/;

// The fence `content` opens (its text from `at` on), or null: a backtick
// fence's info string holds no backtick, otherwise it is inline code.
function fenceOpenedBy(content, at) {
  const open = FENCE_AT.exec(content.slice(at));
  if (!open || (open[1][0] === '`' && content.slice(at + open[0].length).includes('`'))) return null;
  return open[1];
}

// Where the text of a list item whose marker ends at column `end` of
// `content` (index `at`) starts: after one to four spaces, or one space when
// more follow (the item then starts with indented code) or none.
function itemColumn(content, at, end) {
  const rest = indentOf(content.slice(at));
  if (rest.at === content.length - at || rest.width > 4) return end + 1;
  // Columns after the marker count from where the marker ends.
  let width = 0;
  let column = end;
  for (let i = at; i < at + rest.at; i++) {
    const step = content[i] === '\t' ? 4 - (column % 4) : 1;
    width += step;
    column += step;
  }
  return width > 4 ? end + 1 : end + width;
}

// The places where Markdown may be cut into texts that render on their own
// as they do inside the whole text: before a heading, or after a blank line
// where a new top-level block starts; never inside fenced code or a raw HTML
// block, never between the items of a list, and never while raw HTML leaves
// an element open (the browser would nest what follows inside it).
// `text` starts at such a place. Yields { offset, line } of each after its
// start. `state.opener` is left with the line that opened the fenced code
// the text ends in, if any (fenced code of a list item is no such code), and
// `state.list` with the top-level list read last, if no block start came
// after its first item: its kind (`marker`: the bullet, or an ordered
// list's delimiter after a digit), how many items it has (`items`) and where
// its last item starts ({ offset, line }).
//
// Code in a list item shows its tags as text too: each item's text starts
// at a column of its own (`items`, innermost last), and a line of an item is
// fenced or indented code by its indentation from there.
function* cutPlaces(text, state = {}) {
  let line = 0;
  let pos = 0;
  // The fenced code the line is in: its fence, and the column of the list
  // item it is in (0: none).
  let fence = null;
  let fenceColumn = 0;
  let htmlEnd = null;
  let previousBlank = true;
  let inList = false;
  const items = [];
  let indentedCode = false;
  const elements = new OpenElements();
  state.opener = null;
  state.list = null;
  while (pos < text.length) {
    let end = text.indexOf('\n', pos);
    if (end < 0) end = text.length;
    const content = text.slice(pos, end);
    const blank = content.trim() === '';
    let read = true;
    if (fence) {
      const { width } = indentOf(content);
      // A list item's code ends with the item, at a line indented less.
      if (fenceColumn > 0 && !blank && width < fenceColumn) fence = null;
      else {
        read = false;
        const close = fenceColumn > 0 ? (width - fenceColumn < 4 ? FENCE_CLOSE_INDENTED.exec(content) : null) : FENCE_CLOSE.exec(content);
        if (close && close[1][0] === fence[0] && close[1].length >= fence.length) {
          fence = null;
          state.opener = null;
        }
      }
    }
    if (!read) {
      // in fenced code
    } else if (htmlEnd) {
      if (htmlEnd.test(content)) htmlEnd = null;
    } else {
      const blockStart = ATX_HEADING.test(content) || (previousBlank && !blank && !LIST_OR_INDENT.test(content));
      if (blockStart) {
        if (pos > 0 && elements.open === 0) yield { offset: pos, line };
        inList = false;
        items.length = 0;
        state.list = null;
      }
      if (LIST_ITEM.test(content)) inList = true;
      let code = null; // { fence, column } or 'indented'
      let inItem = false;
      if (inList && !blank) {
        const { width, at } = indentOf(content);
        // After a blank line a line goes on with the items it is indented into.
        if (previousBlank) while (items.length && items[items.length - 1] > width) items.pop();
        const column = items.length ? items[items.length - 1] : 0;
        const marker = LIST_MARKER.exec(content.slice(at));
        if (marker && width < column + 4) {
          while (items.length && items[items.length - 1] > width) items.pop();
          if (!items.length) {
            const kind = /\d/.test(marker[0]) ? `1${marker[0].slice(-1)}` : marker[0];
            if (state.list?.marker !== kind) state.list = { marker: kind, items: 0 };
            state.list.items++;
            state.list.last = { offset: pos, line };
          }
          const markerEnd = width + marker[0].length;
          const start = itemColumn(content, at + marker[0].length, markerEnd);
          items.push(start);
          inItem = true;
          const opened = fenceOpenedBy(content, at + marker[0].length + indentOf(content.slice(at + marker[0].length)).at);
          if (opened) code = { fence: opened, column: start };
        } else if (width >= column && items.length) {
          inItem = true;
          if (width - column < 4) {
            const opened = fenceOpenedBy(content, at);
            if (opened) code = { fence: opened, column };
          } else if (previousBlank || indentedCode) code = 'indented';
        }
      }
      // Code indented by four columns after a blank line (not in a list
      // item: its own columns tell) shows its tags as text.
      indentedCode = code === 'indented' || (!inItem && !blank && INDENTED.test(content) && !inList && (previousBlank || indentedCode));
      const open = inItem ? null : FENCE_OPEN.exec(content);
      if (code && code !== 'indented') {
        fence = code.fence;
        fenceColumn = code.column;
      } else if (open && !(open[1][0] === '`' && content.slice(open[0].length).includes('`'))) {
        // A backtick fence's info string holds no backtick; otherwise it is inline code.
        fence = open[1];
        fenceColumn = 0;
        state.opener = content;
      } else if (!indentedCode) {
        let runsOn = false;
        for (const [opening, closing] of HTML_BLOCKS) {
          if (opening.test(content)) {
            if (!closing.test(content)) htmlEnd = closing;
            runsOn = true;
            break;
          }
        }
        if (!runsOn) elements.readLine(content, previousBlank);
      }
    }
    previousBlank = blank;
    pos = end + 1;
    line++;
  }
}

// Cuts Markdown into pieces of about `size` at the places cutPlaces() finds.
// Yields { text, lineOffset }.
export function* markdownPieces(text, firstSize = FIRST_PIECE, size = PIECE) {
  let start = 0;
  let startLine = 0;
  let target = firstSize;
  for (const cut of cutPlaces(text)) {
    if (cut.offset - start < target) continue;
    yield { text: text.slice(start, cut.offset), lineOffset: startLine };
    start = cut.offset;
    startLine = cut.line;
    target = size;
  }
  if (start < text.length) yield { text: text.slice(start), lineOffset: startLine };
}

// Where the blocks of `text` (which starts where a block starts) may be cut
// around `joint`, an offset in it: whether at the joint itself (`atJoint`),
// the last place at or before it (`before`) and the last of all (`last`),
// each { offset, line }, the start of the text where there is none.
export function blockStartsAround(text, joint) {
  const start = { offset: 0, line: 0 };
  let before = start;
  let last = start;
  let atJoint = false;
  for (const cut of cutPlaces(text)) {
    if (cut.offset <= joint) before = cut;
    if (cut.offset === joint) atJoint = true;
    last = cut;
  }
  return { atJoint, before, last };
}

// The line that opened the fenced code `text` ends in (text starts where a
// block starts), or null where it ends outside fenced code.
export function openFenceAtEnd(text) {
  const state = {};
  for (const cut of cutPlaces(text, state)) void cut;
  return state.opener;
}

// The top-level list `text` (which starts where a block starts) ends in, as
// cutPlaces() leaves it in `state.list`, or null.
export function listAtEnd(text) {
  const state = {};
  for (const cut of cutPlaces(text, state)) void cut;
  return state.list;
}

const TABLE_DELIMITER = /^ {0,3}\|?[ \t]*:?-+:?[ \t]*(?:\|[ \t]*:?-+:?[ \t]*)*\|?[ \t]*$/;

// The header and delimiter lines of the first table in the first lines of
// `text`, as one text ending in a line feed, or null.
export function tableHeadOf(text) {
  const lines = text.split('\n', 64);
  for (let i = 1; i < lines.length; i++) {
    if (TABLE_DELIMITER.test(lines[i]) && lines[i].includes('-') && lines[i - 1].includes('|')) {
      return `${lines[i - 1]}\n${lines[i]}\n`;
    }
  }
  return null;
}

// Markdown's line ends as the parser reads them: a carriage return alone or
// before a line feed ends a line too. The page cuts and counts the lines of
// Markdown at line feeds, so it hands the parser its text with these.
// `afterCarriageReturn`: the text follows one (a streamed chunk may start
// inside a CR LF), so a line feed it starts with ends no line of its own.
export function withLineFeeds(text, afterCarriageReturn = false) {
  const rest = afterCarriageReturn && text.startsWith('\n') ? text.slice(1) : text;
  return rest.includes('\r') ? rest.replace(/\r\n?/g, '\n') : rest;
}

export function countLines(text) {
  let count = 1;
  for (let i = text.indexOf('\n'); i >= 0 && i < text.length - 1; i = text.indexOf('\n', i + 1)) count++;
  return count;
}
