// Renderer rules table_open and table_close: a table scrolls sideways in a
// box of its own, written with the table so a long document is not searched
// for its tables afterwards.
export function tableScroll(md) {
  md.renderer.rules.table_open = (tokens, idx, options, env, self) =>
    `<div class="tandro-table-scroll">${self.renderToken(tokens, idx, options)}`;
  md.renderer.rules.table_close = () => '</table></div>';
}
