// Every HTML fragment that comes out of a document passes through here.
import DOMPurify from 'dompurify';
import { state, text } from './state.js';
import { isInlineImageSource } from './render/plainMarkdown.js';
import { blockedImageReason } from './render/imagePolicy.js';

export { escapeHtml } from './escapeHtml.js';

// Tags that could run, navigate, submit, embed or restyle the host page.
const ALWAYS_FORBIDDEN = [
  'script', 'noscript', 'iframe', 'frame', 'frameset', 'object', 'embed', 'applet', 'meta', 'base',
  'link', 'form', 'button', 'textarea', 'select', 'option', 'portal', 'template', 'dialog',
];
const ALWAYS_FORBIDDEN_ATTRS = ['srcset', 'background', 'ping', 'formaction', 'action', 'target', 'srcdoc', 'autofocus'];

let hooksInstalled = false;
// Set while a whole HTML document is sanitized: such a document is shown
// without reading any file it names, while a Markdown document's readable
// images inside its folder arrive embedded.
let sanitizingDocument = false;

// Why an image source was not kept, as it is: a web address, a file outside
// the document's folder, an in-folder file of an HTML document, or an
// in-folder file that could not be embedded (missing, no image, too large).
export function blockedImageTitle(value) {
  const reason = blockedImageReason(value, state.docPath);
  if (reason) return text('image', reason);
  return sanitizingDocument ? text('image', 'notLoadedInHtml') : text('image', 'notEmbedded');
}

function installHooks() {
  if (hooksInstalled) return;
  hooksInstalled = true;
  DOMPurify.addHook('uponSanitizeElement', (node, data) => {
    // Task-list check boxes are the only form control a document keeps.
    if (data.tagName === 'input') {
      if ((node.getAttribute('type') || '').toLowerCase() !== 'checkbox') node.remove();
    }
  });
  DOMPurify.addHook('afterSanitizeAttributes', (node) => {
    const name = node.nodeName.toLowerCase();
    if (name === 'input') {
      node.setAttribute('disabled', '');
    }
    if (name === 'img' || name === 'image' || name === 'source' || name === 'video' || name === 'audio' || name === 'track') {
      for (const attr of ['src', 'href', 'xlink:href', 'poster']) {
        const value = node.getAttribute(attr);
        if (value !== null && !isInlineImageSource(value.trim())) {
          node.removeAttribute(attr);
          node.setAttribute('data-tandro-blocked-src', value);
          node.classList.add('tandro-blocked-image');
          const title = blockedImageTitle(value);
          if (title) node.setAttribute('title', title);
        }
      }
    }
    if (name === 'a' && node.hasAttribute('href')) {
      node.setAttribute('rel', 'noreferrer noopener');
    }
    // SVG <use>, <image>, <feImage> and friends must not reach out either.
    if (node.namespaceURI === 'http://www.w3.org/2000/svg' && name !== 'a') {
      for (const attr of ['href', 'xlink:href']) {
        const value = node.getAttribute(attr);
        if (value !== null && !value.trim().startsWith('#') && !isInlineImageSource(value.trim())) node.removeAttribute(attr);
      }
    }
  });
}

// A fragment of a Markdown document: no style attributes or elements either,
// so a document cannot lay itself over the page's own controls. As nodes
// (`asNodes`) it skips serializing and parsing the text once more.
export function sanitizeFragment(html, asNodes = false) {
  installHooks();
  return DOMPurify.sanitize(html, {
    RETURN_DOM_FRAGMENT: asNodes,
    FORBID_TAGS: [...ALWAYS_FORBIDDEN, 'style'],
    FORBID_ATTR: [...ALWAYS_FORBIDDEN_ATTRS, 'style'],
    ADD_ATTR: ['data-source-line'],
    ALLOW_UNKNOWN_PROTOCOLS: false,
  });
}

// A whole HTML document for the sandboxed frame: its own styles stay.
export function sanitizeDocument(html) {
  installHooks();
  sanitizingDocument = true;
  try {
    return DOMPurify.sanitize(html, {
      WHOLE_DOCUMENT: true,
      FORBID_TAGS: ALWAYS_FORBIDDEN,
      FORBID_ATTR: ALWAYS_FORBIDDEN_ATTRS,
      ADD_TAGS: ['style'],
      ALLOW_UNKNOWN_PROTOCOLS: false,
    });
  } finally {
    sanitizingDocument = false;
  }
}

// An SVG drawing (a Mermaid diagram) before it becomes an image: its
// sanitized <svg> element, or null. Parsed into a template, whose content
// neither runs nor loads anything, and sanitized there in place: no document
// of its own to build, and no text to parse once more.
export function sanitizeSvg(svg) {
  installHooks();
  const holder = document.createElement('template');
  holder.innerHTML = svg;
  const root = [...holder.content.children].find(
    (node) => node.namespaceURI === 'http://www.w3.org/2000/svg' && node.localName === 'svg'
  );
  if (!root) return null;
  DOMPurify.sanitize(root, {
    IN_PLACE: true,
    USE_PROFILES: { svg: true, svgFilters: true, html: true },
    ADD_TAGS: ['foreignObject', 'style'],
    // Where text hangs from or centres on its position: axis and point
    // labels are placed by it.
    ADD_ATTR: ['dominant-baseline'],
    FORBID_TAGS: ALWAYS_FORBIDDEN,
    FORBID_ATTR: ALWAYS_FORBIDDEN_ATTRS,
  });
  // A drawing the sanitizer took out as a whole is no drawing.
  return root.parentNode === holder.content ? root : null;
}
