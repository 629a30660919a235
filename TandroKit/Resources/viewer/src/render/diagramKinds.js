// Which parts of the diagram library a document's diagrams draw with, from
// their first words, so the page can fetch them while the library loads.
// Touches no page.

// The library's on-demand modules each diagram type draws with: the type's
// own code, its grammar and its layout. Types not listed load when drawn.
const modulesByKeyword = [
  [/^(?:graph|flowchart)$/, ['flowDiagram', 'dagre']],
  [/^sequenceDiagram$/, ['sequenceDiagram']],
  [/^classDiagram(?:-v2)?$/, ['classDiagram', 'classDiagram-v2', 'dagre']],
  [/^stateDiagram(?:-v2)?$/, ['stateDiagram-v2', 'dagre']],
  [/^erDiagram$/, ['erDiagram', 'dagre']],
  [/^gantt$/, ['ganttDiagram']],
  [/^pie$/, ['pieDiagram', 'parser-pie']],
  [/^gitGraph$/, ['gitGraphDiagram', 'parser-gitGraph']],
  [/^mindmap$/, ['mindmap-definition', 'cose-bilkent']],
];

// A diagram's first word, past front matter, directives and comments.
export function diagramKeyword(source) {
  const body = source.replace(/^\s*---[ \t]*\n[\s\S]*?\n---[ \t]*(?:\n|$)/, '');
  const match = /^(?:[ \t]*(?:%%[^\n]*)?\n)*[ \t]*([A-Za-z][\w-]*)/.exec(body);
  return match ? match[1] : '';
}

const MERMAID_FENCES = /^ {0,3}(?:`{3,}|~{3,})[ \t]*mermaid\b[^\n]*(?:\n|$)/gim;

// The first words of a Markdown document's diagrams (its first hundred);
// empty when it has none.
export function markdownDiagramKeywords(text) {
  const keywords = new Set();
  MERMAID_FENCES.lastIndex = 0;
  for (let i = 0, fence; i < 100 && (fence = MERMAID_FENCES.exec(text)); ++i) {
    const start = fence.index + fence[0].length;
    keywords.add(diagramKeyword(text.slice(start, start + 2000)));
  }
  return keywords;
}

// The part files for those first words, given the build's list of the parts
// each module needs.
export function partsFor(keywords, partKinds) {
  const parts = new Set();
  for (const keyword of keywords) {
    const modules = modulesByKeyword.find(([pattern]) => pattern.test(keyword))?.[1] ?? [];
    for (const module of modules) for (const part of partKinds[module] ?? []) parts.add(part);
  }
  return parts;
}
