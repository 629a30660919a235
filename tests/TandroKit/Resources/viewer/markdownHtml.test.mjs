import assert from 'node:assert/strict';
import { test } from 'node:test';

import { hljs, knownLanguages, languageFor } from '../../../../TandroKit/Resources/viewer/src/render/highlight.js';
import { knowsLanguageOf } from '../../../../TandroKit/Resources/viewer/src/render/markdownHtml.js';

// The Markdown worker marks a fence for colouring by the names the page sends
// it; a name it judges otherwise than the page would leave code uncoloured
// or colour what the page shows as text.
test('the worker knows a fence language exactly when the page does', () => {
  const knows = knowsLanguageOf(knownLanguages());
  const names = ['', 'C++', 'c++', 'Objective-C', 'TEXT', 'text', 'plaintext', 'txt', 'sh', 'Shell', 'html', 'SVG'];
  names.push('nosuchlanguage', 'js"><img', 'constructor', '__proto__', 'toString', 'hasOwnProperty');
  for (const name of hljs.listLanguages()) {
    names.push(name, name.toUpperCase());
    for (const alias of hljs.getLanguage(name).aliases ?? []) names.push(alias, alias.toUpperCase());
  }
  for (const name of names) assert.equal(knows(name), !!languageFor(name), name);
});
