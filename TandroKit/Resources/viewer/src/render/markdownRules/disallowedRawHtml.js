// Core rule tandro_disallowed_raw_html: raw HTML tags whose content the
// browser reads as text up to their end tag (or to the end of everything)
// are shown as text. Mentioned in prose, `<script>` or `<textarea>` would
// otherwise swallow the rest of the document; the sanitizer removes them
// anyway. The tags are those of GitHub-flavoured Markdown's list of
// disallowed raw HTML; their `<` becomes `&lt;`, for start and end tags.
const DISALLOWED = /<(?=\/?(?:title|textarea|style|xmp|iframe|noembed|noframes|script|plaintext)(?:[\s/>]|$))/gi;

export function disallowedRawHtml(md) {
  md.core.ruler.after('inline', 'tandro_disallowed_raw_html', (state) => {
    for (const token of state.tokens) {
      if (token.type === 'html_block') {
        token.content = token.content.replace(DISALLOWED, '&lt;');
      } else if (token.type === 'inline') {
        for (const child of token.children ?? []) {
          if (child.type === 'html_inline') child.content = child.content.replace(DISALLOWED, '&lt;');
        }
      }
    }
  });
}
