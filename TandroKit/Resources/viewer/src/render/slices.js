// Long work in slices: each slice stops after a few milliseconds and the
// rest runs in a later task, so a frame is painted and input is handled in
// between while a long document fills in.

const BUDGET_MS = 12;

// A task of its own (setTimeout is clamped to 4 ms once nested).
const channel = new MessageChannel();
const waiting = [];
channel.port1.onmessage = () => waiting.shift()?.();

export function nextTask() {
  return new Promise((resolve) => {
    waiting.push(resolve);
    channel.port2.postMessage(0);
  });
}

// Resolves after the next frame has been painted, in a task of its own or,
// `whenIdle`, once the page is idle after it. A hidden page gets no animation
// frames and a busy one no idle time: neither waits for one forever.
export function afterPaint({ whenIdle = false } = {}) {
  return new Promise((resolve) => {
    let done = false;
    const finish = () => {
      if (!done) {
        done = true;
        resolve();
      }
    };
    requestAnimationFrame(() =>
      whenIdle && window.requestIdleCallback ? requestIdleCallback(finish, { timeout: 100 }) : setTimeout(finish, 0)
    );
    setTimeout(finish, 250);
  });
}

// Settles once the view that took another's place on screen has had its
// frames (see giveWay); null when no switch waits for them.
let givingWay = null;

// A view now takes the place of one the reader saw: work apart (a document
// still filling in, a diff's later parts) waits until the frame that shows
// it and the one after have been painted. A slice that ran first held the
// switch up by its length, in front of either frame, and under load by more.
function giveWay() {
  if (document.hidden) return;
  const way = afterPaint().then(() => afterPaint());
  givingWay = way;
  way.then(() => {
    if (givingWay === way) givingWay = null;
  });
}

// A clock for one run of slices: `due()` says the current slice is used up
// (or a switch waits for its frames).
export function sliceClock(budget = BUDGET_MS) {
  let start = performance.now();
  return {
    due() {
      if (givingWay || performance.now() - start >= budget) return true;
      const scheduling = navigator.scheduling;
      return !!(scheduling && scheduling.isInputPending && scheduling.isInputPending({ includeContinuous: true }));
    },
    async yield() {
      await nextTask();
      while (givingWay) await givingWay;
      start = performance.now();
    },
  };
}

// The children of `element` as one fragment (a spread of a hundred thousand
// nodes would overflow the call stack).
export function contentsOf(element) {
  const range = document.createRange();
  range.selectNodeContents(element);
  return range.extractContents();
}

// Takes a large subtree off the page without a long task in front of the
// next view. It leaves at once: hidden (find and copy pass it by), laid out
// and painted no more, taking no room, its boxes kept rather than torn down
// now. It is removed in one step once the views being built meanwhile are
// whole and the page is idle: removed while the next view was still being
// built, it held that view up by what the removal costs (a long source view
// or diff, tens of milliseconds), and taken apart piece by piece it cost the
// new view several times that.
const leaving = [];

// Views being built (a render, the later parts of a diff view), each a
// promise that settles when its view is whole or dropped.
const builds = new Set();

// A subtree waits no longer than this for builds still under way.
const LONGEST_WAIT_MS = 10000;

// Notes `promise` as a view being built until it settles; answers it.
export function whileBuilding(promise) {
  builds.add(promise);
  const done = () => builds.delete(promise);
  promise.then(done, done);
  return promise;
}

// Text of up to this many characters makes a subtree removed at once.
export const SMALL_TEXT = 256 * 1024;

// `textLength`: about how much text the subtree shows; a small one is
// simply removed. `soon`: removed once the frames of the switch are painted,
// not after the views being built: a document replaced by a new text (a
// file reloaded as it is edited) is collected by the new one's build, which
// allocates about as much. Removed only after that build, nothing collected
// it: the page held two documents until the engine's memory reducer ran,
// seconds later.
export function discard(element, textLength = Infinity, { soon = false } = {}) {
  if (!element.hidden && element.isConnected) giveWay();
  if (textLength <= SMALL_TEXT) {
    element.remove();
    return;
  }
  element.removeAttribute('id');
  element.className = 'tandro-leaving';
  element.hidden = true;
  element.setAttribute('data-find-skip', '');
  element.setAttribute('aria-hidden', 'true');
  if (soon) {
    afterPaint()
      .then(() => afterPaint())
      .then(() => element.remove());
    return;
  }
  leaving.push(element);
  if (leaving.length === 1) removeLeaving();
}

function idle() {
  return new Promise((resolve) =>
    window.requestIdleCallback ? requestIdleCallback(() => resolve(), { timeout: 500 }) : setTimeout(resolve, 0)
  );
}

async function removeLeaving() {
  let late = false;
  const lateness = new Promise((resolve) => setTimeout(() => resolve((late = true)), LONGEST_WAIT_MS));
  // The build that replaces it has started by then (it discarded it first).
  await afterPaint();
  while (builds.size && !late) await Promise.race([Promise.allSettled([...builds]), lateness]);
  await idle();
  while (leaving.length) leaving.shift().remove();
}
