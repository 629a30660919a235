// Core rule tandro_line_attributes: every top-level block carries the
// document line it starts on as `data-source-line`, so a line can be
// revealed and a diff marked (src/sourceLines.js reads them). A piece of a
// long document starts at line `env.tandroLineOffset` + 1.
export function lineAttributes(md) {
  md.core.ruler.push('tandro_line_attributes', (state) => {
    for (const token of state.tokens) {
      if (token.map && token.nesting >= 0 && token.level === 0) {
        token.attrSet('data-source-line', String(token.map[0] + 1 + (state.env.tandroLineOffset || 0)));
      }
    }
  });
}
