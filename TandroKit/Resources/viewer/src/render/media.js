// SVG files and images. An SVG is always shown as an image, so nothing in it
// can run or load; an image arrives as a data: URL.
import { text } from '../state.js';

let objectUrls = [];

export function releaseObjectUrls() {
  for (const url of objectUrls) URL.revokeObjectURL(url);
  objectUrls = [];
}

export function svgObjectUrl(svg) {
  const url = URL.createObjectURL(new Blob([svg], { type: 'image/svg+xml' }));
  objectUrls.push(url);
  return url;
}

function frame(container, kind) {
  const box = document.createElement('div');
  box.className = `tandro-media tandro-${kind}`;
  box.setAttribute('data-tandro-view', kind);
  container.appendChild(box);
  return box;
}

function showFailure(box, message) {
  const note = document.createElement('p');
  note.className = 'tandro-media-failure';
  note.textContent = message;
  box.replaceChildren(note);
}

function showImage(box, src, failureMessage) {
  return new Promise((resolve) => {
    const img = document.createElement('img');
    img.alt = '';
    img.decoding = 'async';
    img.addEventListener('load', () => resolve(), { once: true });
    img.addEventListener(
      'error',
      () => {
        showFailure(box, failureMessage);
        resolve();
      },
      { once: true }
    );
    img.src = src;
    box.appendChild(img);
  });
}

// The root element's start tag, after the prolog (declaration, comments,
// doctype); read from the start only, so a large drawing costs nothing more.
const SVG_ROOT = /^(?:\s+|<\?[\s\S]*?\?>|<!--[\s\S]*?-->|<!DOCTYPE[^[>]*(?:\[[\s\S]*?\])?\s*>)*<svg\b([^>]*)>/i;

function hasLength(attributes, name) {
  const match = new RegExp(`(?:^|\\s)${name}\\s*=\\s*(["'])([^"']*)\\1`).exec(attributes);
  return !!match && match[2].trim() !== '' && !match[2].trim().endsWith('%');
}

// A drawing that gives neither its width nor its height has no size as an
// image, and the engine would stretch it to the view's width (an icon on a
// 24-unit grid runs far off the bottom). Opened on its own it fills its
// window, so it fills the view here: whole, in its viewBox's proportions
// (the answer's `ratio`, width over height, when it has one).
function svgFillingTheView(svg) {
  const root = SVG_ROOT.exec(String(svg));
  if (!root || hasLength(root[1], 'width') || hasLength(root[1], 'height')) return null;
  const viewBox = /(?:^|\s)viewBox\s*=\s*(["'])([^"']*)\1/.exec(root[1]);
  const [, , width, height] = viewBox ? viewBox[2].trim().split(/[\s,]+/).map(Number) : [];
  return { ratio: width > 0 && height > 0 ? width / height : null };
}

export function renderSvg(container, svg) {
  const box = frame(container, 'svg');
  const filling = svgFillingTheView(svg);
  if (filling) {
    box.classList.add('tandro-fill-view');
    if (filling.ratio) box.style.setProperty('--tandro-ratio', String(filling.ratio));
  }
  return showImage(box, svgObjectUrl(svg), text('image', 'svgFailed'));
}

export function renderImage(container, content) {
  const box = frame(container, 'image');
  const src = String(content).trim();
  if (!/^data:image\/[a-z0-9.+-]+[;,]/i.test(src)) {
    showFailure(box, text('image', 'failed'));
    return Promise.resolve();
  }
  return showImage(box, src, text('image', 'failed'));
}
