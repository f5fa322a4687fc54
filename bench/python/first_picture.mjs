// The time from navigation to the first picture of a page in Debian's chromium (headless, through
// playwright-core): the explorer's own mark, or the first slice plotly.js draws.
//   node first_picture.mjs CHROMIUM petalon|plotly PAGE.html
import { chromium } from "playwright-core";

const [executablePath, tool, page] = process.argv.slice(2);
const args = ["--disable-gpu", "--no-first-run", "--disable-background-networking"];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox"); // the sandbox refuses root
const browser = await chromium.launch({ executablePath, args });
try {
  const tab = await browser.newPage({ viewport: { width: 900, height: 900 } });
  await tab.goto("file://" + page, { waitUntil: "commit", timeout: 600000 });
  const shown =
    tool === "petalon"
      ? () => performance.getEntriesByName("petalon-first-picture").length > 0
      : () => document.querySelectorAll("g.slice path").length > 0;
  await tab.waitForFunction(shown, null, { timeout: Number(process.env.TIMEOUT_MS || 600000), polling: "raf" });
  const ms = await tab.evaluate(() =>
    performance.getEntriesByName("petalon-first-picture")[0]?.startTime ?? performance.now());
  console.log(`${(ms / 1000).toFixed(2)} s`);
} finally {
  await browser.close();
}
