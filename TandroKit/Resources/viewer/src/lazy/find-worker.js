// Matches a regular expression over the document's text away from the
// page's thread: one that backtracks without end is stopped by ending this
// worker, never by freezing the page. The text is sent once per index.
import { matchRanges } from '../features/findEngine.js';

let text = '';

self.onmessage = (event) => {
  const { id, source, flags } = event.data;
  if (typeof event.data.text === 'string') text = event.data.text;
  let ranges;
  try {
    ranges = matchRanges(text, new RegExp(source, flags));
  } catch (error) {
    self.postMessage({ id, error: String((error && error.message) || error) });
    return;
  }
  const starts = new Int32Array(ranges.length);
  const ends = new Int32Array(ranges.length);
  ranges.forEach(([start, end], i) => {
    starts[i] = start;
    ends[i] = end;
  });
  self.postMessage({ id, starts, ends }, [starts.buffer, ends.buffer]);
};
