// Restricted HTML (and the result of an XSLT stylesheet): sanitized, then
// shown in a sandboxed frame that runs no script. The frame is same-origin
// only so that the page can size it and take its link clicks; without
// "allow-scripts" nothing inside it runs.
import { sanitizeDocument } from '../sanitize.js';
import { emit } from '../api.js';

function fitHeight(frame) {
  const doc = frame.contentDocument;
  if (!doc || !doc.documentElement) return;
  const height = `${Math.max(doc.documentElement.scrollHeight, 40)}px`;
  if (frame.style.height !== height) frame.style.height = height;
}

// The text reflows when the window's width changes.
window.addEventListener('resize', () => {
  for (const frame of document.querySelectorAll('.tandro-html iframe')) fitHeight(frame);
});

export function renderHtml(container, html) {
  const box = document.createElement('div');
  box.className = 'tandro-html';
  box.setAttribute('data-tandro-view', 'html');
  const frame = document.createElement('iframe');
  frame.setAttribute('sandbox', 'allow-same-origin');
  frame.setAttribute('referrerpolicy', 'no-referrer');
  frame.setAttribute('title', '');
  box.appendChild(frame);
  container.appendChild(box);
  return new Promise((resolve) => {
    frame.addEventListener(
      'load',
      () => {
        fitHeight(frame);
        const doc = frame.contentDocument;
        if (doc) {
          emit('frameLoaded', { frame, document: doc });
          // Images inside load later than the frame.
          doc.addEventListener('load', () => fitHeight(frame), true);
        }
        resolve();
      },
      { once: true }
    );
    frame.srcdoc = sanitizeDocument(html);
  });
}

export function appendHtml(container, chunk) {
  const frame = container.querySelector('[data-tandro-view="html"] iframe');
  const doc = frame && frame.contentDocument;
  if (!doc || !doc.body) return [];
  const holder = doc.createElement('div');
  holder.innerHTML = sanitizeDocument(`<body>${chunk}</body>`).replace(/^[\s\S]*?<body>|<\/body>[\s\S]*$/g, '');
  doc.body.appendChild(holder);
  fitHeight(frame);
  return [];
}
