// Opens explorer pages and their d3 peers in Debian's chromium (headless, through playwright-core)
// and prints the time to the first picture and the frame intervals of a zoom into the largest
// first-level branch.
//   node measure.mjs CHROMIUM TREE.json LABEL=PAGE.html [LABEL=PAGE.html ...] [TREE.json ...]
// A label starting "d3" is a d3 peer page (window.peerZoom); the others have window.petalon.
// Pages whose label starts "element" import a module, which browsers load only over HTTP: they
// are served from their folder over loopback; the others are opened as files.
// DPR=2 gives the pages a HiDPI screen, CPU_THROTTLE=4 a processor four times slower (through
// the DevTools protocol): a phone or an old laptop.
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { chromium } from "playwright-core";

const [browserPath, ...rest] = process.argv.slice(2);
const VIEWPORT = { width: 900, height: 900 };
const LOAD_TIMEOUT = 300000;

function largestBranch(treeFile) {
  const root = JSON.parse(fs.readFileSync(treeFile, "utf8"));
  // Subtree weights without recursion: the trees may be deep.
  const weightOf = (top) => {
    let sum = 0;
    const stack = [top];
    while (stack.length) {
      const n = stack.pop();
      if (n.children && n.children.length) stack.push(...n.children);
      else sum += n.size || 0;
    }
    return sum;
  };
  let best = null;
  let bestWeight = -1;
  for (const child of root.children || []) {
    const w = weightOf(child);
    if (w > bestWeight) [best, bestWeight] = [child, w];
  }
  const escaped = (name) => name.replace(/[\\/]/g, "\\$&");
  return { path: escaped(root.name) + "/" + escaped(best.name), nodes: countNodes(root) };
}

function countNodes(root) {
  let n = 0;
  const stack = [root];
  while (stack.length) {
    const node = stack.pop();
    n++;
    if (node.children) stack.push(...node.children);
  }
  return n;
}

// Runs `zoom` in the page while recording every animation frame's time; returns the intervals.
async function frameIntervals(page, zoom, arg) {
  return page.evaluate(
    async ([source, value]) => {
      const times = [];
      let on = true;
      const tick = (t) => {
        times.push(t);
        if (on) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
      await new Promise((resolve) => requestAnimationFrame(resolve));
      const started = performance.now();
      await new Function("value", "return (" + source + ")(value)")(value);
      const took = performance.now() - started;
      await new Promise((resolve) => requestAnimationFrame(resolve));
      on = false;
      return { took, intervals: times.slice(1).map((t, i) => t - times[i]) };
    },
    [zoom.toString(), arg],
  );
}

function summary(intervals) {
  const sorted = [...intervals].sort((a, b) => a - b);
  const median = sorted.length ? sorted[sorted.length >> 1] : NaN;
  return { frames: sorted.length, median, max: sorted[sorted.length - 1] ?? NaN };
}

const args = ["--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
const browser = await chromium.launch({ executablePath: browserPath, args, timeout: 60000 });

const f = (v, d = 0) => (Number.isFinite(v) ? v.toFixed(d) : "-");
const zoomText = (z) =>
  z === null ? "-" : z.error ? z.error : `${z.frames} frames in ${f(z.took)} ms, ${f(z.median, 1)} / ${f(z.max, 1)} (${f(1000 / z.median)} fps)`;
console.log("| nodes | page | file bytes (per node) | first picture ms | zoom in: frames, median / max interval ms (fps) | zoom out: same |");
console.log("|---|---|---|---|---|---|");

// A step that may crash the page (the peer runs out of memory on big trees): its figures or why not.
async function attempt(step) {
  try {
    return await step();
  } catch (e) {
    return { error: "failed: " + String(e.message).split("\n")[0] };
  }
}

// Files below the folders of the element pages, over loopback.
const served = new Map(); // folder -> origin
async function urlOf(label, file) {
  if (!label.startsWith("element")) return "file://" + file;
  const folder = path.dirname(file);
  if (!served.has(folder)) {
    const types = { ".html": "text/html", ".js": "text/javascript" };
    const server = http.createServer((req, res) => {
      const f = path.join(folder, decodeURIComponent(new URL(req.url, "http://x").pathname));
      if (!f.startsWith(folder + path.sep) || !fs.existsSync(f)) return res.writeHead(404).end();
      res.writeHead(200, { "content-type": types[path.extname(f)] ?? "application/octet-stream" });
      fs.createReadStream(f).pipe(res);
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    server.unref();
    served.set(folder, "http://127.0.0.1:" + server.address().port);
  }
  return served.get(folder) + "/" + path.basename(file);
}

// The bytes a page needs: the page, and the data file its element loads.
function bytesOf(file) {
  const html = fs.readFileSync(file, "utf8");
  const src = /<petalon-sunburst src="([^"]+)"/.exec(html);
  return fs.statSync(file).size + (src ? fs.statSync(path.join(path.dirname(file), src[1])).size : 0);
}

const groups = [];
for (const arg of rest) {
  if (!arg.includes("=")) groups.push({ tree: arg, pages: [] });
  else groups.at(-1).pages.push([arg.slice(0, arg.indexOf("=")), arg.slice(arg.indexOf("=") + 1)]);
}

for (const { tree: treeFile, pages } of groups) {
  const { path: branch, nodes } = largestBranch(treeFile);
  for (const [kind, file] of pages) {
    const page = await browser.newPage({ viewport: VIEWPORT, deviceScaleFactor: Number(process.env.DPR || 1) });
    if (process.env.CPU_THROTTLE) {
      const cdp = await page.context().newCDPSession(page);
      await cdp.send("Emulation.setCPUThrottlingRate", { rate: Number(process.env.CPU_THROTTLE) });
    }
    const mine = !kind.startsWith("d3");
    const mark = mine ? "petalon-first-picture" : "peer-first-picture";
    const first = await attempt(async () => {
      await page.goto(await urlOf(kind, file), { timeout: LOAD_TIMEOUT });
      await page.waitForFunction((m) => performance.getEntriesByName(m).length > 0, mark, { timeout: LOAD_TIMEOUT, polling: 100 });
      return page.evaluate((m) => performance.getEntriesByName(m)[0].startTime, mark);
    });
    let zoomIn = null;
    let zoomOut = null;
    if (typeof first === "number") {
      await page.waitForTimeout(500); // let idle work settle
      const measured = async (zoom, arg) => {
        const z = await frameIntervals(page, zoom, arg);
        return { took: z.took, ...summary(z.intervals) };
      };
      zoomIn = await attempt(() => (mine ? measured((p) => window.petalon.focus(p), branch) : measured(() => window.peerZoom(), null)));
      if (mine) zoomOut = await attempt(() => measured((p) => window.petalon.focus(p), branch.slice(0, branch.indexOf("/"))));
    }
    const bytes = bytesOf(file);
    const firstText = typeof first === "number" ? f(first) : first.error;
    console.log(`| ${nodes.toLocaleString("en-US")} | ${kind} | ${bytes.toLocaleString("en-US")} (${f(bytes / nodes, 1)}) | ${firstText} | ${zoomText(zoomIn)} | ${zoomText(zoomOut)} |`);
    await page.close().catch(() => {});
  }
}
await browser.close();
