// What the page shows and how; modules read it, the commands write it.
export const state = {
  content: '',
  type: null, // render type of the last render
  lang: null,
  viewMode: 'rendered', // or 'source'
  lineNumbers: false,
  docPath: null,
  zoom: 1,
  renderGeneration: 0, // raised by every render; async work checks it before touching the DOM
  filling: false, // a long document's first screen is shown and the rest is being added
  building: false, // parts of a long table are shown as space and still being built (render/csv.js)
  // The host's word on the text it sent: cut short, more to come on request
  // (`textCut`), and the chunk it sends next ends it (`textEnds`).
  textCut: false,
  textEnds: false,
  scrollPending: false, // a scroll position sent for the next render, below its top (view.js)
  standIn: null, // a promise while a view shown in place of the document is still being built (features/diffFeature.js)
  hostFeatures: { loadMore: false, spaceScroll: false, referenceActivation: false },
  // The string table's texts the host hands at start-up, by area ("ui",
  // "image", "banner", "find", "jump"), each key without its area's prefix:
  // the page keeps no texts of its own.
  strings: { ui: {}, banner: {}, image: {}, find: {}, jump: {} },
};

// A text of the page as the string table says it; nothing where it says none.
export function text(area, key) {
  const value = state.strings[area] && state.strings[area][key];
  return typeof value === 'string' ? value : '';
}

// A text with values put in: "{name}" takes the value of that name, "%1",
// "%2", … the values in the order given (the host's positional form).
export function format(template, values) {
  const ordered = Object.values(values);
  return String(template).replace(/%([1-9])|\{(\w+)\}/g, (written, n, key) => {
    if (key === undefined) return n <= ordered.length ? String(ordered[n - 1]) : written;
    return key in values ? String(values[key]) : '';
  });
}
