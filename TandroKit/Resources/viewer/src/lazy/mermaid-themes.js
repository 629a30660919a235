// The diagram library computes a theme's colours (a few hundred variables,
// each derived from others) from the overrides it is given. Starting it
// computes them twice: once from our overrides, then again from that first
// result, which gives the first result back, every variable being
// overridden by its own value. A theme's computation handed a result of its
// own therefore answers with a copy of it, as the library's computation
// would: the same prototype and the same values (nested groups shared).
export function themesComputedOnce(themes) {
  for (const theme of Object.values(themes)) {
    // Per theme: another theme's result would get this theme's variables too.
    const computed = new WeakSet();
    const compute = theme.getThemeVariables;
    theme.getThemeVariables = (overrides) => {
      const result =
        overrides && computed.has(overrides)
          ? Object.assign(Object.create(Object.getPrototypeOf(overrides)), overrides)
          : compute(overrides);
      computed.add(result);
      return result;
    };
  }
  return themes;
}
