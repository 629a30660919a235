// The truncation banner and more lines on demand. Entry point the host calls:
// setTruncated(isTruncated, lineCount, failed). Strings: state.strings.banner.
import { defineCommand } from '../api.js';

export const bannerState = { isTruncated: false, lineCount: 0, failed: false };

defineCommand('setTruncated', (isTruncated, lineCount, failed) => {
  bannerState.isTruncated = isTruncated === true;
  bannerState.lineCount = typeof lineCount === 'number' ? lineCount : 0;
  bannerState.failed = failed === true;
});
