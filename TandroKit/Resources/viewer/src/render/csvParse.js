// CSV text read as rows, the separator a table uses, and number cells read
// and written in the chosen format. Nothing here touches the page, so node
// runs it as it is.

// RFC 4180 fields: quoted fields may hold separators, quotes ("") and breaks.
// Rows come one at a time, so a long text can be shown as it is read. Runs
// of plain characters are found by search and taken whole, which halves the
// time of a large append's parse over going a character at a time.
//
// `cursor` follows the reading, for texts read in parts: its `line` is the
// line `text` starts on (1 unless given), and then, after each row, the line
// that row starts on, and `start` the row's offset in `text`; once all is
// read, `next` is the line after the text and `open` says whether the text
// ended inside its last row (inside a quoted field that goes on over lines,
// or in the middle of a line), which more text would go on with.
export function* csvRows(text, separator, cursor = {}) {
  const special = new RegExp(`[${separator.replace(/[\\\]^-]/g, '\\$&')}\n\r"]`, 'g');
  let line = cursor.line ?? 1;
  let rowLine = line;
  let rowStart = 0;
  let row = [];
  let field = '';
  let i = 0;
  const n = text.length;
  cursor.open = false;
  // The next line break at or after a place, found once for all the quoted
  // fields before it (-1: none after the last search).
  let lineBreak = -2;
  const breakFrom = (from) => {
    if (lineBreak !== -1 && lineBreak < from) lineBreak = text.indexOf('\n', from);
    return lineBreak;
  };
  while (i < n) {
    special.lastIndex = i;
    const match = special.exec(text);
    const at = match ? match.index : n;
    if (at > i) field += text.slice(i, at);
    if (!match) break;
    const c = text[at];
    if (c === '"') {
      if (field !== '') {
        // A quote inside an unquoted field is text.
        field += c;
        i = at + 1;
        continue;
      }
      // A quoted part: "" is a quote; an unterminated one runs to the end.
      let j = at + 1;
      for (;;) {
        const quote = text.indexOf('"', j);
        const stop = quote < 0 ? n : quote;
        for (let k = breakFrom(j); k >= 0 && k < stop; k = breakFrom(k + 1)) line++;
        if (quote < 0) {
          field += text.slice(j);
          j = n;
          cursor.open = true;
          break;
        }
        field += text.slice(j, quote);
        if (text[quote + 1] === '"') {
          field += '"';
          j = quote + 2;
          continue;
        }
        j = quote + 1;
        break;
      }
      i = j;
    } else if (c === separator) {
      row.push(field);
      field = '';
      i = at + 1;
    } else {
      row.push(field);
      cursor.line = rowLine;
      cursor.start = rowStart;
      yield row;
      row = [];
      field = '';
      i = at + (c === '\r' && text[at + 1] === '\n' ? 2 : 1);
      if (c === '\n' || i === at + 2) line++;
      rowLine = line;
      rowStart = i;
    }
  }
  cursor.next = line;
  if (field !== '' || row.length > 0 || cursor.open) {
    row.push(field);
    cursor.line = rowLine;
    cursor.start = rowStart;
    cursor.open = true;
    yield row;
  }
}

export function parseCsv(text, separator) {
  return Array.from(csvRows(text, separator));
}

// Records read to choose the separator, and the text read for them at most.
const SNIFFED_ROWS = 50;
const SNIFFED_CHARS = 64 * 1024;

// The separator of a table: a tab where the file says so; else the one of
// comma, semicolon and tab that splits the first rows (read as CSV, so a
// separator inside quotes does not count) into as many fields as the header
// most often, and into the most fields where that ties.
export function detectSeparator(text, lang) {
  if (lang === 'tsv') return '\t';
  const sample = text.length > SNIFFED_CHARS ? text.slice(0, SNIFFED_CHARS) : text;
  let best = ',';
  let bestScore = [0, 0];
  for (const separator of [',', ';', '\t']) {
    const counts = [];
    for (const row of csvRows(sample, separator)) {
      counts.push(row.length);
      if (counts.length > SNIFFED_ROWS) break;
    }
    // The last row may be cut short by the sample.
    if (counts.length > 1 && (counts.length > SNIFFED_ROWS || sample !== text)) counts.pop();
    const fields = counts[0] ?? 1;
    if (fields < 2) continue;
    const score = [counts.filter((count) => count === fields).length, fields];
    if (score[0] > bestScore[0] || (score[0] === bestScore[0] && score[1] > bestScore[1])) {
      best = separator;
      bestScore = score;
    }
  }
  return best;
}

// The number format the table shows: digit grouping and the style of
// negative numbers, as the host sets them.
export const csvFormat = { grouping: true, negativeStyle: 'plain' };
const NEGATIVE_STYLES = ['plain', 'triangle', 'red', 'triangleRed'];

export function setGrouping(value) {
  csvFormat.grouping = Boolean(value);
}

export function setNegativeStyle(value) {
  csvFormat.negativeStyle = NEGATIVE_STYLES.includes(value) ? value : 'plain';
}

const NUMBER = /^([-+\u2212]?)(\d{1,3}(?:,\d{3})+|\d+)(?:\.(\d+))?$/;

// The parts of a plain number cell, or null for anything else. `shownAs`:
// the text as written where formatting would change more than its grouping
// and the style of its minus sign (a leading zero of a postcode or phone
// number, a plus sign, minus zero); null where it is formatted.
export function parseNumber(text) {
  const written = text.trim();
  const match = NUMBER.exec(written);
  if (!match) return null;
  const negative = match[1] === '-' || match[1] === '\u2212';
  const digits = match[2].replace(/,/g, '');
  const fraction = match[3] || '';
  const isZero = /^0*$/.test(digits) && /^0*$/.test(fraction);
  const formats = match[1] !== '+' && (digits.length === 1 || digits[0] !== '0') && !(negative && isZero);
  return { negative, digits, fraction, shownAs: formats ? null : written };
}

function groupDigits(digits) {
  return digits.replace(/\B(?=(\d{3})+(?!\d))/g, ',');
}

// The text and the colour class of a number cell under the current format.
export function formatNumber(number) {
  if (number.shownAs !== null) return { text: number.shownAs, red: false };
  const integer = csvFormat.grouping ? groupDigits(number.digits) : number.digits;
  const body = number.fraction ? `${integer}.${number.fraction}` : integer;
  if (!number.negative || /^0*$/.test(number.digits + number.fraction)) return { text: body, red: false };
  const style = csvFormat.negativeStyle;
  const sign = style === 'triangle' || style === 'triangleRed' ? '\u25B2' : '-';
  return { text: sign + body, red: style === 'red' || style === 'triangleRed' };
}
