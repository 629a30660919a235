// The diagram library comes in parts: mermaid.js holds what every diagram
// needs, and each diagram type's own code (with the large layout and math
// libraries only some types use) stays in the mermaid-*.js files beside it
// until a diagram of that type is drawn. The engine compiles only what is
// loaded, so the first diagram waits far less.
//
// Each part is a classic script that registers a factory; a part's factory
// runs once, on first use, after the parts it imports. Only names from the
// build's own list are ever loaded. The build prepends this file to mermaid.js
// with PARTS_CLOSURES defined.
(() => {
  // name -> every part it needs loaded before it runs (itself included).
  const closures = PARTS_CLOSURES;
  const factories = Object.create(null);
  const modules = Object.create(null);
  const fetching = Object.create(null);

  const partName = (specifier) => specifier.replace(/^\.\//, '');

  function require(specifier) {
    const name = partName(specifier);
    if (name in modules) return modules[name].exports;
    const factory = factories[name];
    if (!factory) throw new Error(`diagram library part ${name} is not loaded`);
    const module = { exports: {} };
    modules[name] = module;
    factory(require, module, module.exports, load);
    return module.exports;
  }

  function fetchPart(name) {
    fetching[name] ??= new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = name;
      script.async = true;
      script.addEventListener('load', () => {
        script.remove();
        if (factories[name]) resolve();
        else reject(new Error(`diagram library part ${name} defined nothing`));
      });
      script.addEventListener('error', () => {
        script.remove();
        delete fetching[name];
        reject(new Error(`diagram library part ${name} did not load`));
      });
      document.head.appendChild(script);
    });
    return fetching[name];
  }

  // What the library's dynamic imports become: every missing part of the
  // closure is fetched at once, then the part runs.
  function load(specifier) {
    const name = partName(specifier);
    const needed = closures[name];
    if (!needed) return Promise.reject(new Error(`unknown diagram library part ${name}`));
    return Promise.all(needed.filter((part) => !factories[part]).map(fetchPart)).then(() => require(name));
  }

  function define(name, factory) {
    if (!(name in closures) || name in factories) return;
    factories[name] = factory;
  }

  Object.defineProperty(window, 'tandroMermaidParts', { value: Object.freeze({ define, require, load }) });
})();
