// Messages to the host. The host defines window.webkit.messageHandlers before
// the page starts and registers only the names it answers; a name without a
// handler is dropped here. Named elements of a document can shadow globals
// but never become own properties of window, so only the host's object counts.
export function post(name, body) {
  if (!Object.prototype.hasOwnProperty.call(window, 'webkit')) return false;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers[name];
  if (!handler || typeof handler.postMessage !== 'function') return false;
  try {
    handler.postMessage(body);
    return true;
  } catch (error) {
    console.error(`tandro: posting ${name} failed`, error);
    return false;
  }
}
