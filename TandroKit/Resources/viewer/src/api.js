// The page's one global entry point, window.tandroViewer. The host's scripts
// call its commands; modules register the commands they implement with
// defineCommand() and listen to page events with on().
//
// Scripts injected before this bundle runs queue their calls in
// window.tandroViewerStartup; start() replays them in order.

const commands = new Map();
const listeners = new Map();

export const api = {
  isReady: false,
};

// Registers `fn` as window.tandroViewer[name]. A later definition replaces an
// earlier one, so a feature module can take over a stub.
export function defineCommand(name, fn) {
  commands.set(name, fn);
  api[name] = fn;
}

export function on(event, fn) {
  if (!listeners.has(event)) listeners.set(event, []);
  listeners.get(event).push(fn);
}

// Calls every listener of `event`; one failing listener does not stop the rest.
export function emit(event, detail) {
  for (const fn of listeners.get(event) || []) {
    try {
      fn(detail);
    } catch (error) {
      console.error(`tandro: ${event} listener failed`, error);
    }
  }
}

export function start() {
  window.tandroViewer = api;
  const queued = Array.isArray(window.tandroViewerStartup) ? window.tandroViewerStartup : [];
  window.tandroViewerStartup = [];
  api.isReady = true;
  for (const entry of queued) {
    if (!Array.isArray(entry) || typeof entry[0] !== 'string') continue;
    const fn = commands.get(entry[0]);
    if (!fn) {
      console.warn(`tandro: no start-up command ${entry[0]}`);
      continue;
    }
    try {
      fn(...(Array.isArray(entry[1]) ? entry[1] : []));
    } catch (error) {
      console.error(`tandro: start-up command ${entry[0]} failed`, error);
    }
  }
  emit('started');
}
