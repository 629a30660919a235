// The find bar. Entry points the host calls: setInitialFindOptions({caseSensitive,
// wholeWord, useRegex}), setFindStrings(table), findNext(), findPrev().
// The bar itself is opened with toggleBarMode("search") (jump.js).
import { defineCommand } from '../api.js';
import { state } from '../state.js';

export const findState = { caseSensitive: false, wholeWord: false, useRegex: false };

defineCommand('setInitialFindOptions', (options) => {
  const value = options && typeof options === 'object' ? options : {};
  findState.caseSensitive = value.caseSensitive === true;
  findState.wholeWord = value.wholeWord === true;
  findState.useRegex = value.useRegex === true;
});
defineCommand('setFindStrings', (table) => {
  state.strings.find = table && typeof table === 'object' ? table : {};
});
defineCommand('findNext', () => {});
defineCommand('findPrev', () => {});
