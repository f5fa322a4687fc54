// The explorer page in a real browser (Debian's chromium through playwright-core): hover, zoom,
// the way back, search, the address, and trees of awkward shapes. One browser for every test.
// Needs PETALON (the command), WORK_DIR (a scratch folder) and CHROMIUM (the browser) in the
// environment.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { execFileSync } from "node:child_process";
import { chromium } from "playwright-core";

const work = process.env.WORK_DIR;
fs.mkdirSync(work, { recursive: true });
const VIEWPORT = { width: 800, height: 700 };

// A tree whose sectors are known: docs and music 40% each, pics 20%.
const SAMPLE = {
  name: "home",
  children: [
    { name: "docs", children: [{ name: "a.txt", size: 30 }, { name: "b.txt", size: 10 }] },
    { name: "music", children: [{ name: "x.ogg", size: 20 }, { name: "y.ogg", size: 20 }] },
    { name: "pics", children: [{ name: "Café.jpg", size: 20 }] },
  ],
};

function chainJson(n) {
  // Written as text: too deep for JSON.stringify.
  let text = "";
  for (let i = 0; i < n - 1; i++) text += `{"name":"n${i}","children":[`;
  text += `{"name":"n${n - 1}","size":1}`;
  return text + "]}".repeat(n - 1);
}

function starJson(n) {
  const leaves = [];
  for (let i = 1; i < n; i++) leaves.push({ name: "n" + i, size: 1 + (i % 97) });
  return JSON.stringify({ name: "n0", children: leaves });
}

function explorerPage(name, json) {
  const input = path.join(work, name + ".json");
  const output = path.join(work, name + ".html");
  fs.writeFileSync(input, typeof json === "string" ? json : JSON.stringify(json));
  execFileSync(process.env.PETALON, [input, "-o", output]);
  return "file://" + output;
}

let browser;
const pages = {};

