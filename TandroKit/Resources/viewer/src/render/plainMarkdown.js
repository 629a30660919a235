// Markdown without raw HTML becomes only the elements markdown-it writes
// itself, its text escaped. Where every attribute is one the sanitizer would
// keep as it stands, that HTML is what the sanitizer would hand back, and
// parsing it once is several times cheaper than a sanitizer pass over every
// node. Anything else (raw HTML, footnotes, an address or title the sanitizer
// would change) still goes through the sanitizer.

// The sanitizer's own rules for addresses and attribute values.
const ALLOWED_URI = /^(?:(?:(?:f|ht)tps?|mailto|tel|callto|sms|cid|xmpp|matrix):|[^a-z]|[a-z+.\-]+(?:[^a-z+.\-:]|$))/i;
const ATTR_WHITESPACE = /[\u0000-\u0020\u00A0\u1680\u180E\u2000-\u2029\u205F\u3000]/g; // eslint-disable-line no-control-regex
// Values the sanitizer drops or rewrites (markup in an attribute, padding).
const UNPLAIN_VALUE = /[<>]|^\s|\s$/;

// The task-list plugin's check boxes: the only markup a token may carry.
const TASK_CHECKBOX = /^<input class="task-list-item-checkbox"(?: checked="")? disabled="" type="checkbox">$/;

// Sources a document may show by itself: data URLs of images (local images
// arrive embedded) and nothing that would reach the network or a file.
export function isInlineImageSource(value) {
  return /^data:image\//i.test(value) || /^blob:/i.test(value);
}

function addressKept(value, isImage) {
  return ALLOWED_URI.test(value.replace(ATTR_WHITESPACE, '')) || (isImage && value.startsWith('data:'));
}

function plainToken(token, renderer) {
  if (token.type === 'html_block' || token.type.startsWith('footnote')) return false;
  if (token.type === 'html_inline') return TASK_CHECKBOX.test(token.content);
  if (token.type === 'fence' && UNPLAIN_VALUE.test(token.info.trim().split(/\s+/)[0] || '')) return false;
  for (const [name, value] of token.attrs ?? []) {
    if (name === 'style' || /^on/i.test(name) || UNPLAIN_VALUE.test(value)) return false;
    if ((name === 'href' || name === 'src') && !addressKept(value, token.type === 'image')) return false;
  }
  if (token.type === 'image' && UNPLAIN_VALUE.test(renderer.renderInlineAsText(token.children ?? [], {}, {})))
    return false;
  return true;
}

// True when the parsed tokens render to HTML the sanitizer would keep whole.
export function isPlainMarkdown(tokens, renderer) {
  for (const token of tokens) {
    if (!plainToken(token, renderer)) return false;
    for (const child of token.children ?? []) if (!plainToken(child, renderer)) return false;
  }
  return true;
}

// What the sanitizer's hooks do to links and images, done on the tokens:
// links open apart from the page, and an image from anywhere but the
// document itself is not loaded; its address is kept for the host.
// `titleFor(src)` says why an image was not loaded.
export function applyPagePolicy(tokens, titleFor = () => '') {
  const visit = (token) => {
    if (token.type === 'link_open' && token.attrGet('href') !== null) token.attrSet('rel', 'noreferrer noopener');
    if (token.type === 'image') {
      const src = token.attrGet('src');
      if (src !== null && !isInlineImageSource(src)) {
        token.attrs = token.attrs.filter(([name]) => name !== 'src');
        token.attrSet('data-tandro-blocked-src', src);
        token.attrJoin('class', 'tandro-blocked-image');
        const title = titleFor(src);
        if (title) token.attrSet('title', title);
      }
    }
  };
  for (const token of tokens) {
    visit(token);
    for (const child of token.children ?? []) visit(child);
  }
}
