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
  standIn: null, // a promise while a view shown in place of the document is still being built (features/diffFeature.js)
  hostFeatures: { loadMore: false, spaceScroll: false, referenceActivation: false },
  strings: { ui: {}, banner: {}, image: {}, find: {}, jump: {} },
};

// A localized text of the page, from the tables the host injected at start-up.
export function text(table, key, fallback) {
  const value = state.strings[table] && state.strings[table][key];
  return typeof value === 'string' ? value : fallback;
}
