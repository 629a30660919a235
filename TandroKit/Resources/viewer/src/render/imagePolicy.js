// Why an image source a document names is not loaded, judged by its text
// alone, so the page and the Markdown worker judge alike.

// Whether a local image path stays inside the document's folder, judged by
// its text as the host judges it before embedding (an absolute path needs
// the document's path to be known).
function isInsideDocumentFolder(source, docPath) {
  let path = source.replace(/[?#].*$/, '');
  try {
    path = decodeURIComponent(path);
  } catch {
    // left as written
  }
  if (path.startsWith('/')) {
    const folder = docPath ? docPath.replace(/\/[^/]*$/, '') : null;
    if (!folder || !path.startsWith(`${folder}/`)) return false;
    path = path.slice(folder.length + 1);
  }
  let depth = 0;
  for (const part of path.split('/')) {
    if (part === '..') {
      depth -= 1;
      if (depth < 0) return false;
    } else if (part !== '' && part !== '.') {
      depth += 1;
    }
  }
  return true;
}

// The key of the image strings that says why: a web address
// ("blockedRemote"), another scheme ("failed"), a file outside the
// document's folder ("blocked"), or null for a file inside it (not loaded
// in an HTML document; not embedded: missing, no image, too large).
export function blockedImageReason(value, docPath) {
  const source = value.trim();
  if (/^\/\//.test(source) || /^(?:https?|ftp):/i.test(source)) return 'blockedRemote';
  if (/^[a-z][a-z0-9+.-]*:/i.test(source)) return 'failed';
  if (!isInsideDocumentFolder(source, docPath)) return 'blocked';
  return null;
}
