// The explorer for everyone, in Debian's chromium through playwright-core: the keyboard alone,
// the accessibility tree and axe's rules, the list of children, a phone's taps and small
// windows, print, the dark theme, Back and Forward, and names holding "/" and "%".
// Needs PETALON, WORK_DIR and CHROMIUM in the environment.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { createRequire } from "node:module";
import { execFileSync } from "node:child_process";
import { chromium } from "playwright-core";

const work = process.env.WORK_DIR;
fs.mkdirSync(work, { recursive: true });
const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

// docs and music 40 each, pics 20; every leaf at depth 2, so the picture is a full disc.
const SAMPLE = {
  name: "home",
  children: [
    { name: "docs", children: [{ name: "a.txt", size: 30 }, { name: "b.txt", size: 10 }] },
    { name: "music", children: [{ name: "x.ogg", size: 20 }, { name: "y.ogg", size: 20 }] },
    { name: "pics", children: [{ name: "Café.jpg", size: 20 }] },
  ],
};
// "TCP" holding "IP" beside "TCP/IP": a path joined without escapes finds the wrong one.
const SLASHES = {
  name: "net",
  children: [
    { name: "TCP", children: [{ name: "IP", size: 5 }] },
    { name: "TCP/IP", children: [{ name: "50%/x", size: 3 }, { name: "a\\b", size: 2 }] },
  ],
};

function explorerPage(name, input) {
  const file = path.join(work, name + ".json");
  const output = path.join(work, name + ".html");
  if (typeof input === "string") fs.copyFileSync(input, file);
  else fs.writeFileSync(file, JSON.stringify(input));
  execFileSync(process.env.PETALON, [file, "-o", output]);
  return "file://" + output;
}

let browser;
const pages = {};

