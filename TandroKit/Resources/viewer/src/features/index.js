// Wires the diff views, the find and jump bars and the truncation banner
// into the page: the host's commands, the page's render events and the
// elements they work on.

import { defineCommand, on } from '../api.js';
import { post } from '../host.js';
import { state, text } from '../state.js';
import { revealLine } from '../sourceLines.js';
import { revealLineWhenDrawn } from '../view.js';
import { BarController } from './bars.js';
import { sourceLines } from './findEngine.js';
import { TruncationBanner } from './truncationBanner.js';
import { DiffFeature } from './diffFeature.js';
import '../../styles/features.css';

function documentRoot() {
  return document.getElementById('tandro-document');
}

// The diff view's texts come with the page's general strings as "diff<Key>".
function diffStrings() {
  return {
    binary: text('ui', 'diffBinary'),
    noNewline: text('ui', 'diffNoNewline'),
    noChanges: text('ui', 'diffNoChanges'),
    pending: text('ui', 'diffPending'),
    newFile: text('ui', 'diffNewFile'),
    deletedFile: text('ui', 'diffDeletedFile'),
    modeChanged: text('ui', 'diffModeChanged'),
    removedLines: text('ui', 'diffRemovedLines'),
  };
}

export function installFeatures() {
  const diff = new DiffFeature({
    contentRoot: documentRoot,
    renderType: () => state.type,
    viewMode: () => state.viewMode,
    docPath: () => state.docPath,
    strings: diffStrings,
    // A search asked for while the view was being built runs now.
    built: () => bars.contentChanged(),
  });

  const bars = new BarController(
    {
      findRoot: () => document.body,
      contentRoot: documentRoot,
      sourceText: () => state.content,
      codeText: () => (typeof state.content === 'string' ? state.content : null),
      renderType: () => state.type,
      lang: () => state.lang,
      viewMode: () => state.viewMode,
      isFilling: () => state.filling || state.building || diff.isBuilding(),
      // A jump while the text fills in goes there once its line is drawn.
      revealLine: (line) =>
        state.filling || state.building ? revealLineWhenDrawn(line) : revealLine(document.body, line),
      post,
      diff,
    },
    document.getElementById('tandro-bars') ?? document.body,
  );

  const banner = new TruncationBanner({ contentRoot: documentRoot, post, hostFeatures: () => state.hostFeatures });

  // The host's last patch, under the key it gave: a switch back to the diff
  // or to another layout sends the key, not the megabytes the page holds.
  // Kept while no diff is shown; another patch with a key replaces it.
  let keptPatch = null;
  defineCommand('setDiffText', (text, pending, notice, key) => {
    if (typeof text === 'string' && typeof key === 'number') keptPatch = { key, text };
    diff.setText(text, pending, notice);
  });
  // Throws (before changing anything) when the page keeps no patch under
  // `key`: the host then sends the patch.
  defineCommand('setDiffKept', (key) => {
    if (keptPatch === null || keptPatch.key !== key) throw new Error('no kept patch');
    diff.setText(keptPatch.text);
  });
  defineCommand('setDiffLayout', (layout) => diff.setLayout(layout));
  defineCommand('setInitialFindOptions', (options) => bars.setInitialFindOptions(options));
  defineCommand('findNext', () => bars.findNext());
  defineCommand('findPrev', () => bars.findPrev());
  defineCommand('toggleBarMode', (mode) => bars.toggleBarMode(String(mode)));
  defineCommand('showBarMode', (mode) => bars.showBarMode(String(mode)));
  defineCommand('setJumpAvailability', (kinds) => bars.setJumpAvailability(kinds));
  defineCommand('setInitialJumpLevels', (levels) => bars.setInitialJumpLevels(levels));
  defineCommand('setTruncated', (isTruncated, lineCount, failed) => {
    // Told whole after cut short: the chunk that follows is the last.
    state.textEnds = state.textCut && !isTruncated;
    state.textCut = !!isTruncated;
    banner.setTruncated(isTruncated, lineCount, failed);
  });

  on('rendered', () => {
    diff.apply();
    bars.contentChanged();
    banner.contentChanged({ rendered: true });
    // A source view's lines are counted while the page is idle, ready for
    // the first search.
    if (state.type && document.body.dataset.view === 'source' && typeof state.content === 'string') {
      const text = state.content;
      (window.requestIdleCallback ?? setTimeout)(() => {
        if (state.content === text) sourceLines(text);
      });
    }
  });
  on('appended', ({ nodes }) => {
    // Appended text carries no diff marks of its own: the change blocks are
    // carried on over it.
    if (diff.isShowingDiff()) diff.appended(nodes);
    bars.contentChanged();
    banner.contentChanged();
  });
  on('viewModeChanged', () => diff.apply());

  return { diff, bars, banner };
}
