// The notice under a truncated text: how many lines are shown, and, when the
// host allows it, more lines on demand: scrolling near the end (or the space
// key at the end) sends "loadMoreLines", one request at a time.
import { format, text } from '../state.js';

// How close to the end (in viewport heights) scrolling asks for more.
const NEAR_END_VIEWPORTS = 1.5;
// A request the host did not answer (it had nothing to add) may be repeated
// after this long.
const UNANSWERED_RETRY_MS = 4000;

export class TruncationBanner {
  // host: { contentRoot(), post(name, body), hostFeatures() }
  constructor(host) {
    this.host = host;
    this.state = { isTruncated: false, lineCount: 0, failed: false };
    this.requesting = false;
    this.requestTimer = 0;
    this.element = null;
    this.checkQueued = false;
    this.lastHeight = 0;
    window.addEventListener('scroll', () => this.queueCheck(), { passive: true });
    window.addEventListener('resize', () => this.queueCheck(), { passive: true });
    document.addEventListener('keydown', (event) => this.onKey(event));
  }

  // What the host allows: asking for more lines, and the space key at the end.
  get features() {
    const features = this.host.hostFeatures?.() ?? {};
    return { loadMore: features.loadMore === true, spaceScroll: features.spaceScroll === true };
  }

  // Every render and append tells the page its truncation state (before the
  // text itself); that is also the answer to an outstanding request. Whether
  // the end is near is asked once the text is in (contentChanged).
  setTruncated(isTruncated, lineCount, failed) {
    this.state = { isTruncated: !!isTruncated, lineCount: Number(lineCount) || 0, failed: !!failed };
    this.finishRequest();
    this.show();
  }

  // More lines are asked for without the user scrolling only while they make
  // the page taller: text that never reaches past the window (one very long
  // line) would otherwise be read to its end, chunk after chunk.
  contentChanged({ rendered = false } = {}) {
    this.show();
    // Reading the height lays out the whole document at once: only a
    // shortened text needs it.
    if (!this.state.isTruncated) return;
    const height = (document.scrollingElement ?? document.documentElement).scrollHeight;
    const grew = rendered || height > this.lastHeight;
    this.lastHeight = height;
    if (grew) this.queueCheck();
  }

  finishRequest() {
    this.requesting = false;
    clearTimeout(this.requestTimer);
  }

  show() {
    const { isTruncated, lineCount, failed } = this.state;
    if (!isTruncated) {
      this.element?.remove();
      this.element = null;
      return;
    }
    if (!this.element) {
      this.element = document.createElement('div');
      this.element.className = 'tbanner';
      this.element.setAttribute('role', 'status');
      this.element.setAttribute('data-find-skip', '');
    }
    const root = this.host.contentRoot();
    if (root?.parentNode && this.element.parentNode !== root.parentNode) root.parentNode.appendChild(this.element);
    this.element.classList.toggle('tbanner-failed', failed && !this.requesting);
    this.element.classList.toggle('tbanner-loading', this.requesting);
    const message = document.createElement('span');
    message.className = 'tbanner-text';
    const truncated = format(text('banner', 'truncated'), { count: lineCount.toLocaleString() });
    message.textContent = this.requesting ? text('banner', 'loading') : failed ? text('banner', 'failed') : truncated;
    const parts = [message];
    if (failed && !this.requesting) {
      const count = document.createElement('span');
      count.className = 'tbanner-count';
      count.textContent = truncated;
      parts.push(count);
    }
    if (this.features.loadMore && !this.requesting) {
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'tbanner-button';
      button.textContent = failed ? text('banner', 'retry') : text('banner', 'loadMore');
      button.addEventListener('click', () => this.request());
      parts.push(button);
    }
    this.element.replaceChildren(...parts);
  }

  request() {
    if (!this.features.loadMore || !this.state.isTruncated || this.requesting) return false;
    this.requesting = true;
    clearTimeout(this.requestTimer);
    this.requestTimer = setTimeout(() => {
      this.requesting = false;
      this.show();
    }, UNANSWERED_RETRY_MS);
    this.show();
    this.host.post('loadMoreLines', {});
    return true;
  }

  nearEnd() {
    const scroller = document.scrollingElement ?? document.documentElement;
    const remaining = scroller.scrollHeight - (scroller.scrollTop + window.innerHeight);
    return remaining <= window.innerHeight * NEAR_END_VIEWPORTS;
  }

  queueCheck() {
    if (this.checkQueued) return;
    this.checkQueued = true;
    requestAnimationFrame(() => {
      this.checkQueued = false;
      // After a failure only an explicit action asks again, so a failing
      // read is not retried on every scroll event.
      if (this.state.isTruncated && !this.state.failed && this.nearEnd()) this.request();
    });
  }

  onKey(event) {
    if (event.key !== ' ' || event.ctrlKey || event.metaKey || event.altKey || !this.features.spaceScroll) return;
    const target = event.target;
    if (target instanceof Element && target.closest('input, textarea, select, button, [contenteditable=""], [contenteditable="true"]')) return;
    if (!event.shiftKey && this.state.isTruncated && this.nearEnd()) this.request();
  }
}
