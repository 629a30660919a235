// The CSV number format commands; a change re-formats the shown table.
import { defineCommand } from './api.js';
import { documentRoot } from './document.js';
import { reformatNumbers } from './render/csv.js';
import { setGrouping, setNegativeStyle } from './render/csvParse.js';

defineCommand('setCsvNumberGrouping', setGrouping);
defineCommand('setCsvNegativeStyle', setNegativeStyle);
defineCommand('applyCsvNumberFormat', (grouping, negativeStyle) => {
  setGrouping(grouping);
  setNegativeStyle(negativeStyle);
  reformatNumbers(documentRoot());
});
