// The bars: search, heading, changeBlock, functionDefinition. Entry points the
// host calls: toggleBarMode(mode), setJumpAvailability(kinds),
// setInitialJumpLevels(levels), setJumpStrings(table).
import { defineCommand } from '../api.js';
import { state } from '../state.js';

export const jumpState = { mode: null, available: [], levels: ['h1', 'h2', 'h3'] };

defineCommand('toggleBarMode', (mode) => {
  jumpState.mode = jumpState.mode === mode ? null : mode;
});
defineCommand('setJumpAvailability', (kinds) => {
  jumpState.available = Array.isArray(kinds) ? kinds.filter((kind) => typeof kind === 'string') : [];
});
defineCommand('setInitialJumpLevels', (levels) => {
  if (Array.isArray(levels)) jumpState.levels = levels.filter((level) => typeof level === 'string');
});
defineCommand('setJumpStrings', (table) => {
  state.strings.jump = table && typeof table === 'object' ? table : {};
});
