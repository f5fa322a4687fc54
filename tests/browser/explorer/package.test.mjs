// The npm package as a web developer gets it: `npm pack` in engine/explorer, the tarball
// installed offline into a scratch project, pages that import it served over a loopback HTTP
// server and opened in Debian's chromium (through playwright-core); its types checked with tsc.
// Needs PETALON (the command), WORK_DIR (a scratch folder) and CHROMIUM (the browser).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { execFileSync, spawnSync } from "node:child_process";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { hierarchy, partition, stratify } from "d3";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");
const work = process.env.WORK_DIR;
const site = path.join(work, "site");
const TYPES = path.join(path.dirname(fileURLToPath(import.meta.url)), "types");

// Two trees of different shapes: a nested object whose leaves weigh their `value` (no leaf has
// a `size`), and plotly's columns with several top-level rows.
function nestedTree() {
  let seed = 11;
  const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  const root = { name: "root", children: [] };
  const folders = [root];
  for (let i = 0; i < 400; i++) {
    const parent = folders[Math.floor(random() * folders.length)];
    const node = random() < 0.3 ? { name: "d" + i, children: [] } : { name: "f" + i, value: 1 + Math.round(Math.exp(random() * 9)) };
    parent.children.push(node);
    if (node.children) folders.push(node);
  }
  for (const f of folders) if (f.children.length === 0) f.children.push({ name: "leaf of " + f.name, value: 3 });
  root.children.push({ name: "docs", children: [{ name: "TCP/IP.txt", value: 700 }, { name: "a.txt", value: 300 }] });
  return root;
}

const COLUMNS = {
  ids: ["eu", "fr", "de", "as", "jp", "cn", "af"],
  parents: ["", "eu", "eu", "", "as", "as", null],
  names: ["Europe", "France", "Germany", "Asia", "Japan", "China", "Africa"],
  values: [0, 67, 83, 0, 125, 1400, 1300],
};

const SAMPLE = {
  name: "home",
  children: [
    { name: "docs", children: [{ name: "a.txt", size: 30 }, { name: "b.txt", size: 10 }] },
    { name: "music", children: [{ name: "x.ogg", size: 20 }, { name: "y.ogg", size: 20 }] },
  ],
};

// The page: three elements in boxes of their own sizes (nested data, columns, a src file) and
// a canvas drawn by createExplorer. `hostile` adds a page style that resets every element and
// hides every canvas.
function pageHtml(hostile) {
  return `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>sunbursts</title><link rel="icon" href="data:,">
<script type="importmap">{"imports": {"petalon-explorer": "./node_modules/petalon-explorer/dist/petalon-explorer.js"}}</script>
<style>
${hostile ? "* { all: unset } canvas { display: none }" : ""}
.box { display: block; width: 420px; height: 380px; }
#own { display: block; width: 300px; height: 300px; }
</style></head>
<body>
<div class="box" id="box-a"><petalon-sunburst id="a"></petalon-sunburst></div>
<div class="box" id="box-b"><petalon-sunburst id="b" color-by="depth" root-name="World"></petalon-sunburst></div>
<div class="box" id="box-c"><petalon-sunburst id="c" src="sample.explorer.bin"></petalon-sunburst></div>
${hostile ? "" : '<canvas id="own"></canvas>'}
<script type="module">
import { createExplorer } from "petalon-explorer";
window.events = [];
for (const type of ["petalon-focus", "petalon-hover"])
  document.addEventListener(type, (e) => window.events.push({ type, id: e.target.id, ...e.detail }));
const [nested, columns] = await Promise.all(["nested.json", "columns.json"].map((f) => fetch(f).then((r) => r.json())));
document.getElementById("a").data = nested;
document.getElementById("b").data = columns;
const own = document.getElementById("own");
if (own) window.own = createExplorer(own, nested, { onFocus: (d) => window.events.push({ type: "own-focus", ...d }) });
await Promise.all([...document.querySelectorAll("petalon-sunburst")].map((e) => e.ready));
window.loaded = true;
</script>
</body></html>
`;
}