before(async () => {
  pages.sample = explorerPage("sample", SAMPLE);
  pages.slashes = explorerPage("slashes", SLASHES);
  // Leaves in growing order of size: the list's largest come last in the data.
  pages.star = explorerPage("star", { name: "s", children: Array.from({ length: 500 }, (_, i) => ({ name: "f" + i, size: i + 1 })) });
  pages.deep = explorerPage("filesystem", path.join(import.meta.dirname, "../../../examples/filesystem.json"));
  const args = ["--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  browser = await chromium.launch({ executablePath: process.env.CHROMIUM, args });
});

after(async () => {
  await browser?.close();
});

// A page in a context of its own (viewport, touch, colour scheme), with its problems recorded.
async function open(url, context = {}) {
  const ctx = await browser.newContext({ viewport: { width: 1000, height: 700 }, ...context });
  const page = await ctx.newPage();
  const problems = [];
  page.on("console", (m) => {
    if (m.type() === "error" || m.type() === "warning") problems.push("console " + m.type() + ": " + m.text());
  });
  page.on("pageerror", (e) => problems.push("page error: " + e.message));
  await page.goto(url);
  await page.waitForFunction(() => performance.getEntriesByName("petalon-first-picture").length > 0);
  return { page, problems, close: () => ctx.close() };
}

const settled = (page) => page.evaluate(() => window.petalon.focus(window.petalon.current()));
const current = (page) => page.evaluate(() => window.petalon.current());
const live = (page) => page.locator(".live").textContent();

test("the keyboard alone: Tab reaches the picture, arrows select, Enter zooms, Escape and Backspace go up", async () => {
  const { page, problems, close } = await open(pages.sample);
  // The natural order of Tab stops: the breadcrumb, the search, the switches, the picture.
  const stops = [];
  for (let k = 0; k < 5; k++) {
    await page.keyboard.press("Tab");
    stops.push(await page.evaluate(() => {
      const e = document.querySelector("petalon-sunburst").shadowRoot.activeElement;
      return e ? e.getAttribute("aria-label") || e.textContent : null;
    }));
  }
  assert.deepEqual(stops, ["home", "Search names", "Dark", "Save PNG", "Sunburst of home"]);
  // Each step: the key, then current(), the live region and the tooltip's first line.
  const steps = [
    ["ArrowDown", "home", "docs, 40, 40.0% of home, 2 items inside", "home/docs"],
    ["ArrowRight", "home", "music, 40, 40.0% of home, 2 items inside", "home/music"],
    ["ArrowRight", "home", "pics, 20, 20.0% of home, 1 item inside", "home/pics"],
    ["ArrowRight", "home", "docs, 40, 40.0% of home, 2 items inside", "home/docs"], // round the circle
    ["ArrowLeft", "home", "pics, 20, 20.0% of home, 1 item inside", "home/pics"],
    ["ArrowLeft", "home", "music, 40, 40.0% of home, 2 items inside", "home/music"],
    ["ArrowDown", "home", "x.ogg, 20, 50.0% of music", "home/music/x.ogg"],
    ["ArrowUp", "home", "music, 40, 40.0% of home, 2 items inside", "home/music"],
    ["Enter", "home/music", "Zoomed to music, 40, 40.0% of home, 2 items inside", null],
    ["ArrowDown", "home/music", "x.ogg, 20, 50.0% of music", "home/music/x.ogg"],
    ["ArrowRight", "home/music", "y.ogg, 20, 50.0% of music", "home/music/y.ogg"],
    [" ", "home/music/y.ogg", "Zoomed to y.ogg, 20, 50.0% of music", null],
    ["Escape", "home/music", "Zoomed to music, 40, 40.0% of home, 2 items inside", "home/music/y.ogg"],
    ["Backspace", "home", "Zoomed to home, 100, 3 items inside", "home/music"],
    ["ArrowRight", "home", "pics, 20, 20.0% of home, 1 item inside", "home/pics"],
    ["Enter", "home/pics", "Zoomed to pics, 20, 20.0% of home, 1 item inside", null],
    ["Home", "home", "Zoomed to home, 100, 3 items inside", null],
  ];
  for (const [key, focus, said, tip] of steps) {
    await page.keyboard.press(key);
    await settled(page);
    assert.equal(await current(page), focus, key);
    assert.equal(await live(page), said, key);
    const tooltip = page.locator('[role="tooltip"]');
    if (tip) assert.equal(await tooltip.locator(".path").textContent(), tip, key);
    else assert.equal(await tooltip.isVisible(), false, key);
  }
  // The selection is outlined: the picture differs from the one without it.
  await page.keyboard.press("ArrowDown");
  await settled(page);
  const picture = () => page.evaluate(() => document.querySelector("petalon-sunburst").shadowRoot.querySelector("canvas").toDataURL());
  const outlined = await picture();
  await page.keyboard.press("ArrowUp"); // the focus selected: no outline
  await page.waitForTimeout(50);
  assert.ok((await picture()) !== outlined, "the selection is outlined");
  // Backspace in the search box edits the text and goes nowhere.
  await page.evaluate(() => window.petalon.focus("home/docs"));
  await page.locator('input[type="search"]').fill("ab");
  await page.locator('input[type="search"]').press("Backspace");
  await settled(page);
  assert.equal(await current(page), "home/docs");
  assert.equal(await page.locator('input[type="search"]').inputValue(), "a");
  assert.deepEqual(problems, []);
  await close();
});

test("the accessibility tree: a named picture, a live region, the list of children by size; axe finds nothing", async () => {
  for (const colorScheme of ["light", "dark"]) {
    const { page, problems, close } = await open(pages.sample, { colorScheme });
    await page.evaluate(() => window.petalon.focus("home/docs"));
    const tree = await page.locator("petalon-sunburst").ariaSnapshot();
    for (const line of [
      '- navigation "breadcrumb":',
      '- button "home"',
      '- button "docs"',
      '- searchbox "Search names"',
      `- button "Dark"${colorScheme === "dark" ? " [pressed]" : ""}`,
      '- button "Save PNG"',
      '- application "Sunburst of home/docs"',
      '- list "Inside docs, by size":',
      '- button "a.txt 30 75.0%"',
      '- button "b.txt 10 25.0%"',
      "- status: Zoomed to docs, 40, 40.0% of home, 2 items inside",
    ])
      assert.ok(tree.includes(line), `${colorScheme}: ${line} in\n${tree}`);
    assert.ok(tree.indexOf('"a.txt') < tree.indexOf('"b.txt'), "by size");
    await page.addScriptTag({ content: axeSource });
    const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ["violations"] }));
    const violations = result.violations.map((v) => v.id + ": " + v.nodes.map((n) => n.target.join(" ")).join(", "));
    assert.deepEqual(violations, [], colorScheme);
    assert.deepEqual(problems, []);
    await close();
  }
});

test("the list: the focus's children by size, each button zooms and selects as the keyboard does", async () => {
  const { page, close } = await open(pages.sample);
  const names = () => page.locator(".list li .name").allTextContents();
  assert.deepEqual(await names(), ["docs", "music", "pics"]);
  assert.equal(await page.locator(".list .where").textContent(), "home");
  await page.locator(".list button", { hasText: "music" }).focus();
  assert.equal(await page.locator(".list button[aria-current]").textContent(), "music4040.0%");
  assert.equal(await live(page), "music, 40, 40.0% of home, 2 items inside");
  await page.locator(".list button", { hasText: "music" }).click();
  await settled(page);
  assert.equal(await current(page), "home/music");
  assert.deepEqual(await names(), ["x.ogg", "y.ogg"]);
  assert.equal(await page.locator(".list .where").textContent(), "home/music");
  // The picture's selection marks its row.
  await page.locator("canvas").focus();
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("ArrowRight");
  assert.equal(await page.locator(".list button[aria-current] .name").textContent(), "y.ogg");
  await close();
  // Many children: the largest 200, then how many more.
  const star = await open(pages.star);
  const rows = await star.page.locator(".list li").allTextContents();
  assert.equal(rows.length, 201);
  assert.match(rows[0], /^f499/);
  assert.match(rows[199], /^f300/);
  assert.equal(rows[200], "and 300 smaller items");
  assert.equal(await star.page.locator(".list summary").textContent(), "s: 500 items by size");
  await star.close();
});

