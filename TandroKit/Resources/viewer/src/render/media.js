// SVG files and images. An SVG is always shown as an image, so nothing in it
// can run or load; an image arrives as a data: URL.
import { text } from '../state.js';
import { svgFillingTheView, svgForTheEngine } from './svgSize.js';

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

export function renderSvg(container, svg) {
  const box = frame(container, 'svg');
  const drawn = svgForTheEngine(String(svg));
  if (drawn === null) {
    showFailure(box, text('image', 'svgFailed'));
    return Promise.resolve();
  }
  const filling = svgFillingTheView(drawn);
  if (filling) {
    box.classList.add('tandro-fill-view');
    if (filling.ratio) box.style.setProperty('--tandro-ratio', String(filling.ratio));
  }
  return showImage(box, svgObjectUrl(drawn), text('image', 'svgFailed'));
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
