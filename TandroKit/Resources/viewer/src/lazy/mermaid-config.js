// The diagram library hands every caller of its getConfig() a copy of its
// whole configuration, three levels deep: each diagram type's settings and
// the theme's few hundred variables. Drawing one small flowchart asks for it
// some forty times, and those copies cost more than the drawing itself.
//
// The copies made here keep what callers rely on: each gets an object of its
// own, equal to a full copy, which it may change without anyone else seeing
// it, and which does not change when the configuration changes afterwards.
// They are made from a snapshot taken once per change of the configuration,
// and each setting group (`flowchart`, `themeVariables`…) is copied only
// when the caller first reads or replaces it.
//
// `assignWithDepth` is the library's own merge: `assignWithDepth({}, config)`
// is the full copy the library makes.
export function configCopies(assignWithDepth) {
  let source = null;
  let descriptors = null;

  function snapshotOf(config) {
    const snapshot = assignWithDepth({}, config);
    const result = {};
    for (const key of Object.keys(snapshot)) {
      const value = snapshot[key];
      if (value === null || typeof value !== 'object') {
        result[key] = { value, writable: true, enumerable: true, configurable: true };
        continue;
      }
      // The first read or write turns the property into a plain one, on the
      // copy it was made on.
      const settle = (copy, own) => {
        Object.defineProperty(copy, key, { value: own, writable: true, enumerable: true, configurable: true });
        return own;
      };
      result[key] = {
        get() {
          return settle(this, assignWithDepth(Array.isArray(value) ? [] : {}, value, { depth: 1 }));
        },
        set(replacement) {
          settle(this, replacement);
        },
        enumerable: true,
        configurable: true,
      };
    }
    return result;
  }

  return {
    copy(config) {
      if (config !== source) {
        descriptors = snapshotOf(config);
        source = config;
      }
      return Object.create(Object.prototype, descriptors);
    },
    // The configuration object was changed in place.
    changed() {
      source = null;
    },
  };
}