// Every text the canvas draws, from the page's first script on.
const RECORD_TEXTS = () => {
  window.drawnTexts = [];
  const fillText = CanvasRenderingContext2D.prototype.fillText;
  CanvasRenderingContext2D.prototype.fillText = function (text, ...rest) {
    window.drawnTexts.push(text);
    return fillText.call(this, text, ...rest);
  };
};

test("phones and small windows: labels are drawn; a tap shows the tooltip, a second tap zooms", async () => {
  for (const [width, height] of [[390, 700], [600, 400], [1400, 900]]) {
    const ctx = await browser.newContext({ viewport: { width, height }, hasTouch: true, isMobile: width < 700 });
    const page = await ctx.newPage();
    await page.addInitScript(RECORD_TEXTS);
    await page.goto(pages.deep);
    await page.waitForFunction(() => performance.getEntriesByName("petalon-first-picture").length > 0);
    // Beyond the centre's name and total, sectors' labels: first-level names, radial or a
    // character at a time along the arc.
    const texts = await page.evaluate(() => window.drawnTexts);
    const labels = texts.filter((t) => t !== "home" && !/^[\d,]+$/.test(t));
    assert.ok(labels.length >= 20, `${width}x${height}: ${labels.length} label glyphs or names: ${labels.slice(0, 10)}`);
    assert.ok(texts.includes("Videos") || texts.includes("V"), `${width}x${height}: the largest branch is labelled`);
    if (width < 700) {
      const s = await page.evaluate(() => window.petalon.sector("home/Videos"));
      const angle = s.startAngle + (s.endAngle - s.startAngle) * 0.3;
      const r = (s.innerRadius + s.outerRadius) / 2;
      const at = { x: s.x + r * Math.cos(angle), y: s.y + r * Math.sin(angle) };
      await page.touchscreen.tap(at.x, at.y);
      const tooltip = page.locator('[role="tooltip"]');
      await tooltip.waitFor({ state: "visible" });
      assert.equal(await tooltip.locator(".path").textContent(), "home/Videos");
      assert.equal(await current(page), "home", "the first tap only tells");
      await page.touchscreen.tap(at.x, at.y);
      await settled(page);
      assert.equal(await current(page), "home/Videos", "the second zooms");
      // The list is folded away under the picture, one line high.
      const list = await page.locator("details.list").evaluate((d) => [d.open, d.getBoundingClientRect().height]);
      assert.equal(list[0], false);
      assert.ok(list[1] < 40, `the folded list is ${list[1]} px high`);
    }
    await ctx.close();
  }
});

// The box of the pixels that are not near white in a PPM (P6) picture.
function inkBox(ppm) {
  const header = ppm.toString("latin1", 0, 40).split(/\s+/);
  const [width, height] = [Number(header[1]), Number(header[2])];
  const start = ppm.length - width * height * 3;
  let [left, top, right, bottom] = [width, height, -1, -1];
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const p = start + (y * width + x) * 3;
      if (ppm[p] + ppm[p + 1] + ppm[p + 2] > 720) continue;
      left = Math.min(left, x);
      right = Math.max(right, x);
      top = Math.min(top, y);
      bottom = Math.max(bottom, y);
    }
  }
  return { width: right - left + 1, height: bottom - top + 1 };
}

test("print: the picture on paper is round, sized to the page, at the printer's resolution", async () => {
  const { page, close } = await open(pages.sample, { viewport: { width: 1400, height: 500 } });
  for (const format of ["A4", "Letter"]) {
    const pdf = path.join(work, "print-" + format + ".pdf");
    await page.pdf({ path: pdf, format });
    execFileSync("pdftoppm", ["-r", "50", "-singlefile", pdf, pdf]);
    const box = inkBox(fs.readFileSync(pdf + ".ppm"));
    const aspect = box.width / box.height;
    assert.ok(Math.abs(aspect - 1) <= 0.01, `${format}: the circle is ${box.width} by ${box.height}`);
    assert.ok(box.width > 300, `${format}: the circle is ${box.width} px wide at 50 dpi, of a page about 410`);
  }
  // The picture printed is drawn for paper, not the window's bitmap stretched.
  const side = await page.locator("img.print").evaluate((img) => img.naturalWidth);
  assert.ok(side >= 2000, `printed from a picture of ${side} px`);
  await close();
});

