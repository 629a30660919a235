// Core rule tandro_column_align: a table column's alignment becomes an
// `align` attribute of its cells, because documents keep no style
// attributes.
export function columnAlign(md) {
  md.core.ruler.push('tandro_column_align', (state) => {
    for (const token of state.tokens) {
      if (token.type !== 'th_open' && token.type !== 'td_open') continue;
      const style = token.attrGet('style');
      if (!style) continue;
      const align = /text-align:\s*(left|right|center)/.exec(style);
      token.attrs = token.attrs.filter(([name]) => name !== 'style');
      if (align) token.attrSet('align', align[1]);
    }
  });
}
