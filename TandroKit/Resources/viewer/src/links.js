// Links: the page never navigates. A click hands the link to the host
// ("referenceActivated", Ctrl reported as metaKey), a right click asks for the
// host's menu ("referenceContextMenu"), and local link targets are sent for
// resolution ("resolveReferences"). Only http, https and mailto leave the page
// as addresses; other schemes (javascript:, data:, file: ...) are ignored.
import { defineCommand, on } from './api.js';
import { state } from './state.js';
import { post } from './host.js';
import { documentRoot } from './document.js';
import { HEADING_ID_PREFIX } from './render/markdownRules/headingIds.js';
import { holdAt } from './scrollPlace.js';

const SCHEME = /^([a-z][a-z0-9+.-]*):/i;
const EXTERNAL = ['http', 'https', 'mailto'];

// What a link target is: 'anchor' (same page), 'external', 'local' (a path
// relative to the document or absolute) or null (ignored).
export function classifyHref(href) {
  const value = href.trim();
  if (value === '') return null;
  if (value.startsWith('#')) return 'anchor';
  // Control characters and back-slashes hide schemes from naive checks.
  if (/[\u0000-\u001f\u007f]/.test(value)) return null;
  const scheme = SCHEME.exec(value);
  if (scheme) return EXTERNAL.includes(scheme[1].toLowerCase()) ? 'external' : null;
  if (value.startsWith('//') || value.startsWith('\\')) return null;
  return 'local';
}

function linkOf(event) {
  const target = event.target;
  const element = target && target.nodeType === Node.ELEMENT_NODE ? target : target && target.parentElement;
  return element ? element.closest('a[href]') : null;
}

// A heading's id carries a prefix (render/markdownRules/headingIds.js) that
// links to it leave out, as on GitHub; an id or name written in the
// document's raw HTML is found as written.
// A link from another document names its target the same way.
export function fragmentTarget(doc, fragment) {
  let id = fragment;
  try {
    id = decodeURIComponent(fragment);
  } catch (error) {
    // keep the raw fragment
  }
  return doc.getElementById(HEADING_ID_PREFIX + id) || doc.getElementById(id) || doc.getElementsByName(id)[0] || null;
}

// Kept where it lands while the blocks around it get their real heights.
function scrollToAnchor(doc, fragment) {
  const target = fragmentTarget(doc, fragment);
  if (!target) return;
  target.scrollIntoView({ block: 'start' });
  if (doc === document) holdAt(target, target.getBoundingClientRect().top);
}

function onClick(event, doc) {
  if (!event.isTrusted || event.button !== 0) return;
  const link = linkOf(event);
  if (!link) return;
  event.preventDefault();
  const href = link.getAttribute('href');
  const kind = classifyHref(href);
  if (kind === 'anchor') {
    scrollToAnchor(doc, href.trim().slice(1));
    return;
  }
  if (!kind || !state.hostFeatures.referenceActivation) return;
  post('referenceActivated', { href: href.trim(), metaKey: event.ctrlKey, shiftKey: event.shiftKey });
}

function onContextMenu(event) {
  if (!event.isTrusted) return;
  const link = linkOf(event);
  if (!link) return;
  const href = link.getAttribute('href');
  const kind = classifyHref(href);
  if (kind !== 'external' && kind !== 'local') return;
  if (!state.hostFeatures.referenceActivation) return;
  event.preventDefault();
  post('referenceContextMenu', { href: href.trim() });
}

// Middle clicks would open a new view of the link; the page has none.
function onAuxClick(event) {
  if (linkOf(event)) event.preventDefault();
}

export function watchLinks(doc) {
  doc.addEventListener('click', (event) => onClick(event, doc), true);
  doc.addEventListener('auxclick', onAuxClick, true);
  doc.addEventListener('contextmenu', onContextMenu, true);
  // Submitting anything is never the page's business.
  doc.addEventListener('submit', (event) => event.preventDefault(), true);
}

watchLinks(document);
on('frameLoaded', ({ document: doc }) => {
  watchLinks(doc);
  requestResolution(doc);
});

// Local link targets of a part of the document, once each.
const requested = new Set();

function requestResolution(root) {
  if (!state.hostFeatures.referenceActivation) return;
  const paths = [];
  for (const link of root.querySelectorAll('a[href]')) {
    const href = link.getAttribute('href').trim();
    if (classifyHref(href) !== 'local') continue;
    link.setAttribute('data-tandro-ref', href);
    if (!requested.has(href)) {
      requested.add(href);
      paths.push(href);
    }
  }
  if (paths.length && post('resolveReferences', { paths })) batches.push(paths);
}

// Requests still waiting for their answer, oldest first: the host answers in order.
const batches = [];

on('willRender', () => requested.clear());
on('laidOut', ({ root }) => requestResolution(root));
// Only what a chunk added: earlier text was asked about already.
on('appended', ({ nodes }) => {
  for (const node of nodes ?? []) if (node.nodeType === Node.ELEMENT_NODE) requestResolution(node);
});

function linksIn(doc, href) {
  return Array.from(doc.querySelectorAll('a[data-tandro-ref]')).filter((link) => link.getAttribute('data-tandro-ref') === href);
}

function frameDocuments() {
  return Array.from(documentRoot().querySelectorAll('iframe'))
    .map((frame) => frame.contentDocument)
    .filter(Boolean);
}

// The host's answer: link target -> resolved path. Links it resolved show
// where they lead; links it could not resolve are marked as such.
defineCommand('applyResolvedReferences', (map) => {
  const resolved = map && typeof map === 'object' ? map : {};
  const asked = new Set(batches.shift() || Object.keys(resolved));
  for (const doc of [document, ...frameDocuments()]) {
    for (const link of doc.querySelectorAll('a[data-tandro-ref]')) {
      const href = link.getAttribute('data-tandro-ref');
      if (!asked.has(href)) continue;
      const target = Object.prototype.hasOwnProperty.call(resolved, href) ? resolved[href] : null;
      const found = typeof target === 'string' && target !== '';
      link.classList.toggle('tandro-resolved', found);
      link.classList.toggle('tandro-unresolved', !found);
      if (found) link.setAttribute('title', target);
    }
  }
});

export { linksIn };
