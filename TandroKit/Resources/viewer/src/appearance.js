// Light or dark. The host tells the page which, at start-up and whenever its
// palette changes; until it has, the desktop's preference (the
// prefers-color-scheme media query) decides, as it does for thumbnails.
import { defineCommand, emit } from './api.js';

const SCHEME = /^\s*\(\s*prefers-color-scheme\s*:\s*(light|dark)\s*\)\s*$/i;

let told = null; // 'light', 'dark' or null: nothing told
// The style sheets' light and dark rules, found once, with their own
// conditions: { rule, scheme, media }.
let schemeRules = null;

export function isDarkAppearance() {
  if (told) return told === 'dark';
  return !!window.matchMedia && window.matchMedia('(prefers-color-scheme: dark)').matches;
}

function collect(rules, into) {
  for (const rule of rules) {
    if (rule.cssRules) collect(rule.cssRules, into);
    if (!(rule instanceof CSSMediaRule)) continue;
    const media = rule.media.mediaText;
    const match = SCHEME.exec(media);
    if (match) into.push({ rule, scheme: match[1].toLowerCase(), media });
  }
  return into;
}

function sheetRules(sheet) {
  try {
    return sheet.cssRules;
  } catch {
    return [];
  }
}

// A told appearance switches each light or dark rule on ("all") or off
// ("not all"); none gives every rule its own condition back. The styles of
// the page, the Markdown and the code colours all follow, as does the
// engine's own drawing (scroll bars, form controls) through color-scheme.
function applyToStyles() {
  schemeRules ??= [...document.styleSheets].flatMap((sheet) => collect(sheetRules(sheet), []));
  for (const { rule, scheme, media } of schemeRules) {
    const wanted = told ? (told === scheme ? 'all' : 'not all') : media;
    if (rule.media.mediaText !== wanted) rule.media.mediaText = wanted;
  }
  const root = document.documentElement;
  if (told) {
    root.setAttribute('data-tandro-appearance', told);
    root.style.colorScheme = told;
  } else {
    root.removeAttribute('data-tandro-appearance');
    root.style.removeProperty('color-scheme');
  }
}

defineCommand('setAppearance', (appearance) => {
  const next = appearance === 'light' || appearance === 'dark' ? appearance : null;
  const wasDark = isDarkAppearance();
  told = next;
  applyToStyles();
  if (isDarkAppearance() !== wasDark) emit('appearanceChanged', { dark: isDarkAppearance() });
});

window.matchMedia?.('(prefers-color-scheme: dark)').addEventListener('change', (event) => {
  if (!told) emit('appearanceChanged', { dark: event.matches });
});
