// Renderer: blocks follow one another without the line feed the renderer
// writes after each (renderToken, and the rule code_block). The page never
// shows white space between blocks, and a long document would hold a text
// node for each (a third of all its nodes).
export function joinedBlocks(md) {
  const renderToken = md.renderer.renderToken.bind(md.renderer);
  md.renderer.renderToken = (tokens, idx, options) => {
    const html = renderToken(tokens, idx, options);
    return tokens[idx].block && html.endsWith('>\n') ? html.slice(0, -1) : html;
  };
  const codeBlock = md.renderer.rules.code_block;
  md.renderer.rules.code_block = (...args) => codeBlock(...args).replace(/\n$/, '');
}