// One element per attribute beside a plain one, all given WEIGHED (leaves with a size and a
// count of bytes), and one whose src is missing.
const WEIGHED = {
  name: "home",
  children: [
    { name: "docs", children: [{ name: "a.txt", size: 30, bytes: 1 }, { name: "b.txt", size: 10, bytes: 3 }] },
    { name: "music", children: [{ name: "x.ogg", size: 20, bytes: 1 }, { name: "y.ogg", size: 20, bytes: 1 }] },
  ],
};
const ATTRIBUTES = [
  ["plain", ""],
  ["dark", 'theme="dark"'],
  ["one-level", 'levels="1"'],
  ["big-font", 'min-font="30"'],
  ["heading", 'heading="Disk use"'],
  ["depth", 'color-by="depth"'],
  ["bytes", 'weight-key="bytes"'],
  ["controls", "controls"],
];

function attributesHtml() {
  const boxes = ATTRIBUTES.map(([id, attribute]) => `<div class="box"><petalon-sunburst id="${id}" ${attribute}></petalon-sunburst></div>`);
  return `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>attributes</title><link rel="icon" href="data:,">
<script type="importmap">{"imports": {"petalon-explorer": "./node_modules/petalon-explorer/dist/petalon-explorer.js"}}</script>
<style>.box { width: 300px; height: 300px; display: inline-block; }</style></head>
<body>${boxes.join("\n")}
<div class="box"><petalon-sunburst id="missing" src="no-such.explorer.bin"></petalon-sunburst></div>
<script type="module">
import "petalon-explorer";
window.errors = [];
document.addEventListener("petalon-error", (e) => {
  e.preventDefault(); // said here, so not on the console
  window.errors.push([e.target.id, e.detail.message]);
});
const tree = await (await fetch("weighed.json")).json();
for (const e of document.querySelectorAll("petalon-sunburst:not([src])")) e.data = tree;
await Promise.all([...document.querySelectorAll("petalon-sunburst:not([src])")].map((e) => e.ready));
window.loaded = true;
</script>
</body></html>
`;
}

let browser;
let server;
let origin;
const requests = [];

