// PDF (file previews): pages drawn by pdf.js, which the page loads on first use.
import { loadScript } from '../loader.js';
import { state, text } from '../state.js';

function decode(content) {
  const base64 = String(content).replace(/^data:application\/pdf;base64,/i, '').replace(/\s+/g, '');
  const binary = atob(base64);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

export async function renderPdf(container, content, generation) {
  const box = document.createElement('div');
  box.className = 'tandro-pdf';
  box.setAttribute('data-tandro-view', 'pdf');
  container.appendChild(box);
  const fail = (error) => {
    const note = document.createElement('p');
    note.className = 'tandro-media-failure';
    // A locked PDF is not a broken one: say which it is.
    note.textContent = error?.name === 'PasswordException' ? text('image', 'pdfLocked') : text('image', 'pdfFailed');
    box.replaceChildren(note);
  };
  let data;
  try {
    data = decode(content);
  } catch (error) {
    fail();
    return;
  }
  try {
    const pdfjs = await loadScript('pdf.js', 'tandroPdf');
    if (generation !== state.renderGeneration) return;
    const pdf = await pdfjs.open(data);
    for (let number = 1; number <= pdf.numPages; number++) {
      if (generation !== state.renderGeneration) return;
      const page = await pdf.getPage(number);
      const width = Math.max(box.clientWidth - 32, 200);
      const unscaled = page.getViewport({ scale: 1 });
      const scale = width / unscaled.width;
      const ratio = window.devicePixelRatio || 1;
      const viewport = page.getViewport({ scale: scale * ratio });
      const canvas = document.createElement('canvas');
      canvas.className = 'tandro-pdf-page';
      canvas.width = Math.floor(viewport.width);
      canvas.height = Math.floor(viewport.height);
      canvas.style.width = `${Math.floor(viewport.width / ratio)}px`;
      canvas.style.height = `${Math.floor(viewport.height / ratio)}px`;
      canvas.setAttribute('data-page', String(number));
      box.appendChild(canvas);
      await page.render({ canvasContext: canvas.getContext('2d'), viewport }).promise;
    }
  } catch (error) {
    if (error?.name !== 'PasswordException') console.error('tandro: PDF failed', error);
    fail(error);
  }
}
