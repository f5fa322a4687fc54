// plotly's documented Eve example drawn by plotly.js itself (Debian's, from python3-plotly) in
// Debian's chromium, against the command's layout of the same table with --branch-values: every
// person's sector spans the share of the circle plotly gives it. Needs PETALON, WORK_DIR,
// CHROMIUM and PLOTLY_JS in the environment.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { execFileSync } from "node:child_process";
import { chromium } from "playwright-core";

const work = process.env.WORK_DIR;
fs.mkdirSync(work, { recursive: true });

const labels = ["Eve", "Cain", "Seth", "Enos", "Noam", "Abel", "Awan", "Enoch", "Azura"];
const parents = ["", "Eve", "Eve", "Seth", "Seth", "Eve", "Eve", "Awan", "Eve"];
// plotly's documentation gives these values for each branchvalues.
const cases = [
  { mode: "remainder", values: [10, 14, 12, 10, 2, 6, 6, 4, 4] },
  { mode: "total", values: [65, 14, 12, 10, 2, 6, 6, 4, 4] },
];

let browser;
before(async () => {
  const args = ["--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox"); // the sandbox refuses root
  browser = await chromium.launch({ executablePath: process.env.CHROMIUM, args });
});
after(async () => browser?.close());

// Each person's angle in the command's JSON output (its "." leaves left out: plotly draws none).
function commandAngles(mode, values) {
  const input = path.join(work, `eve-${mode}.csv`);
  const output = path.join(work, `eve-${mode}.json`);
  const rows = labels.map((label, i) => `${label},${parents[i]},${values[i]}`);
  fs.writeFileSync(input, ["labels,parents,values", ...rows, ""].join("\n"));
  execFileSync(process.env.PETALON, [input, "--branch-values", mode, "-o", output], { stdio: ["ignore", "ignore", "pipe"] });
  const angles = {};
  for (const node of JSON.parse(fs.readFileSync(output, "utf8")).nodes)
    if (node.name !== ".") angles[node.name] = node.endAngle - node.startAngle;
  return angles;
}

// Each sector's angle as plotly.js lays it out and draws it.
async function plotlyAngles(mode, values) {
  const page = await browser.newPage();
  await page.setContent("<div id='plot' style='width:500px;height:500px'></div>");
  await page.addScriptTag({ path: process.env.PLOTLY_JS });
  const angles = await page.evaluate(async (trace) => {
    const plot = document.getElementById("plot");
    await globalThis.Plotly.newPlot(plot, [trace]);
    const out = {};
    for (const slice of plot.querySelectorAll("g.slice")) {
      const sector = slice.__data__;
      out[sector.data.data.label] = sector.x1 - sector.x0;
    }
    return out;
  }, { type: "sunburst", labels, parents, values, branchvalues: mode });
  await page.close();
  return angles;
}

for (const { mode, values } of cases) {
  test(`--branch-values ${mode} gives each sector plotly's angle`, async () => {
    const theirs = await plotlyAngles(mode, values);
    const ours = commandAngles(mode, values);
    assert.deepEqual(Object.keys(theirs).sort(), [...labels].sort());
    assert.deepEqual(Object.keys(ours).sort(), [...labels].sort());
    for (const label of labels)
      assert.ok(Math.abs(ours[label] - theirs[label]) < 1e-6, `${label}: ${ours[label]} against plotly's ${theirs[label]}`);
  });
}
