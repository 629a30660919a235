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

// A clock for one run of slices: `due()` says the current slice is used up.
export function sliceClock(budget = BUDGET_MS) {
  let start = performance.now();
  return {
    due() {
      if (performance.now() - start >= budget) return true;
      const scheduling = navigator.scheduling;
      return !!(scheduling && scheduling.isInputPending && scheduling.isInputPending({ includeContinuous: true }));
    },
    async yield() {
      await nextTask();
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
// now. Two frames later, once the new view's first screen is on screen, it is
// removed in one step: taken apart piece by piece, it cost the new view's
// completion several times what one removal costs.
const leaving = [];

// Text of up to this many characters makes a subtree removed at once.
export const SMALL_TEXT = 256 * 1024;

// `textLength`: about how much text the subtree shows; a small one is
// simply removed.
export function discard(element, textLength = Infinity) {
  if (textLength <= SMALL_TEXT) {
    element.remove();
    return;
  }
  element.removeAttribute('id');
  element.className = 'tandro-leaving';
  element.hidden = true;
  element.setAttribute('data-find-skip', '');
  element.setAttribute('aria-hidden', 'true');
  leaving.push(element);
  if (leaving.length === 1) removeLeaving();
}

async function removeLeaving() {
  await afterPaint();
  await afterPaint();
  while (leaving.length) leaving.shift().remove();
}
