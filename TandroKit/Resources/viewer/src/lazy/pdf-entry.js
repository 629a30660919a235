// pdf.js for the page, as the global tandroPdf. The worker is the page's own
// classic script; when no worker can start, the same script loaded into the
// page serves pdf.js's in-page fallback.
import * as pdfjsLib from 'pdfjs-dist/legacy/build/pdf.mjs';

let workerReady = null;

function startWorker() {
  if (!workerReady) {
    workerReady = (async () => {
      try {
        pdfjsLib.GlobalWorkerOptions.workerPort = new Worker('pdf.worker.js');
      } catch (error) {
        await new Promise((resolve, reject) => {
          const script = document.createElement('script');
          script.src = 'pdf.worker.js';
          script.onload = resolve;
          script.onerror = reject;
          document.head.appendChild(script);
        });
      }
    })();
  }
  return workerReady;
}

window.tandroPdf = {
  async open(data) {
    await startWorker();
    return pdfjsLib.getDocument({
      data,
      isEvalSupported: false,
      useSystemFonts: true,
      disableFontFace: false,
      enableXfa: false,
      stopAtErrors: false,
    }).promise;
  },
};
