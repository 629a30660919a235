// Renders the later pieces of a long Markdown document to HTML away from the
// page's thread, one piece per task, so the page builds one piece's nodes
// while this parses the next. The page sanitizes and shows each piece as it
// would one it rendered itself (render/markdown.js).
import { escapeHtml } from '../escapeHtml.js';
import { blockedImageReason } from '../render/imagePolicy.js';
import { countLines, knowsLanguageOf, markdownPieces, markdownRenderer } from '../render/markdownHtml.js';

// Names of the languages the page colours, sent once by the page.
let knows = knowsLanguageOf([]);
const markdown = markdownRenderer({
  knows: (lang) => knows(lang),
  // Code is only written out here when no language colours it: as text.
  toHtml: (code) => escapeHtml(code),
});

// A newer document's job ends the one running.
let current = 0;
// The pieces of the current job the page wrote itself.
let written = 0;

const channel = new MessageChannel();
const waiting = [];
channel.port1.onmessage = () => waiting.shift()?.();
function nextTask() {
  return new Promise((resolve) => {
    waiting.push(resolve);
    channel.port2.postMessage(0);
  });
}

async function render({ job, text, docPath, imageStrings }) {
  current = job;
  written = 0;
  const titleFor = (src) => {
    const value = imageStrings?.[blockedImageReason(src, docPath) ?? 'notEmbedded'];
    return typeof value === 'string' ? value : '';
  };
  const env = markdown.sharedEnv(text);
  const pieces = markdownPieces(text);
  // Pieces the page writes itself are parsed here too, for what each leaves
  // in `env` for the pieces after it (passOver).
  const first = pieces.next();
  if (!first.done) markdown.passOver(first.value.text, first.value.lineOffset, env);
  env.tandroLazyHighlight = true;
  let index = 0;
  for (const piece of pieces) {
    await nextTask();
    if (current !== job) return;
    if (++index <= written) {
      markdown.passOver(piece.text, piece.lineOffset, env);
      continue;
    }
    const result = markdown.render(piece.text, piece.lineOffset, env, titleFor);
    result.index = index;
    if (result.tooDeep) result.text = piece.text;
    result.lines = countLines(piece.text);
    result.job = job;
    self.postMessage(result);
  }
  // The footnote list follows the last piece. The page writes its own when
  // it wrote the last piece itself.
  const notes = markdown.footnotes(env, titleFor);
  if (notes) self.postMessage({ ...notes, notes: true, index: index + 1, text: '', job });
  self.postMessage({ job, done: true });
}

self.onmessage = (event) => {
  const data = event.data;
  if (Array.isArray(data.languages)) knows = knowsLanguageOf(data.languages);
  if (data.stop) current = 0;
  if (typeof data.prepare === 'string') {
    // The page reads the same runs before its first piece: it takes them from here.
    self.postMessage({ readAhead: markdown.prepareDefinitions(data.prepare), generation: data.generation });
  }
  if (typeof data.written === 'number' && data.job === current) written = Math.max(written, data.written);
  if (typeof data.job === 'number' && typeof data.text === 'string') render(data);
};
