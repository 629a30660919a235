// Loads one of the page's own scripts once, on first use, and answers the
// global it defines. Only files beside the page can be named here.
const loading = new Map();

export function loadScript(file, globalName) {
  if (!/^[a-z.]+\.js$/.test(file)) return Promise.reject(new Error('not a page script'));
  if (!loading.has(file)) {
    loading.set(
      file,
      new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = file;
        script.async = true;
        script.addEventListener('load', () => (window[globalName] ? resolve(window[globalName]) : reject(new Error(`${file} defined nothing`))));
        script.addEventListener('error', () => {
          loading.delete(file);
          reject(new Error(`${file} did not load`));
        });
        document.head.appendChild(script);
      })
    );
  }
  return loading.get(file);
}