test("dark mode: the system's scheme, the switch, and the theme attribute", async () => {
  const { page, close } = await open(pages.sample, { colorScheme: "dark" });
  const background = () =>
    page.evaluate(() => {
      const canvas = document.querySelector("petalon-sunburst").shadowRoot.querySelector("canvas");
      return Array.from(canvas.getContext("2d").getImageData(2, 2, 1, 1).data.slice(0, 3));
    });
  assert.deepEqual(await background(), [27, 27, 29]);
  await page.emulateMedia({ colorScheme: "light" });
  await page.waitForTimeout(100);
  assert.deepEqual(await background(), [255, 255, 255], "auto follows the system");
  await page.locator(".theme-switch").click();
  await page.waitForTimeout(100);
  assert.deepEqual(await background(), [27, 27, 29], "the switch");
  assert.equal(await page.locator("petalon-sunburst").getAttribute("theme"), "dark");
  assert.equal(await page.locator(".theme-switch").getAttribute("aria-pressed"), "true");
  await page.locator("petalon-sunburst").evaluate((e) => e.setAttribute("theme", "light"));
  await page.waitForTimeout(100);
  assert.deepEqual(await background(), [255, 255, 255]);
  await close();
});

test("Back and Forward go up and down the zooms; a link to no node opens at its nearest ancestor and says so", async () => {
  const { page, problems, close } = await open(pages.sample);
  await page.evaluate(() => window.petalon.focus("home/docs"));
  await page.evaluate(() => window.petalon.focus("home/docs/a.txt"));
  assert.match(page.url(), /#home\/docs\/a\.txt$/);
  const moves = [
    ["goBack", "home/docs"],
    ["goBack", "home"],
    ["goForward", "home/docs"],
    ["goForward", "home/docs/a.txt"],
  ];
  for (const [move, focus] of moves) {
    await page[move]();
    await page.waitForFunction((f) => window.petalon.current() === f, focus);
    await settled(page);
  }
  await page.goto(pages.sample + "#home/docs/gone/deeper");
  await page.waitForFunction(() => performance.getEntriesByName("petalon-first-picture").length > 0);
  assert.equal(await current(page), "home/docs");
  assert.match(page.url(), /#home\/docs$/);
  assert.equal(await page.locator(".notice").textContent(), "No node has the path home/docs/gone/deeper; showing home/docs.");
  assert.deepEqual(problems, []);
  await close();
});

test('names holding "/", "\\" and "%": paths, links, reloads and focus() name one node each', async () => {
  const { page, problems, close } = await open(pages.slashes);
  const cases = [
    // path as scripts give it, the link's fragment, the breadcrumb's last part
    ["net/TCP\\/IP", "net/TCP%2FIP", "TCP/IP"],
    ["net/TCP/IP", "net/TCP/IP", "IP"],
    ["net/TCP\\/IP/50%\\/x", "net/TCP%2FIP/50%25%2Fx", "50%/x"],
    ["net/TCP\\/IP/a\\\\b", "net/TCP%2FIP/a%5Cb", "a\\b"],
  ];
  for (const [nodePath, fragment, crumb] of cases) {
    await page.evaluate((p) => window.petalon.focus(p), nodePath);
    assert.equal(await current(page), nodePath);
    assert.equal(new URL(page.url()).hash, "#" + fragment);
    assert.equal(await page.locator('nav button[aria-current="location"]').textContent(), crumb);
    await page.reload();
    await page.waitForFunction(() => performance.getEntriesByName("petalon-first-picture").length > 0);
    assert.equal(await current(page), nodePath, "after a reload");
  }
  // A link followed in the page, and one opened fresh.
  await page.evaluate(() => (location.hash = "#net/TCP%2FIP"));
  await page.waitForFunction(() => window.petalon.current() === "net/TCP\\/IP");
  const fresh = await open(pages.slashes + "#net/TCP%2FIP/50%25%2Fx");
  assert.equal(await current(fresh.page), "net/TCP\\/IP/50%\\/x");
  await fresh.close();
  // The hover shows names as they are.
  await page.evaluate(() => window.petalon.focus("net"));
  await page.waitForTimeout(50);
  const s = await page.evaluate(() => window.petalon.sector("net/TCP\\/IP"));
  const angle = s.startAngle + (s.endAngle - s.startAngle) * 0.3;
  const r = (s.innerRadius + s.outerRadius) / 2;
  await page.mouse.move(s.x + r * Math.cos(angle), s.y + r * Math.sin(angle));
  assert.equal(await page.locator('[role="tooltip"] .path').textContent(), "net/TCP/IP");
  await assert.rejects(page.evaluate(() => window.petalon.focus("net/TCP\\x")), /no node has the path/);
  assert.deepEqual(problems, []);
  await close();
});
