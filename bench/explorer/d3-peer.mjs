// Writes the peer page: a zoomable sunburst in the style of the d3 gallery (one SVG path and
// one label per node, d3 transitions, three rings visible), with d3 and the tree inline.
//   node d3-peer.mjs TREE.json OUT.html
import fs from "node:fs";

const [input, output] = process.argv.slice(2);
// The package exports no file path; its bundled copy sits beside its main entry.
const d3Source = fs.readFileSync(new URL("../../node_modules/d3/dist/d3.min.js", import.meta.url), "utf8");
const tree = fs.readFileSync(input, "utf8").trim().replace(/</g, "\\u003c");

const script = String.raw`
const data = JSON.parse(document.getElementById("tree").textContent);
const width = 900;
const radius = width / 6;
const format = d3.format(",d");
const color = d3.scaleOrdinal(d3.quantize(d3.interpolateRainbow, (data.children || []).length + 1));
const hierarchy = d3.hierarchy(data).sum((d) => d.size || 0).sort((a, b) => b.value - a.value);
const root = d3.partition().size([2 * Math.PI, hierarchy.height + 1])(hierarchy);
root.each((d) => (d.current = d));
const arc = d3.arc()
  .startAngle((d) => d.x0).endAngle((d) => d.x1)
  .padAngle((d) => Math.min((d.x1 - d.x0) / 2, 0.005)).padRadius(radius * 1.5)
  .innerRadius((d) => d.y0 * radius).outerRadius((d) => Math.max(d.y0 * radius, d.y1 * radius - 1));
const arcVisible = (d) => d.y1 <= 3 && d.y0 >= 1 && d.x1 > d.x0;
const labelVisible = (d) => d.y1 <= 3 && d.y0 >= 1 && (d.y1 - d.y0) * (d.x1 - d.x0) > 0.03;
function labelTransform(d) {
  const x = ((d.x0 + d.x1) / 2) * 180 / Math.PI;
  const y = ((d.y0 + d.y1) / 2) * radius;
  return "rotate(" + (x - 90) + ") translate(" + y + ",0) rotate(" + (x < 180 ? 0 : 180) + ")";
}
const svg = d3.create("svg").attr("viewBox", [-width / 2, -width / 2, width, width]).style("font", "10px sans-serif");
const path = svg.append("g").selectAll("path").data(root.descendants().slice(1)).join("path")
  .attr("fill", (d) => { while (d.depth > 1) d = d.parent; return color(d.data.name); })
  .attr("fill-opacity", (d) => (arcVisible(d.current) ? (d.children ? 0.6 : 0.4) : 0))
  .attr("pointer-events", (d) => (arcVisible(d.current) ? "auto" : "none"))
  .attr("d", (d) => arc(d.current));
path.filter((d) => d.children).style("cursor", "pointer").on("click", clicked);
path.append("title").text((d) => d.ancestors().map((a) => a.data.name).reverse().join("/") + "\n" + format(d.value));
const label = svg.append("g").attr("pointer-events", "none").attr("text-anchor", "middle").style("user-select", "none")
  .selectAll("text").data(root.descendants().slice(1)).join("text")
  .attr("dy", "0.35em").attr("fill-opacity", (d) => +labelVisible(d.current))
  .attr("transform", (d) => labelTransform(d.current)).text((d) => d.data.name);
const parent = svg.append("circle").datum(root).attr("r", radius).attr("fill", "none").attr("pointer-events", "all").on("click", clicked);
function clicked(event, p) {
  parent.datum(p.parent || root);
  root.each((d) => (d.target = {
    x0: Math.max(0, Math.min(1, (d.x0 - p.x0) / (p.x1 - p.x0))) * 2 * Math.PI,
    x1: Math.max(0, Math.min(1, (d.x1 - p.x0) / (p.x1 - p.x0))) * 2 * Math.PI,
    y0: Math.max(0, d.y0 - p.depth),
    y1: Math.max(0, d.y1 - p.depth),
  }));
  const t = svg.transition().duration(750);
  path.transition(t)
    .tween("data", (d) => { const i = d3.interpolate(d.current, d.target); return (u) => (d.current = i(u)); })
    .filter(function (d) { return +this.getAttribute("fill-opacity") || arcVisible(d.target); })
    .attr("fill-opacity", (d) => (arcVisible(d.target) ? (d.children ? 0.6 : 0.4) : 0))
    .attr("pointer-events", (d) => (arcVisible(d.target) ? "auto" : "none"))
    .attrTween("d", (d) => () => arc(d.current));
  label.filter(function (d) { return +this.getAttribute("fill-opacity") || labelVisible(d.target); }).transition(t)
    .attr("fill-opacity", (d) => +labelVisible(d.target))
    .attrTween("transform", (d) => () => labelTransform(d.current));
  window.peerTransition = t.end();
}
// The benchmark zooms into the largest first-level branch, as a click on it would.
window.peerZoom = () => {
  const node = path.filter((d) => d === root.children[0]).node();
  node.dispatchEvent(new MouseEvent("click", { bubbles: true }));
  return window.peerTransition;
};
document.body.append(svg.node());
requestAnimationFrame(() => requestAnimationFrame(() => performance.mark("peer-first-picture")));
`;

fs.writeFileSync(output, `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>d3 zoomable sunburst</title>
<style>body { margin: 0; } svg { display: block; width: 100vmin; height: 100vmin; margin: auto; }</style></head>
<body>
<script type="application/json" id="tree">${tree}</script>
<script>${d3Source}</script>
<script>${script}</script>
</body></html>
`);
