// The explorer as the example notebook shows it (the figure's HTML output, kept by
// test_notebook.py in WORK_DIR/notebook), in Debian's chromium through playwright-core: the page
// in the iframe draws its rings and zooms, with no console error and no request beyond itself.
// Needs WORK_DIR and CHROMIUM in the environment.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { chromium } from "playwright-core";

const output = "file://" + path.join(process.env.WORK_DIR, "notebook", "output.html");
let browser;

before(async () => {
  const args = ["--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update",
    "--disable-sync"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox"); // the sandbox refuses root
  browser = await chromium.launch({ executablePath: process.env.CHROMIUM, args });
});

after(async () => {
  await browser?.close();
});

// The share of the canvas's pixels that are not the page's background.
const paintedShare = (frame) =>
  frame.evaluate(() => {
    const canvas = document.querySelector("petalon-sunburst").shadowRoot.querySelector("canvas");
    const copy = document.createElement("canvas");
    copy.width = canvas.width;
    copy.height = canvas.height;
    const context = copy.getContext("2d");
    context.drawImage(canvas, 0, 0);
    const { data } = context.getImageData(0, 0, copy.width, copy.height);
    let painted = 0;
    for (let i = 0; i < data.length; i += 4) if (data[i + 3] > 0 && (data[i] < 245 || data[i + 1] < 245 || data[i + 2] < 245)) painted++;
    return painted / (data.length / 4);
  });

test("the notebook's figure draws in its iframe and zooms", async () => {
  const page = await browser.newPage({ viewport: { width: 900, height: 700 } });
  const problems = [];
  page.on("console", (m) => {
    if (m.type() === "error" || m.type() === "warning") problems.push("console " + m.type() + ": " + m.text());
  });
  page.on("pageerror", (e) => problems.push("page error: " + e.message));
  page.on("request", (r) => {
    if (!r.url().startsWith(output) && r.url() !== "about:srcdoc") problems.push("request: " + r.url());
  });
  await page.goto(output);
  const handle = await page.waitForSelector("iframe.petalon-explorer");
  const frame = await handle.contentFrame();
  await frame.waitForFunction(() => performance.getEntriesByName("petalon-first-picture").length > 0);
  const box = await handle.boundingBox();
  assert.ok(box.width > 800 && box.height > 500, `the iframe is ${box.width} x ${box.height}`);
  assert.ok((await paintedShare(frame)) > 0.2, "the rings are drawn");

  const before = await frame.evaluate(() => window.petalon.sector("all/Europe/France"));
  assert.ok(before, "France is drawn");
  await frame.evaluate(() => window.petalon.focus("all/Europe"));
  assert.equal(await frame.evaluate(() => window.petalon.current()), "all/Europe");
  const after = await frame.evaluate(() => window.petalon.sector("all/Europe/France"));
  const width = (s) => s.endAngle - s.startAngle;
  // Europe was 245.5 of 495.5: zoomed, its children share the whole circle.
  assert.ok(Math.abs(width(after) / width(before) - 495.5 / 245.5) < 1e-6, `${width(after)} / ${width(before)}`);
  assert.ok((await paintedShare(frame)) > 0.2, "the zoomed rings are drawn");
  await page.screenshot({ path: path.join(process.env.WORK_DIR, "notebook", "zoomed.png") });
  assert.deepEqual(problems, []);
  await page.close();
});
