// What the jump bars list: headings of a document (rendered or Markdown
// source) and function definitions of source code, per language.

export const HEADING_LEVELS = [1, 2, 3, 4, 5, 6];

// Heading levels as the host stores them ("h1" ... "h6"); anything else in
// the list is ignored, and an empty or unusable list means every level.
export function parseLevels(values) {
  const levels = new Set();
  for (const value of Array.isArray(values) ? values : []) {
    const m = /^h?([1-6])$/i.exec(String(value).trim());
    if (m) levels.add(Number(m[1]));
  }
  return levels.size ? levels : new Set(HEADING_LEVELS);
}

export function storedLevels(levels) {
  return HEADING_LEVELS.filter((level) => levels.has(level)).map((level) => `h${level}`);
}

// Headings of Markdown source: ATX ("## Title") and setext (underlined)
// headings outside fenced code blocks. Lines are 1-based.
export function markdownHeadings(text) {
  const headings = [];
  const lines = String(text ?? '').split('\n');
  let fence = null;
  let previous = null; // { text, line } of the paragraph line above, for setext
  lines.forEach((raw, i) => {
    const line = raw.replace(/\r$/, '');
    const fenceMatch = /^ {0,3}(`{3,}|~{3,})/.exec(line);
    if (fence) {
      if (fenceMatch && fenceMatch[1][0] === fence[0] && fenceMatch[1].length >= fence.length && !/\S/.test(line.slice(fenceMatch[0].length)))
        fence = null;
      previous = null;
      return;
    }
    if (fenceMatch) {
      fence = fenceMatch[1];
      previous = null;
      return;
    }
    const atx = /^ {0,3}(#{1,6})(?:[ \t]+(.*?))?(?:[ \t]+#+)?[ \t]*$/.exec(line);
    if (atx) {
      headings.push({ level: atx[1].length, text: (atx[2] ?? '').trim(), line: i + 1 });
      previous = null;
      return;
    }
    const setext = /^ {0,3}(=+|-+)[ \t]*$/.exec(line);
    if (setext && previous) {
      headings.push({ level: setext[1][0] === '=' ? 1 : 2, text: previous.text, line: previous.line });
      previous = null;
      return;
    }
    const isParagraphLine = /\S/.test(line) && !/^ {0,3}([-*+]\s|\d+[.)]\s|>|<|\|)/.test(line) && !/^ {4}/.test(line);
    previous = isParagraphLine && !previous ? { text: line.trim(), line: i + 1 } : isParagraphLine ? previous : null;
  });
  return headings;
}

// Headings of HTML source written one per line.
export function htmlHeadings(text) {
  const headings = [];
  String(text ?? '')
    .split('\n')
    .forEach((line, i) => {
      const m = /<h([1-6])\b[^>]*>(.*?)<\/h\1\s*>/i.exec(line);
      if (m) headings.push({ level: Number(m[1]), text: m[2].replace(/<[^>]*>/g, '').trim(), line: i + 1 });
    });
  return headings;
}

// Headings of the rendered document, in order.
export function renderedHeadings(root) {
  return Array.from(root.querySelectorAll('h1, h2, h3, h4, h5, h6')).map((element) => ({
    level: Number(element.tagName[1]),
    text: element.textContent.trim(),
    element,
  }));
}

// Names that look like calls but are statements.
const CONTROL = new Set(['if', 'for', 'while', 'switch', 'catch', 'return', 'else', 'do', 'sizeof', 'throw', 'case', 'elif', 'with', 'await', 'typeof', 'using', 'lock', 'foreach', 'when', 'match', 'until', 'unless', 'defined', 'assert', 'static_assert', 'decltype', 'alignof']);

// A line that starts with one of these is a statement, whatever follows
// ("return make(a," is a call in a return, not a definition of make).
const STATEMENT_STARTS = new Set(['return', 'new', 'delete', 'throw', 'else', 'case', 'goto', 'co_return', 'co_await', 'co_yield', 'await', 'yield', 'echo', 'print', 'puts']);

// A return type and name(args) with no semicolon: a definition, not a call.
// At the start of a line the type may be missing (constructors, K&R style);
// indented (members), it must be there.
const C_LIKE = [
  /^(?:[A-Za-z_][\w:<>,*&\s~\[\]]*?[\s*&>])?([A-Za-z_~][\w]*(?:::[~A-Za-z_][\w]*)*|operator\s*[^\s(]+)\s*\([^;]*$/,
  /^\s+[A-Za-z_][\w:<>,*&\s~\[\]]*?[\s*&>]([A-Za-z_~][\w]*(?:::[~A-Za-z_][\w]*)*|operator\s*[^\s(]+)\s*\([^;]*$/,
];

// Each language: patterns whose first non-empty group is the name; a kind
// label for classes and the like.
const RULES = {
  javascript: [
    [/^\s*(?:export\s+)?(?:default\s+)?(?:async\s+)?function\s*\*?\s*([A-Za-z_$][\w$]*)\s*\(/],
    [/^\s*(?:export\s+)?(?:default\s+)?(?:abstract\s+)?class\s+([A-Za-z_$][\w$]*)/, 'class'],
    [/^\s*(?:export\s+)?(?:const|let|var)\s+([A-Za-z_$][\w$]*)\s*=\s*(?:async\s+)?(?:function\b|(?:\([^)]*\)|[A-Za-z_$][\w$]*)\s*=>)/],
    [/^\s+(?:(?:public|private|protected|static|async|override|readonly|get|set)\s+)*\*?\s*([A-Za-z_$][\w$]*)\s*\([^)]*\)\s*(?::\s*[^={]+)?\s*\{\s*$/],
    [/^\s*(?:export\s+)?interface\s+([A-Za-z_$][\w$]*)/, 'interface'],
  ],
  python: [
    [/^\s*(?:async\s+)?def\s+([A-Za-z_]\w*)\s*\(/],
    [/^\s*class\s+([A-Za-z_]\w*)/, 'class'],
  ],
  c: [[C_LIKE[0]]],
  // (C has no members; indented lines are statements)
  cpp: [
    [/^\s*(?:template\s*<[^>]*>\s*)?(?:class|struct)\s+(?:\w+\s+)?([A-Za-z_]\w*)\s*(?:final\s*)?(?::[^;]*)?\{?\s*$/, 'class'],
    [C_LIKE[0]],
    [C_LIKE[1]],
  ],
  objectivec: [
    [/^\s*[-+]\s*\([^)]*\)\s*([A-Za-z_]\w*(?::)?)/],
    [/^\s*@(?:interface|implementation|protocol)\s+([A-Za-z_]\w*)/, 'class'],
    [C_LIKE[0]],
  ],
  java: [
    [/^\s*(?:(?:public|protected|private|static|final|abstract|sealed|non-sealed)\s+)*(?:class|interface|enum|record)\s+([A-Za-z_]\w*)/, 'class'],
    [/^\s*(?:(?:public|protected|private|static|final|abstract|synchronized|native|default|strictfp)\s+)*(?:<[^>]+>\s+)?[\w<>\[\],.? ]+\s+([A-Za-z_]\w*)\s*\([^;]*$/],
  ],
  csharp: [
    [/^\s*(?:(?:public|protected|private|internal|static|sealed|abstract|partial|readonly)\s+)*(?:class|interface|struct|enum|record)\s+([A-Za-z_]\w*)/, 'class'],
    [/^\s*(?:(?:public|protected|private|internal|static|virtual|override|abstract|async|sealed|extern|unsafe|new)\s+)*[\w<>\[\],.?() ]+\s+([A-Za-z_]\w*)\s*(?:<[^>]*>)?\s*\([^;]*$/],
  ],
  kotlin: [
    [/^\s*(?:(?:public|private|protected|internal|open|override|suspend|inline|operator|infix|tailrec|abstract|external)\s+)*fun\s+(?:<[^>]*>\s*)?(?:[\w.<>]+\.)?([A-Za-z_]\w*)/],
    [/^\s*(?:(?:public|private|protected|internal|open|abstract|sealed|data|enum|inner)\s+)*(?:class|interface|object)\s+([A-Za-z_]\w*)/, 'class'],
  ],
  scala: [
    [/^\s*(?:(?:override|private|protected|final|implicit)\s+)*def\s+([A-Za-z_]\w*)/],
    [/^\s*(?:(?:case|abstract|sealed|final)\s+)*(?:class|object|trait)\s+([A-Za-z_]\w*)/, 'class'],
  ],
  swift: [
    [/^\s*(?:(?:public|private|fileprivate|internal|open|static|class|override|final|mutating|@\w+)\s+)*func\s+([A-Za-z_]\w*|[^\s(]+)/],
    [/^\s*(?:(?:public|private|fileprivate|internal|open|final)\s+)*(?:class|struct|enum|protocol|extension|actor)\s+([A-Za-z_][\w.]*)/, 'class'],
  ],
  go: [
    [/^func\s+(?:\([^)]*\)\s*)?([A-Za-z_]\w*)/],
    [/^type\s+([A-Za-z_]\w*)\s+(?:struct|interface)\b/, 'type'],
  ],
  rust: [
    [/^\s*(?:pub(?:\([^)]*\))?\s+)?(?:const\s+)?(?:async\s+)?(?:unsafe\s+)?(?:extern\s+"[^"]*"\s+)?fn\s+([A-Za-z_]\w*)/],
    [/^\s*(?:pub(?:\([^)]*\))?\s+)?(?:struct|enum|trait|impl(?:<[^>]*>)?)\s+([A-Za-z_][\w<>, ]*?)\s*(?:\{|where|for|$)/, 'type'],
  ],
  ruby: [
    [/^\s*def\s+(?:self\.)?([A-Za-z_]\w*[?!=]?)/],
    [/^\s*(?:class|module)\s+([A-Z][\w:]*)/, 'class'],
  ],
  php: [
    [/^\s*(?:(?:public|private|protected|static|abstract|final)\s+)*function\s+&?\s*([A-Za-z_]\w*)\s*\(/],
    [/^\s*(?:(?:abstract|final)\s+)?(?:class|interface|trait|enum)\s+([A-Za-z_]\w*)/, 'class'],
  ],
  bash: [
    [/^\s*function\s+([A-Za-z_][\w:.-]*)/],
    [/^\s*([A-Za-z_][\w:.-]*)\s*\(\)\s*(?:\{|$)/],
  ],
  lua: [[/^\s*(?:local\s+)?function\s+([A-Za-z_][\w.:]*)\s*\(/], [/^\s*(?:local\s+)?([A-Za-z_][\w.]*)\s*=\s*function\s*\(/]],
  perl: [[/^\s*sub\s+([A-Za-z_]\w*)/]],
  r: [[/^\s*([A-Za-z_.][\w.]*)\s*(?:<-|=)\s*function\s*\(/]],
  groovy: [
    [/^\s*(?:(?:public|protected|private|static|final|abstract)\s+)*(?:class|interface|enum|trait)\s+([A-Za-z_]\w*)/, 'class'],
    [/^\s*(?:(?:public|protected|private|static|final|abstract|synchronized)\s+)*def\s+([A-Za-z_]\w*)\s*\(/],
    [/^\s*(?:(?:public|protected|private|static|final|abstract|synchronized)\s+)*(?:<[^>]+>\s+)?[\w<>\[\],.? ]+\s+([A-Za-z_]\w*)\s*\([^;=]*$/],
  ],
  dart: [
    [/^\s*(?:abstract\s+)?(?:class|mixin|extension|enum)\s+([A-Za-z_]\w*)/, 'class'],
    [/^\s*(?:(?:static|external|factory|Future<[^>]*>|Stream<[^>]*>)\s+)*(?:[\w<>?,.]+\s+)?(?:get\s+|set\s+)?([A-Za-z_]\w*)\s*\([^;]*\)\s*(?:async\*?\s*|sync\*\s*)?(?:\{|=>)/],
  ],
  elixir: [
    [/^\s*defmodule\s+([A-Z][\w.]*)/, 'module'],
    [/^\s*def(?:p|macro|macrop|guard|guardp)?\s+([a-z_]\w*[?!]?)/],
  ],
  julia: [
    [/^\s*(?:mutable\s+)?struct\s+([A-Za-z_]\w*)/, 'type'],
    [/^\s*(?:module|baremodule)\s+([A-Za-z_]\w*)/, 'module'],
    [/^\s*function\s+([A-Za-z_][\w.!]*)/],
    [/^\s*([A-Za-z_][\w.!]*)\([^)]*\)\s*(?:where\b[^=]*)?=(?!=)/],
  ],
};

const ALIASES = {
  js: 'javascript', jsx: 'javascript', mjs: 'javascript', cjs: 'javascript', typescript: 'javascript', ts: 'javascript', tsx: 'javascript',
  py: 'python', python3: 'python',
  h: 'c', 'c++': 'cpp', cc: 'cpp', cxx: 'cpp', hpp: 'cpp', hh: 'cpp',
  objc: 'objectivec', 'objective-c': 'objectivec', mm: 'objectivec',
  cs: 'csharp', 'c#': 'csharp',
  kt: 'kotlin', kts: 'kotlin',
  rs: 'rust', golang: 'go', rb: 'ruby',
  sh: 'bash', shell: 'bash', zsh: 'bash', ksh: 'bash',
  pl: 'perl', ex: 'elixir', exs: 'elixir', jl: 'julia',
};

// The rules for a language, or null where it has none. Of the names the
// host gives source files, those with rules are the core library's
// FunctionJumpLanguages (functionJumpLanguages.test.mjs compares them).
export function functionRulesFor(lang) {
  const key = String(lang ?? '').toLowerCase();
  return RULES[ALIASES[key] ?? key] ?? null;
}

const COMMENT_LINE = /^\s*(?:\/\/|\/\*|\*|#(?!!)|--|;|%)/;

// Function definitions of source text: { name, kind, line } with 1-based
// lines, in order. Comment lines are skipped; control statements that look
// like calls ("if (...)") are not definitions.
export function functionDefinitions(text, lang) {
  const rules = functionRulesFor(lang);
  if (!rules) return [];
  const key = ALIASES[String(lang).toLowerCase()] ?? String(lang).toLowerCase();
  const definitions = [];
  String(text ?? '')
    .split('\n')
    .forEach((raw, i) => {
      const line = raw.replace(/\r$/, '');
      if (!line.trim() || COMMENT_LINE.test(line)) return;
      if (STATEMENT_STARTS.has(/^\s*([A-Za-z_]\w*)/.exec(line)?.[1])) return;
      for (const [pattern, kind] of rules) {
        const m = pattern.exec(line);
        const name = m && m.slice(1).find((group) => group);
        if (!name) continue;
        const bare = name.trim().split(/\s+/).pop();
        if (CONTROL.has(bare)) break;
        definitions.push({ name: name.trim(), kind: kind ?? 'function', line: i + 1 });
        break;
      }
    });
  return definitions;
}