before(async () => {
  pages.sample = explorerPage("sample", SAMPLE);
  pages.single = explorerPage("single", { name: "solo", size: 5 });
  pages.chain = explorerPage("chain", chainJson(10000));
  pages.star = explorerPage("star", starJson(100000));
  // playwright-core starts the browser with a fresh profile of its own, and headless.
  const args = ["--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update",
    "--disable-sync"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox"); // the sandbox refuses root
  browser = await chromium.launch({ executablePath: process.env.CHROMIUM, args });
});

after(async () => {
  await browser?.close();
});

// A page of one explorer, with every console error, page error and request other than the
// page's own file recorded.
async function open(url) {
  const page = await browser.newPage({ viewport: VIEWPORT });
  const problems = [];
  page.on("console", (m) => {
    if (m.type() === "error" || m.type() === "warning") problems.push("console " + m.type() + ": " + m.text());
  });
  page.on("pageerror", (e) => problems.push("page error: " + e.message));
  page.on("request", (r) => {
    if (r.url().split("#")[0] !== url.split("#")[0]) problems.push("request: " + r.url());
  });
  await page.goto(url);
  await page.waitForFunction(() => performance.getEntriesByName("petalon-first-picture").length > 0);
  return { page, problems };
}

// Until the movement in progress (if any) has stopped.
const settled = (page) => page.evaluate(() => window.petalon.focus(window.petalon.current()));

// A page point inside a node's sector: `along` and `out` are fractions of its angle and depth.
async function pointIn(page, nodePath, along = 0.5, out = 0.5) {
  const s = await page.evaluate((p) => window.petalon.sector(p), nodePath);
  assert.ok(s, `${nodePath} is drawn`);
  const angle = s.startAngle + (s.endAngle - s.startAngle) * along;
  const r = s.innerRadius + (s.outerRadius - s.innerRadius) * out;
  return { x: s.x + r * Math.cos(angle), y: s.y + r * Math.sin(angle), sector: s };
}

const crumbs = (page) => page.locator('nav[aria-label="breadcrumb"] li').allInnerTexts();

test("hover shows the path, the weight and the shares; the rings are centred on the canvas", async () => {
  const { page, problems } = await open(pages.sample);
  const box = await page.locator("canvas").boundingBox();
  const docs = await pointIn(page, "home/docs", 0.3, 0.4);
  assert.equal(docs.sector.x, box.x + box.width / 2);
  assert.equal(docs.sector.y, box.y + box.height / 2);
  // docs takes the first 40% of the circle, clockwise from straight up.
  assert.ok(Math.abs(docs.sector.startAngle + Math.PI / 2) < 1e-9);
  assert.ok(Math.abs(docs.sector.endAngle - docs.sector.startAngle - 0.4 * 2 * Math.PI) < 0.02);
  await page.mouse.move(docs.x, docs.y);
  const tooltip = page.getByRole("tooltip");
  await tooltip.waitFor({ state: "visible" });
  const text = await tooltip.innerText();
  assert.match(text, /^home\/docs$/m);
  assert.match(text, /^40$/m);
  assert.match(text, /40\.0% of home/);
  const pics = await pointIn(page, "home/pics/Café.jpg");
  await page.mouse.move(pics.x, pics.y);
  assert.match(await tooltip.innerText(), /home\/pics\/Café\.jpg/);
  await page.mouse.move(box.x + 2, box.y + 2);
  await tooltip.waitFor({ state: "hidden" });
  assert.deepEqual(problems, []);
  await page.close();
});

test("a click zooms in, Escape and the centre go back, the breadcrumb follows", async () => {
  const { page, problems } = await open(pages.sample);
  const before = await pointIn(page, "home/docs/a.txt", 0.5, 0.5);
  const docs = await pointIn(page, "home/docs", 0.5, 0.5);
  await page.mouse.click(docs.x, docs.y);
  await settled(page);
  assert.equal(await page.evaluate(() => window.petalon.current()), "home/docs");
  assert.deepEqual(await crumbs(page), ["home", "docs"]);
  assert.equal(await page.locator('nav[aria-label="breadcrumb"] [aria-current]').innerText(), "docs");
  // The child is now 2.5 times as wide (docs was 40% of the circle), and the angle of the point
  // that was inside it, mapped as docs now fills the circle, lies in it one ring further in.
  const after = await pointIn(page, "home/docs/a.txt", 0.5, 0.5);
  const widthBefore = before.sector.endAngle - before.sector.startAngle;
  const widthAfter = after.sector.endAngle - after.sector.startAngle;
  assert.ok(Math.abs(widthAfter / widthBefore - 2.5) < 1e-6, `${widthAfter} / ${widthBefore}`);
  const angleBefore = Math.atan2(before.y - before.sector.y, before.x - before.sector.x);
  const angleAfter = -Math.PI / 2 + ((angleBefore + Math.PI / 2) / 0.4);
  const r = (after.sector.innerRadius + after.sector.outerRadius) / 2;
  const moved = [after.sector.x + r * Math.cos(angleAfter), after.sector.y + r * Math.sin(angleAfter)];
  assert.equal(await page.evaluate(([x, y]) => window.petalon.nodeAt(x, y), moved), "home/docs/a.txt");
  assert.ok(after.sector.innerRadius < before.sector.innerRadius, "the child moved inward");

  await page.keyboard.press("Escape");
  await settled(page);
  assert.equal(await page.evaluate(() => window.petalon.current()), "home");
  assert.deepEqual(await crumbs(page), ["home"]);

  // Into music through the API, out again by a click on the centre.
  await page.evaluate(() => window.petalon.focus("home/music"));
  assert.equal(await page.evaluate(() => window.petalon.current()), "home/music");
  const centre = await page.evaluate(() => window.petalon.sector("home/music"));
  await page.mouse.click(centre.x, centre.y);
  await settled(page);
  assert.equal(await page.evaluate(() => window.petalon.current()), "home");
  // A breadcrumb part is a way back up too.
  await page.evaluate(() => window.petalon.focus("home/docs/b.txt"));
  await page.locator('nav[aria-label="breadcrumb"] button', { hasText: "docs" }).click();
  await settled(page);
  assert.equal(await page.evaluate(() => window.petalon.current()), "home/docs");
  await assert.rejects(page.evaluate(() => window.petalon.focus("home/nothing")));
  assert.deepEqual(problems, []);
  await page.close();
});

test("every frame of a zoom shows the rings (none is blank as the old focus shrinks away)", async () => {
  const { page } = await open(pages.sample);
  const frames = await page.evaluate(async () => {
    const canvas = document.querySelector("petalon-sunburst").shadowRoot.querySelector("canvas");
    const context = canvas.getContext("2d");
    const coloured = [];
    const done = window.petalon.focus("home/docs/a.txt");
    let moving = true;
    done.then(() => (moving = false));
    while (moving) {
      await new Promise((resolve) => requestAnimationFrame(resolve));
      // The row through the centre: how many of its pixels are not background.
      const row = context.getImageData(0, canvas.height >> 1, canvas.width, 1).data;
      let n = 0;
      for (let x = 0; x < row.length; x += 4) if (row[x] + row[x + 1] + row[x + 2] < 750) n++;
      coloured.push(n);
    }
    return coloured;
  });
  assert.ok(frames.length >= 3, `${frames.length} frames`);
  assert.ok(frames.every((n) => n > 20), `coloured pixels per frame: ${frames}`);
  await page.close();
});

test("search highlights and counts; Enter shows each match in turn in its parent's view, Shift+Enter back; accents fold", async () => {
  const { page, problems } = await open(pages.sample);
  const search = page.locator('input[type="search"]');
  await search.fill("TXT");
  const count = page.locator(".matches");
  assert.equal(await count.innerText(), "2 matches");
  const music = await pointIn(page, "home/music", 0.2); // beside the label
  const docs = await pointIn(page, "home/docs/a.txt", 0.2);
  await page.waitForTimeout(50); // the highlight is drawn at the next frame
  // Brightness (r + g + b) of the canvas at page points; one read of the canvas for all.
  const [faded, matched] = await page.evaluate((points) => {
    const canvas = document.querySelector("petalon-sunburst").shadowRoot.querySelector("canvas");
    const box = canvas.getBoundingClientRect();
    const scale = canvas.width / box.width;
    const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    return points.map(([x, y]) => {
      const at = (Math.round((y - box.top) * scale) * canvas.width + Math.round((x - box.left) * scale)) * 4;
      return pixels[at] + pixels[at + 1] + pixels[at + 2];
    });
  }, [[music.x, music.y], [docs.x, docs.y]]);
  assert.ok(faded > matched + 60, `sectors without a match fade (${faded} against ${matched})`);
  // Each match in its parent's view, selected (said in the live region); Shift+Enter goes back.
  const live = page.locator(".live");
  const steps = [
    ["Enter", "home/docs", "1 of 2", "a.txt, 30, 75.0% of docs"],
    ["Enter", "home/docs", "2 of 2", "b.txt, 10, 25.0% of docs"],
    ["Shift+Enter", "home/docs", "1 of 2", "a.txt, 30, 75.0% of docs"],
  ];
  for (const [key, focus, counted, said] of steps) {
    await search.press(key);
    await settled(page);
    assert.equal(await page.evaluate(() => window.petalon.current()), focus, key);
    assert.equal(await count.innerText(), counted, key);
    assert.equal(await live.textContent(), said, key);
  }
  // Accents fold as case does.
  await search.fill("CAFE");
  assert.equal(await count.innerText(), "1 match");
  await search.press("Enter");
  await settled(page);
  assert.equal(await page.evaluate(() => window.petalon.current()), "home/pics");
  assert.equal(await live.textContent(), "Café.jpg, 20, 100.0% of pics");
  await search.fill("zzz");
  assert.equal(await count.innerText(), "0 matches");
  assert.deepEqual(problems, []);
  await page.close();
});

test("the focus is kept in the address: a reload and a shared link open there", async () => {
  const { page, problems } = await open(pages.sample);
  await page.evaluate(() => window.petalon.focus("home/pics/Café.jpg"));
  const url = page.url();
  assert.match(url, /#home\/pics\/Caf%C3%A9\.jpg$/);
  await page.reload();
  await page.waitForFunction(() => performance.getEntriesByName("petalon-first-picture").length > 0);
  assert.equal(await page.evaluate(() => window.petalon.current()), "home/pics/Café.jpg");
  assert.deepEqual(await crumbs(page), ["home", "pics", "Café.jpg"]);
  const shared = await open(url);
  assert.equal(await shared.page.evaluate(() => window.petalon.current()), "home/pics/Café.jpg");
  assert.deepEqual([...problems, ...shared.problems], []);
  await shared.page.close();
  await page.close();
});

test("a single node, a 10,000-deep chain and a 100,000-leaf star open and zoom", async () => {
  const single = await open(pages.single);
  assert.equal(await single.page.evaluate(() => window.petalon.current()), "solo");
  const ring = await pointIn(single.page, "solo");
  assert.equal(await single.page.evaluate(([x, y]) => window.petalon.nodeAt(x, y), [ring.x, ring.y]), "solo");
  await single.page.mouse.click(ring.x, ring.y); // nowhere to go up to
  await single.page.keyboard.press("Escape");
  assert.equal(await single.page.evaluate(() => window.petalon.current()), "solo");
  assert.deepEqual(single.problems, []);
  await single.page.close();

  const chain = await open(pages.chain);
  const deep = Array.from({ length: 9000 }, (_, i) => "n" + i).join("/");
  await chain.page.evaluate((p) => window.petalon.focus(p), deep);
  assert.equal(await chain.page.evaluate(() => window.petalon.current()), deep);
  const next = await pointIn(chain.page, deep + "/n9000");
  assert.equal(await chain.page.evaluate(([x, y]) => window.petalon.nodeAt(x, y), [next.x, next.y]), deep + "/n9000");
  await chain.page.keyboard.press("Escape");
  await settled(chain.page);
  assert.equal(await chain.page.evaluate(() => window.petalon.current()), deep.slice(0, deep.lastIndexOf("/")));
  assert.ok((await crumbs(chain.page)).length <= 12, "a deep breadcrumb is shortened");
  assert.deepEqual(chain.problems, []);
  await chain.page.close();

  const star = await open(pages.star);
  // At the top the leaves are too thin to draw; zoomed into one, it fills the circle.
  const leaf = await pointIn(star.page, "n0", 0.5, 0.5);
  assert.equal(await star.page.evaluate(() => window.petalon.sector("n0/n500")), null);
  assert.equal(await star.page.evaluate(([x, y]) => window.petalon.nodeAt(x, y), [leaf.x, leaf.y]), "n0");
  await star.page.evaluate(() => window.petalon.focus("n0/n500"));
  const whole = await star.page.evaluate(() => window.petalon.sector("n0/n500"));
  assert.ok(Math.abs(whole.endAngle - whole.startAngle - 2 * Math.PI) < 1e-9);
  await star.page.keyboard.press("Escape");
  await settled(star.page);
  assert.equal(await star.page.evaluate(() => window.petalon.current()), "n0");
  assert.deepEqual(star.problems, []);
  await star.page.close();
});
