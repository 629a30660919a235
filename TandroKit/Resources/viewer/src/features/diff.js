// Diff views over the document (inline, side by side, rendered).
// Entry points the host calls: setDiffText(text | null), setDiffLayout("inline" | "side-by-side").
import { defineCommand } from '../api.js';

export const diffState = { text: null, layout: 'inline' };

defineCommand('setDiffText', (text) => {
  diffState.text = typeof text === 'string' ? text : null;
});
defineCommand('setDiffLayout', (layout) => {
  diffState.layout = layout === 'side-by-side' ? 'side-by-side' : 'inline';
});