before(async () => {
  fs.rmSync(work, { recursive: true, force: true });
  fs.mkdirSync(site, { recursive: true });
  // npm pack where the package lives (a copy of it, with the licence where it takes it from).
  const source = path.join(work, "repo", "engine", "explorer");
  fs.cpSync(path.join(repo, "engine", "explorer"), source, {
    recursive: true,
    filter: (f) => !/[/\\](dist|node_modules)$/.test(f) && !f.endsWith(".tgz"),
  });
  fs.copyFileSync(path.join(repo, "LICENSE"), path.join(work, "repo", "LICENSE"));
  const npm = (args, cwd) => execFileSync("npm", [...args, "--cache", path.join(work, "npm-cache"), "--no-audit", "--no-fund", "--loglevel=error"], { cwd, encoding: "utf8" });
  const tarball = npm(["pack", "--pack-destination", work], source).trim().split("\n").pop();
  fs.writeFileSync(path.join(site, "package.json"), JSON.stringify({ name: "site", private: true, type: "module" }));
  npm(["install", "--offline", path.join(work, tarball)], site);

  fs.writeFileSync(path.join(site, "nested.json"), JSON.stringify(nestedTree()));
  fs.writeFileSync(path.join(site, "columns.json"), JSON.stringify(COLUMNS));
  fs.writeFileSync(path.join(site, "sample.json"), JSON.stringify(SAMPLE));
  execFileSync(process.env.PETALON, [path.join(site, "sample.json"), "-o", path.join(site, "sample.explorer.bin")]);
  fs.writeFileSync(path.join(site, "index.html"), pageHtml(false));
  fs.writeFileSync(path.join(site, "hostile.html"), pageHtml(true));
  fs.writeFileSync(path.join(site, "weighed.json"), JSON.stringify(WEIGHED));
  fs.writeFileSync(path.join(site, "attributes.html"), attributesHtml());

  const types = { ".html": "text/html", ".js": "text/javascript", ".json": "application/json" };
  server = http.createServer((req, res) => {
    const file = path.join(site, decodeURIComponent(new URL(req.url, "http://x").pathname));
    if (!file.startsWith(site + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { "content-type": types[path.extname(file)] ?? "application/octet-stream" });
    res.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  origin = "http://127.0.0.1:" + server.address().port;

  const args = ["--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  browser = await chromium.launch({ executablePath: process.env.CHROMIUM, args });
});

after(async () => {
  await browser?.close();
  server?.close();
});

// A page with every console message above info, page error and request recorded.
async function open(file) {
  const page = await browser.newPage({ viewport: { width: 900, height: 1400 } });
  const problems = [];
  page.on("console", (m) => {
    if (m.type() === "error" || m.type() === "warning") problems.push("console " + m.type() + ": " + m.text());
  });
  page.on("pageerror", (e) => problems.push("page error: " + e.message));
  page.on("request", (r) => requests.push(r.url()));
  await page.goto(origin + "/" + file);
  await page.waitForFunction(() => window.loaded === true);
  return { page, problems };
}

const call = (page, id, method, ...args) =>
  page.evaluate(([id, method, args]) => document.getElementById(id)[method](...args), [id, method, args]);

test("the tarball holds the module, its types, a README and the licence, and depends on nothing", () => {
  const installed = path.join(site, "node_modules", "petalon-explorer");
  const manifest = JSON.parse(fs.readFileSync(path.join(installed, "package.json"), "utf8"));
  assert.equal(manifest.type, "module");
  assert.equal(manifest.license, "MIT");
  assert.equal(manifest.dependencies, undefined);
  for (const file of ["dist/petalon-explorer.js", "petalon-explorer.d.ts", "README.md", "LICENSE"])
    assert.ok(fs.existsSync(path.join(installed, file)), file);
});

test("two elements with different data draw the angles d3's partition gives the same trees", async () => {
  const { page, problems } = await open("index.html");
  const cases = [
    ["a", hierarchy(nestedTree()).sum((d) => d.value ?? 0)],
    ["b", stratifiedColumns()],
  ];
  for (const [id, root] of cases) {
    const nodes = root.descendants();
    partition().size([2 * Math.PI, 1])(root);
    const paths = nodes.map((d) => d.ancestors().reverse().map((a) => a.data.name));
    const sectors = await page.evaluate(
      ([id, paths]) => paths.map((names) => document.getElementById(id).sector(names.map((n) => n.replace(/[\\/]/g, "\\$&")).join("/"))),
      [id, paths],
    );
    let drawn = 0;
    nodes.forEach((d, k) => {
      const s = sectors[k];
      if (!s) return;
      drawn++;
      for (const [mine, theirs] of [[s.startAngle, d.x0], [s.endAngle, d.x1]])
        assert.ok(Math.abs(mine - (theirs - Math.PI / 2)) < 1e-6, `${id} ${paths[k].join("/")}: ${mine} against ${theirs - Math.PI / 2}`);
    });
    assert.ok(drawn > nodes.length * 0.5, `${id}: ${drawn} of ${nodes.length} sectors drawn`);
  }
  assert.equal(await call(page, "a", "current"), "root");
  assert.equal(await call(page, "b", "current"), "World");
  assert.deepEqual(problems, []);
  await page.close();
});

// plotly's columns as d3.stratify reads them, the top-level rows under one root; inner rows
// weigh nothing of their own.
function stratifiedColumns() {
  const rows = COLUMNS.ids.map((id, k) => ({ id, parent: COLUMNS.parents[k] || "world", name: COLUMNS.names[k], value: COLUMNS.values[k] }));
  rows.unshift({ id: "world", parent: null, name: "World", value: 0 });
  return stratify().id((d) => d.id).parentId((d) => d.parent)(rows).sum((d) => d.value);
}

test("focus() zooms and says so; hovering says which sector; a canvas of the page's own does the same", async () => {
  const { page, problems } = await open("index.html");
  await call(page, "a", "focus", "root/docs");
  assert.equal(await call(page, "a", "current"), "root/docs");
  await assert.rejects(call(page, "a", "focus", "root/nothing"));
  const s = await call(page, "a", "sector", "root/docs/TCP\\/IP.txt");
  assert.ok(Math.abs(s.endAngle - s.startAngle - 0.7 * 2 * Math.PI) < 1e-9, "the file takes 70% of docs");
  const angle = (s.startAngle + s.endAngle) / 2;
  const r = (s.innerRadius + s.outerRadius) / 2;
  await page.mouse.move(s.x + r * Math.cos(angle), s.y + r * Math.sin(angle));
  await page.waitForFunction(() => window.events.some((e) => e.type === "petalon-hover" && e.path));
  await page.mouse.move(5, 5);
  await page.waitForFunction(() => window.events.at(-1).path === null);
  // The centre goes up again, by a click.
  await page.mouse.click(s.x, s.y);
  await page.waitForFunction(() => window.events.filter((e) => e.type === "petalon-focus").length === 2);
  await page.evaluate(() => window.own.focus("root/docs"));
  const events = (await page.evaluate(() => window.events)).map(({ type, id, path, weight }) => [type, id, path, weight]);
  assert.deepEqual(events, [
    ["petalon-focus", "a", "root/docs", 1000],
    ["petalon-hover", "a", "root/docs/TCP\\/IP.txt", 700],
    ["petalon-hover", "a", null, null],
    ["petalon-focus", "a", "root", leafTotal(nestedTree())],
    ["own-focus", undefined, "root/docs", 1000],
  ]);
  assert.deepEqual(problems, []);
  await page.close();
});

function leafTotal(root) {
  let sum = 0;
  const stack = [root];
  while (stack.length) {
    const n = stack.pop();
    if (n.children) stack.push(...n.children);
    else sum += n.value;
  }
  return sum;
}

test("src loads the data file the command wrote", async () => {
  const { page, problems } = await open("index.html");
  assert.equal(await call(page, "c", "current"), "home");
  const docs = await call(page, "c", "sector", "home/docs");
  assert.ok(Math.abs(docs.endAngle - docs.startAngle - 0.5 * 2 * Math.PI) < 1e-9);
  await call(page, "c", "focus", "home/music/x.ogg");
  assert.equal(await call(page, "c", "current"), "home/music/x.ogg");
  assert.deepEqual(problems, []);
  await page.close();
});

// Each element's picture as pixels, and its box.
const pictures = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll("petalon-sunburst")].map((e) => {
      const canvas = e.shadowRoot.querySelector("canvas");
      const box = e.getBoundingClientRect();
      const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
      let hash = 0;
      for (let i = 0; i < pixels.length; i++) hash = (hash * 31 + pixels[i]) | 0;
      return { width: canvas.width, height: canvas.height, box: [box.width, box.height], hash };
    }),
  );

test("a page that resets every element and hides every canvas draws the same pictures", async () => {
  const plain = await open("index.html");
  const hostile = await open("hostile.html");
  const [mine, theirs] = [await pictures(plain.page), await pictures(hostile.page)];
  assert.deepEqual(theirs, mine);
  for (const p of mine) assert.deepEqual([p.width, p.height], [420, 380], "the element fills its container");
  assert.deepEqual([...plain.problems, ...hostile.problems], []);
  await plain.page.close();
  await hostile.page.close();
});

test("the attributes choose what the command's options choose; a bad src or data is said", async () => {
  const { page, problems } = await open("attributes.html");
  await page.waitForFunction(() => window.errors.length === 1);
  // Per element: the background, the fills of docs and music, a.txt's share of docs, whether
  // docs lies beyond the circle's edge, the canvas's height, the heading, the controls and a
  // message as shown, and the size of the picture as a PNG.
  const looks = await page.evaluate(() =>
    Object.fromEntries(
      [...document.querySelectorAll("petalon-sunburst")].map((e) => {
        const shadow = e.shadowRoot;
        const canvas = shadow.querySelector("canvas");
        const context = canvas.getContext("2d");
        const box = canvas.getBoundingClientRect();
        const at = (path) => {
          const s = e.sector(path);
          if (!s) return null;
          const angle = s.startAngle + (s.endAngle - s.startAngle) * 0.2; // beside the label
          const r = (s.innerRadius + s.outerRadius) / 2;
          return Array.from(context.getImageData(s.x + r * Math.cos(angle) - box.left, s.y + r * Math.sin(angle) - box.top, 1, 1).data.slice(0, 3));
        };
        const a = e.sector("home/docs/a.txt");
        const docs = e.sector("home/docs");
        const visible = (el) => el.checkVisibility();
        return [e.id, {
          background: Array.from(context.getImageData(1, 1, 1, 1).data.slice(0, 3)),
          docs: at("home/docs"),
          music: at("home/music"),
          share: a && docs ? (a.endAngle - a.startAngle) / (docs.endAngle - docs.startAngle) : null,
          height: canvas.height,
          heading: visible(shadow.querySelector('[role="heading"]')) ? shadow.querySelector('[role="heading"]').textContent : null,
          controls: visible(shadow.querySelector('input[type="search"]')),
          message: visible(shadow.querySelector('[role="alert"]')) ? shadow.querySelector('[role="alert"]').textContent : null,
          picture: canvas.toDataURL().length,
          beyond: docs ? docs.innerRadius >= Math.min(box.width, box.height) / 2 - 6 : null,
        }];
      }),
    ),
  );
  const plain = looks.plain;
  assert.deepEqual(plain.background, [255, 255, 255]);
  assert.equal(plain.share, 0.75);
  assert.notDeepEqual(plain.docs, plain.music, "a hue per branch");
  assert.deepEqual(looks.dark.background, [27, 27, 29]);
  assert.equal(plain.beyond, false);
  assert.equal(looks["one-level"].beyond, true, "one ring in the circle, the next beyond its edge");
  assert.ok(looks["big-font"].picture < plain.picture, "fewer labels, a smaller picture file");
  assert.equal(looks.heading.heading, "Disk use");
  assert.ok(looks.heading.height < plain.height, "the heading takes room from the picture");
  assert.equal(plain.heading, null);
  assert.deepEqual(looks.depth.docs, looks.depth.music, "one colour per ring");
  assert.equal(looks.bytes.share, 0.25, "a.txt weighs 1 byte of 4");
  assert.equal(looks.controls.controls, true);
  assert.equal(plain.controls, false);
  assert.match(looks.missing.message, /no-such\.explorer\.bin: HTTP 404/);
  assert.deepEqual(await page.evaluate(() => window.errors), [["missing", looks.missing.message]]);

  // The weight as a function, and attributes changed after the data: read again, once.
  await page.evaluate(() => {
    const e = document.getElementById("plain");
    e.weight = (d) => (d.name === "a.txt" ? 70 : d.size);
    e.setAttribute("color-by", "depth");
  });
  await page.waitForFunction(() => {
    const s = document.getElementById("plain").sector("home/docs/a.txt");
    const docs = document.getElementById("plain").sector("home/docs");
    return Math.abs((s.endAngle - s.startAngle) / (docs.endAngle - docs.startAngle) - 0.875) < 1e-12;
  });
  // Data that is no tree is refused where it is given, and the picture stays.
  const refused = await page.evaluate(() => {
    const e = document.getElementById("plain");
    e.weight = null;
    try {
      e.data = { name: "r", children: [{ name: "a", size: "12" }] };
      return null;
    } catch (error) {
      return error.message;
    }
  });
  assert.match(refused, /r\/a: "size" is "12", expected a finite number/);
  assert.equal(await call(page, "plain", "current"), "home");
  // The browser's own line for the missing file, and its advice on this test's pixel reads.
  const expected = /status of 404|willReadFrequently/;
  assert.deepEqual(problems.filter((p) => !expected.test(p)), []);
  await page.close();
});

test("no request leaves the page's own files", () => {
  const own = new Set(["/index.html", "/hostile.html", "/attributes.html", "/node_modules/petalon-explorer/dist/petalon-explorer.js",
    "/nested.json", "/columns.json", "/weighed.json", "/sample.explorer.bin", "/no-such.explorer.bin"]);
  const others = requests.filter((url) => !url.startsWith(origin + "/") || !own.has(new URL(url).pathname));
  assert.deepEqual(others, []);
});

test("the types: a file using the API compiles, one misusing it fails on each misuse", () => {
  const tsc = path.join(repo, "node_modules", "typescript", "bin", "tsc");
  const check = (file, resolution) => {
    fs.copyFileSync(path.join(TYPES, file), path.join(site, file));
    const args = [tsc, "--noEmit", "--strict", "--target", "es2022", "--module", resolution === "bundler" ? "esnext" : resolution,
      "--moduleResolution", resolution, "--lib", "es2022,dom", path.join(site, file)];
    const run = spawnSync(process.execPath, args, { cwd: site, encoding: "utf8" });
    return { status: run.status, errors: run.stdout.split("\n").filter((l) => /error TS/.test(l)) };
  };
  for (const resolution of ["bundler", "node16"]) {
    const uses = check("uses.ts", resolution);
    assert.deepEqual(uses.errors, [], resolution);
    assert.equal(uses.status, 0);
  }
  const misuses = check("misuses.ts", "bundler");
  const marked = fs.readFileSync(path.join(TYPES, "misuses.ts"), "utf8").split("\n").flatMap((l, k) => (/\/\/ error/.test(l) ? [k + 1] : []));
  const failed = [...new Set(misuses.errors.map((l) => Number(/\((\d+),\d+\)/.exec(l)[1])))];
  assert.notEqual(misuses.status, 0);
  assert.deepEqual(failed, marked, misuses.errors.join("\n"));
});
