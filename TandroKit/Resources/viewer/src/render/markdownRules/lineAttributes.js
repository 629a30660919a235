// Core rule tandro_line_attributes: every top-level block carries the
// document line it starts on as `data-source-line`, so a line can be
// revealed and a diff marked (src/sourceLines.js reads them). So do the rows
// of a top-level table: a diff marks the row that changed, not a table that
// only its neighbours' marks could show. A piece of a long document starts
// at line `env.tandroLineOffset` + 1.
export function lineAttributes(md) {
  md.core.ruler.push('tandro_line_attributes', (state) => {
    const offset = state.env.tandroLineOffset || 0;
    let inTopLevelTable = false;
    for (const token of state.tokens) {
      if (token.type === 'table_open') inTopLevelTable = token.level === 0;
      else if (token.type === 'table_close' && token.level === 0) inTopLevelTable = false;
      const isRow = inTopLevelTable && token.type === 'tr_open';
      if (token.map && token.nesting >= 0 && (token.level === 0 || isRow)) {
        token.attrSet('data-source-line', String(token.map[0] + 1 + offset));
      }
    }
  });
}
