// Builds the explorer's one ES module from its sources, and the command's page script from it.
//   node build.mjs [--out FILE] [--page-script FILE] [--constants FILE]
// --out: the package's module (default dist/petalon-explorer.js, beside this script, with a
// copy of the project's LICENSE for the package);
// --page-script: the command page's script, which is that module followed by page/page.js;
// --constants: a module to take in place of src/constants.js (one generated from the C++ sources).
//
// The sources are ES modules that browsers could load as they are, written so that one scope
// holds them all: imports are named, from "./file.js" (or a style sheet as
// `import name from "./file.css" with { type: "css" }`), and no two modules declare the same
// top-level name. The modules are put one after another, dependencies first, without their
// import lines and with only the entry's exports kept.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));

function option(name) {
  const at = process.argv.indexOf(name);
  return at > 0 ? path.resolve(process.argv[at + 1]) : null;
}

const NAMED_IMPORT = /^import\s*\{([^}]*)\}\s*from\s*"(\.{1,2}\/[^"]+\.js)";\s*$/;
const SHEET_IMPORT = /^import\s+([A-Za-z_$][\w$]*)\s+from\s*"(\.\/[^"]+\.css)"\s+with\s*\{\s*type:\s*"css"\s*\};\s*$/;
const RE_EXPORT = /^export\s*\{([^}]*)\}\s*from\s*"(\.{1,2}\/[^"]+\.js)";\s*$/;
const DECLARATION = /^(?:export\s+)?(?:async\s+)?(?:function\*?|const|let|class)\s+([A-Za-z_$][\w$]*)/;

function fail(file, line, message) {
  throw new Error(`${path.relative(here, file)}${line ? ":" + line : ""}: ${message}`);
}

// The modules reachable from `entry`, dependencies first, each with its text made ready to
// share one scope.
function collect(entry, replacements) {
  const order = [];
  const state = new Map(); // file -> "visiting" | "done"
  const visit = (file) => {
    if (state.get(file) === "done") return;
    if (state.get(file) === "visiting") fail(file, 0, "imports itself through other modules");
    state.set(file, "visiting");
    // An import list over several lines is read as one line (blank lines keep the numbering).
    const source = fs
      .readFileSync(replacements.get(file) ?? file, "utf8")
      .replace(/^import\s*\{[^}]*\}[^;]*;/gm, (m) => m.replace(/\s*\n\s*/g, " ") + "\n".repeat(m.split("\n").length - 1));
    const lines = source.split("\n");
    const kept = [];
    const exported = [];
    lines.forEach((line, k) => {
      let m;
      if ((m = NAMED_IMPORT.exec(line))) {
        for (const name of m[1].split(",").map((s) => s.trim()).filter(Boolean))
          if (!/^[A-Za-z_$][\w$]*$/.test(name)) fail(file, k + 1, `import "${name}" under its own name`);
        visit(path.resolve(path.dirname(file), m[2]));
      } else if ((m = SHEET_IMPORT.exec(line))) {
        const css = fs.readFileSync(path.resolve(path.dirname(file), m[2]), "utf8");
        // A sheet made where style sheets exist, so that the module also loads without a DOM.
        kept.push(`const ${m[1]} = typeof CSSStyleSheet === "function" ? new CSSStyleSheet() : null;`);
        kept.push(`if (${m[1]}) ${m[1]}.replaceSync(${JSON.stringify(css)});`);
      } else if ((m = RE_EXPORT.exec(line))) {
        visit(path.resolve(path.dirname(file), m[2]));
        exported.push(...m[1].split(",").map((s) => s.trim()).filter(Boolean));
      } else if (/^\s*import\b/.test(line) && !/^\s*import\s*\(/.test(line)) {
        fail(file, k + 1, "only named imports of sibling modules are built");
      } else if (/^export\s*\{/.test(line)) {
        fail(file, k + 1, "export declarations, not export lists");
      } else if (/^export\s+default\b/.test(line)) {
        fail(file, k + 1, "no default exports: the modules share one scope");
      } else {
        const d = /^export\s+((?:async\s+)?(?:function\*?|const|let|class)\s+([A-Za-z_$][\w$]*).*)$/.exec(line);
        if (d) {
          exported.push(d[2]);
          kept.push(d[1]);
        } else {
          kept.push(line);
        }
      }
    });
    state.set(file, "done");
    order.push({ file, text: kept.join("\n"), exported });
  };
  visit(entry);
  // One scope: a name declared by two modules would be a syntax error at load.
  const declared = new Map();
  for (const { file, text } of order) {
    text.split("\n").forEach((line, k) => {
      const m = DECLARATION.exec(line);
      if (!m) return;
      if (declared.has(m[1])) fail(file, k + 1, `"${m[1]}" is declared by ${path.relative(here, declared.get(m[1]))} too`);
      declared.set(m[1], file);
    });
  }
  return order;
}

function moduleText(modules) {
  const parts = ["// petalon-explorer: built from engine/explorer/src by build.mjs; MIT licence."];
  for (const { file, text } of modules) parts.push(`// ---- ${path.relative(here, file)}`, text.trim());
  const entry = modules[modules.length - 1];
  parts.push(`export { ${entry.exported.join(", ")} };`, "");
  return parts.join("\n");
}

function write(file, text) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  // Rewritten only when it changes, so that an unchanged module rebuilds nothing after it.
  if (fs.existsSync(file) && fs.readFileSync(file, "utf8") === text) return;
  fs.writeFileSync(file, text);
}

const replacements = new Map();
const constants = option("--constants");
if (constants) replacements.set(path.join(here, "src", "constants.js"), constants);

const modules = collect(path.join(here, "src", "index.js"), replacements);
const module = moduleText(modules);
const out = option("--out");
write(out ?? path.join(here, "dist", "petalon-explorer.js"), module);
if (!out) write(path.join(here, "LICENSE"), fs.readFileSync(path.join(here, "..", "..", "LICENSE"), "utf8"));

const pageScript = option("--page-script");
if (pageScript) {
  const page = collect(path.join(here, "page", "page.js"), replacements);
  const inModule = new Set(modules.map((m) => m.file));
  for (const m of page.slice(0, -1))
    if (!inModule.has(m.file)) fail(m.file, 0, "the page's script may only use modules of the package");
  const script = module + "// ---- page/page.js\n" + page[page.length - 1].text.trim() + "\n";
  // Inline in the page: nothing in it may end its script element.
  if (/<\/script|<!--/i.test(script)) fail(pageScript, 0, 'the script holds "</script" or "<!--"');
  write(pageScript, script);
}
