// Writes the pages that measure <petalon-sunburst> as a web page uses it: one loading the
// command's data file (src), one giving it the tree as a nested object, parsed from JSON inline
// as d3's page has it. Both import the package's module from beside them, expose the element as
// window.petalon and set the "petalon-first-picture" mark once the frame with the picture is
// produced, as the command's page does.
//   node element-pages.mjs TREE.json TREE.explorer.bin MODULE.js OUT-SRC.html OUT-DATA.html
import fs from "node:fs";
import path from "node:path";

const [tree, data, module, srcPage, dataPage] = process.argv.slice(2);
const folder = path.dirname(srcPage);
fs.copyFileSync(module, path.join(folder, "petalon-explorer.js"));

const page = (body, script) => `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>petalon-sunburst</title><link rel="icon" href="data:,">
<style>html, body { height: 100%; margin: 0; }</style></head>
<body>${body}
<script type="module">
import "./petalon-explorer.js";
const chart = document.querySelector("petalon-sunburst");
${script}
window.petalon = chart;
chart.ready.then(() => requestAnimationFrame(() => requestAnimationFrame(() => performance.mark("petalon-first-picture"))));
</script>
</body></html>
`;

fs.writeFileSync(srcPage, page(`<petalon-sunburst src="${path.relative(folder, data)}"></petalon-sunburst>`, ""));
const json = fs.readFileSync(tree, "utf8").trim().replace(/</g, "\\u003c");
fs.writeFileSync(
  dataPage,
  page(`<petalon-sunburst></petalon-sunburst>\n<script type="application/json" id="tree">${json}</script>`,
    'chart.data = JSON.parse(document.getElementById("tree").textContent);'),
);
