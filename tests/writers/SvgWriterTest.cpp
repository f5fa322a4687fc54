// The SVG picture: a well-formed document, square and centred, with sectors, tooltips, labels
// that fit, and the caption for left-out sectors.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <numbers>

#include "engine/output/CairoModule.h"
#include "engine/output/SvgWriter.h"
#include "tests/writers/WriterTestSupport.h"

using namespace petalon;
using writertest::XmlElement;

namespace {

using std::numbers::pi;

std::string svgOf(const InputTree& tree, const PictureOptions& options = {}) {
  std::ostringstream out;
  writeSvg(out, tree, options);
  return out.str();
}

std::unique_ptr<XmlElement> parsed(const std::string& svg) {
  std::string error;
  auto doc = writertest::parseXml(svg, &error);
  EXPECT_TRUE(doc) << error << "\n" << svg.substr(0, 2000);
  if (doc) {
    EXPECT_EQ(doc->name, "svg");
  }
  return doc;
}

// The sector paths: those with a tooltip (label paths in <defs> have none).
std::vector<const XmlElement*> sectors(const XmlElement& svg) {
  std::vector<const XmlElement*> out;
  for (const XmlElement* p : svg.all("path"))
    if (p->child("title")) out.push_back(p);
  return out;
}

// An annular sector's outline as the layout samples it: inner arc forward, outer arc back.
std::vector<vlm::Coord> sector(double a1, double a2, double r, double thickness, int slices = 6) {
  std::vector<vlm::Coord> points;
  for (int i = 0; i < slices; ++i) {
    const double a = a1 + (a2 - a1) * i / (slices - 1);
    points.emplace_back(float(r * std::cos(a)), float(r * std::sin(a)), 0.0f);
  }
  for (int i = 0; i < slices; ++i) {
    const double a = a2 - (a2 - a1) * i / (slices - 1);
    points.emplace_back(float((r + thickness) * std::cos(a)), float((r + thickness) * std::sin(a)), 0.0f);
  }
  return points;
}

std::vector<vlm::Coord> arc(double a1, double a2, double r, int points = 7) {
  std::vector<vlm::Coord> out;
  for (int i = 0; i < points; ++i) {
    const double a = a1 + (a2 - a1) * i / (points - 1);
    out.emplace_back(float(r * std::cos(a)), float(r * std::sin(a)), 0.0f);
  }
  return out;
}

// A root ring and two first-level sectors: "top" over the upper half, "bottom" over the lower
// one (screen coordinates: y grows downwards, so angles in (0, π) lie below the centre).
InputTree twoHalves(const std::string& topName = "top", const std::string& bottomName = "bottom") {
  InputTree tree = writertest::makeTree({-1, 0, 0}, {"root", topName, bottomName}, {2, 1, 1});
  auto* poly = writertest::polygons(tree);
  auto* paths = writertest::labelPaths(tree);
  auto* sizes = writertest::labelSizes(tree);
  poly->setNodeValue(vlm::node(0), sector(-pi / 2, 3 * pi / 2, 5, 10, 54));
  poly->setNodeValue(vlm::node(1), sector(-pi, 0, 16, 10, 29));
  poly->setNodeValue(vlm::node(2), sector(0, pi, 16, 10, 29));
  paths->setNodeValue(vlm::node(1), arc(-3 * pi / 4, -pi / 4, 21, 21));
  paths->setNodeValue(vlm::node(2), arc(pi / 4, 3 * pi / 4, 21, 21));
  sizes->setNodeValue(vlm::node(1), std::vector<double>(21, 5));
  sizes->setNodeValue(vlm::node(2), std::vector<double>(21, 5));
  return tree;
}

TEST(SvgWriter, SquareViewBoxCentredOnTheRingsAndHoldingEverySector) {
  InputTree tree = twoHalves();
  auto svg = parsed(svgOf(tree));
  ASSERT_TRUE(svg);
  const std::vector<double> box = writertest::numbersIn(svg->attr("viewBox"));
  ASSERT_EQ(box.size(), 4u);
  EXPECT_EQ(box[2], box[3]);
  EXPECT_DOUBLE_EQ(box[0], -box[2] / 2);
  EXPECT_DOUBLE_EQ(box[1], -box[3] / 2);
  EXPECT_GT(box[2] / 2, 26.0);       // the outer ring
  EXPECT_LT(box[2] / 2, 26.0 * 1.1); // with a small margin only
  const auto paths = sectors(*svg);
  ASSERT_EQ(paths.size(), 3u);
  for (const XmlElement* p : paths) {
    const std::string d = p->attr("d");
    EXPECT_EQ(d.front(), 'M');
    EXPECT_EQ(d.back(), 'Z');
    for (double v : writertest::numbersIn(d)) EXPECT_LE(std::fabs(v), box[2] / 2);
  }
  // The root is the centre disc: the centre, then its polygon's outer arc.
  const std::vector<double> disc = writertest::numbersIn(paths[0]->attr("d"));
  ASSERT_EQ(disc.size(), 2u * (1 + 54));
  EXPECT_EQ(disc[0], 0);
  EXPECT_EQ(disc[1], 0);
  for (std::size_t i = 2; i < disc.size(); i += 2) EXPECT_NEAR(std::hypot(disc[i], disc[i + 1]), 15, 0.01) << i;
  // Without it, the ring round the empty hole is its polygon.
  PictureOptions ring;
  ring.centreDisc = false;
  auto withRing = parsed(svgOf(tree, ring));
  ASSERT_TRUE(withRing);
  EXPECT_EQ(writertest::numbersIn(sectors(*withRing)[0]->attr("d")).size(), 2u * 108);
}

TEST(SvgWriter, BranchesHaveTheirOwnHuesAndTheRootIsNeutral) {
  // Root, two first-level branches, and a child of each: four distinct fills, the child lighter.
  InputTree tree = writertest::makeTree({-1, 0, 0, 1, 2}, {"r", "a", "b", "a1", "b1"}, {2, 1, 1, 1, 1});
  auto* poly = writertest::polygons(tree);
  poly->setNodeValue(vlm::node(0), sector(-pi / 2, 3 * pi / 2, 5, 10));
  poly->setNodeValue(vlm::node(1), sector(-pi / 2, pi / 2, 16, 10));
  poly->setNodeValue(vlm::node(2), sector(pi / 2, 3 * pi / 2, 16, 10));
  poly->setNodeValue(vlm::node(3), sector(-pi / 2, pi / 2, 27, 10));
  poly->setNodeValue(vlm::node(4), sector(pi / 2, 3 * pi / 2, 27, 10));
  auto svg = parsed(svgOf(tree));
  ASSERT_TRUE(svg);
  const auto paths = sectors(*svg);
  ASSERT_EQ(paths.size(), 5u);
  const auto rgb = [](const XmlElement* p) {
    const std::string f = p->attr("fill");
    EXPECT_EQ(f.size(), 7u);
    return std::array<int, 3>{std::stoi(f.substr(1, 2), nullptr, 16), std::stoi(f.substr(3, 2), nullptr, 16),
                              std::stoi(f.substr(5, 2), nullptr, 16)};
  };
  // Drawn parents first: root, a, a1, b, b1.
  const auto root = rgb(paths[0]), a = rgb(paths[1]), a1 = rgb(paths[2]), b = rgb(paths[3]), b1 = rgb(paths[4]);
  EXPECT_EQ(paths[2]->child("title")->text, "r/a/a1: 1");
  EXPECT_TRUE(root[0] == root[1] && root[1] == root[2]) << "grey root";
  EXPECT_NE(a, b);
  const auto sum = [](const std::array<int, 3>& c) { return c[0] + c[1] + c[2]; };
  EXPECT_GT(sum(a1), sum(a));
  EXPECT_GT(sum(b1), sum(b));
  // Outward a branch keeps roughly its hue; the two branches lie far apart on the wheel.
  const auto hue = [](const std::array<int, 3>& c) {
    const double r = c[0], g = c[1], b = c[2];
    return std::atan2(std::sqrt(3.0) * (g - b), 2 * r - g - b) * 180 / pi;
  };
  const auto apart = [](double x, double y) {
    const double d = std::fabs(std::fmod(x - y + 540.0, 360.0) - 180.0);
    return d;
  };
  EXPECT_LT(apart(hue(a1), hue(a)), 40);
  EXPECT_LT(apart(hue(b1), hue(b)), 40);
  EXPECT_GT(apart(hue(a), hue(b)), 90);
  // Separators: a thin white stroke on the group of sectors.
  const XmlElement* group = svg->child("g");
  ASSERT_TRUE(group);
  EXPECT_EQ(group->attr("stroke"), "#ffffff");
  EXPECT_LT(std::stod(group->attr("stroke-width")), 0.01 * writertest::numbersIn(svg->attr("viewBox"))[2]);
}

TEST(SvgWriter, TooltipsShowTheFullPathAndWeight) {
  InputTree tree = writertest::makeTree({-1, 0, 1}, {"home", "docs & <stuff>", "cv.pdf"}, {3 * 1048576.0, 3 * 1048576.0, 1536});
  auto* poly = writertest::polygons(tree);
  poly->setNodeValue(vlm::node(0), sector(-pi / 2, 3 * pi / 2, 5, 10));
  poly->setNodeValue(vlm::node(1), sector(-pi / 2, 3 * pi / 2, 16, 10));
  poly->setNodeValue(vlm::node(2), sector(-pi / 2, 3 * pi / 2, 27, 10));
  {
    auto svg = parsed(svgOf(tree));
    ASSERT_TRUE(svg);
    const auto paths = sectors(*svg);
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[0]->child("title")->text, "home: 3,145,728");
    EXPECT_EQ(paths[2]->child("title")->text, "home/docs & <stuff>/cv.pdf: 1,536");
  }
  // Weights in a unit of bytes are shown in that unit's family: binary, or decimal.
  const struct {
    const char* unit;
    const char* root;
    const char* leaf;
  } units[] = {{"bytes", "home: 3 MiB", "home/docs & <stuff>/cv.pdf: 1.5 KiB"},
               {"KiB", "home: 3 GiB", "home/docs & <stuff>/cv.pdf: 1.5 MiB"},
               {"kB", "home: 3.1 GB", "home/docs & <stuff>/cv.pdf: 1.5 MB"},
               {"MB", "home: 3.1 TB", "home/docs & <stuff>/cv.pdf: 1.5 GB"}};
  for (const auto& u : units) {
    tree.unit = *weightUnitNamed(u.unit);
    auto svg = parsed(svgOf(tree));
    ASSERT_TRUE(svg);
    const auto paths = sectors(*svg);
    EXPECT_EQ(paths[0]->child("title")->text, u.root);
    EXPECT_EQ(paths[2]->child("title")->text, u.leaf);
  }
}

TEST(SvgWriter, DeepTooltipsKeepTheEndOfThePath) {
  std::vector<int> parents{-1};
  std::vector<std::string> names{"root"};
  for (int i = 1; i < 400; ++i) {
    parents.push_back(i - 1);
    names.push_back("level" + std::to_string(i));
  }
  InputTree tree = writertest::makeTree(parents, names, std::vector<double>(400, 1));
  auto* poly = writertest::polygons(tree);
  for (unsigned i = 0; i < 400; ++i) poly->setNodeValue(vlm::node(i), sector(-pi / 2, 3 * pi / 2, 5 + 11 * i, 10));
  const std::string text = svgOf(tree, {});
  auto svg = parsed(text);
  ASSERT_TRUE(svg);
  const std::string deepest = sectors(*svg).back()->child("title")->text;
  EXPECT_LT(deepest.size(), 400u);
  EXPECT_EQ(deepest.rfind("\u2026/level", 0), 0u) << deepest;
  EXPECT_NE(deepest.find("/level398/level399: 1"), std::string::npos);
  EXPECT_LT(text.size(), 400u * 2000); // grows with the node count, not with depth squared
}

TEST(SvgWriter, ArcLabelsFollowTheirPathUprightShortenedWhereTheyDoNotFit) {
  // "top" fits on the upper right quarter; a 200-letter name on the lower half is cut to what
  // fits at the floor.
  InputTree tree = writertest::makeTree({-1, 0, 0, 0}, {"r", "top", std::string(200, 'w'), "rest"}, {8, 2, 4, 2});
  writertest::shapeLikeTheLayout(tree);
  auto svg = parsed(svgOf(tree));
  ASSERT_TRUE(svg);
  const auto texts = svg->all("textPath");
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0]->text, "top");
  EXPECT_EQ(texts[1]->text.rfind("www", 0), 0u);
  EXPECT_LT(texts[1]->text.size(), 200u);
  EXPECT_EQ(texts[1]->text.substr(texts[1]->text.size() - 3), "\u2026");
  // Each follows an arc on the ring's middle circle from left to right: the upper one
  // clockwise, the lower one turned round, so that neither stands on its head.
  for (const XmlElement* p : svg->all("path")) {
    if (p->attr("id").empty()) continue;
    const std::string d = p->attr("d");
    EXPECT_NE(d.find('A'), std::string::npos);
    const std::vector<double> v = writertest::numbersIn(d); // x1 y1 r r rot large sweep x2 y2
    ASSERT_EQ(v.size(), 9u);
    EXPECT_LT(v[0], v[7]) << d;
    EXPECT_NEAR(v[2], 21, 0.01);
    EXPECT_EQ(v[6], v[1] < 0 ? 1 : 0) << d;
  }

  PictureOptions none;
  none.labels = false;
  auto bare = parsed(svgOf(tree, none));
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->all("text").empty());
  EXPECT_TRUE(bare->all("defs").empty());
}

TEST(SvgWriter, RadialLabelsAreRotatedTextReadingOutwardOrInward) {
  // Two thin sectors centred right and left of the centre (18 degrees each), between wider ones.
  InputTree tree = writertest::makeTree({-1, 0, 0, 0, 0, 0}, {"r", "a", "east", "b", "west", "c"}, {40, 9, 2, 18, 2, 9});
  writertest::shapeLikeTheLayout(tree);
  auto svg = parsed(svgOf(tree));
  ASSERT_TRUE(svg);
  std::map<std::string, double> rotation;
  for (const XmlElement* t : svg->all("text")) {
    const std::string transform = t->attr("transform");
    if (transform.empty()) continue;
    ASSERT_EQ(transform.rfind("rotate(", 0), 0u);
    rotation[t->text] = writertest::numbersIn(transform)[0];
  }
  ASSERT_EQ(rotation.size(), 2u);
  EXPECT_NEAR(rotation["east"], 0, 0.01);
  EXPECT_NEAR(rotation["west"], 0, 0.01); // turned round, not upside down
}

TEST(SvgWriter, MinAngleAndMaxDepthLeaveOutSectorsAndTheCaptionCountsThem) {
  // Root (weight 100) with a wide child (90, two children 60 and 30) and a narrow one (10, with
  // two children): at 1 radian the narrow child and its two children are left out.
  InputTree tree = writertest::makeTree({-1, 0, 0, 1, 1, 2, 2}, {"r", "wide", "narrow", "w1", "w2", "n1", "n2"},
                                        {100, 90, 10, 60, 30, 5, 5});
  auto* poly = writertest::polygons(tree);
  for (unsigned i = 0; i < 7; ++i) poly->setNodeValue(vlm::node(i), sector(0.1 * i, 0.1 * i + 0.05, 5 + 11 * (i > 0) + 11 * (i > 2), 10));
  PictureOptions o;
  o.minAngle = 1.0;
  auto svg = parsed(svgOf(tree, o));
  ASSERT_TRUE(svg);
  EXPECT_EQ(sectors(*svg).size(), 4u);
  bool caption = false;
  for (const XmlElement* t : svg->all("text"))
    if (t->text == "3 sectors narrower than 1 rad not shown") caption = true;
  EXPECT_TRUE(caption);

  o.maxDepth = 1;
  svg = parsed(svgOf(tree, o));
  ASSERT_TRUE(svg);
  EXPECT_EQ(sectors(*svg).size(), 2u);
  caption = false;
  for (const XmlElement* t : svg->all("text"))
    if (t->text == "1 sector narrower than 1 rad not shown") caption = true;
  EXPECT_TRUE(caption) << "only sectors within the drawn depth count";

  o = PictureOptions();
  o.maxDepth = 0;
  svg = parsed(svgOf(tree, o));
  ASSERT_TRUE(svg);
  EXPECT_EQ(sectors(*svg).size(), 1u);
  for (const XmlElement* t : svg->all("text"))
    EXPECT_EQ(t->text.find("not shown"), std::string::npos) << "nothing left out for narrowness, no caption";
}

TEST(SvgWriter, TitleAndHostileNamesStayWellFormed) {
  const std::string hostile = std::string("<b>&amp;\"x\"\x01\xFF]]>", 16);
  InputTree tree = twoHalves(hostile, "ok");
  PictureOptions o;
  o.title = "Q&A <2025>";
  const std::string text = svgOf(tree, o);
  auto svg = parsed(text);
  ASSERT_TRUE(svg);
  EXPECT_EQ(svg->child("title")->text, "Q&A <2025>");
  bool shown = false;
  for (const XmlElement* t : svg->all("text"))
    if (t->text == "Q&A <2025>") shown = true;
  EXPECT_TRUE(shown);
  EXPECT_EQ(sectors(*svg)[1]->child("title")->text, "root/<b>&amp;\"x\"\uFFFD\uFFFD]]>: 1");
  // The title takes room at the top; the view box stays square and centred.
  const std::vector<double> box = writertest::numbersIn(svg->attr("viewBox"));
  EXPECT_EQ(box[2], box[3]);
  EXPECT_DOUBLE_EQ(box[0], -box[2] / 2);
}

TEST(SvgWriter, LaidOutTreeDrawsEverySectorWithLabelsWhereTheyFit) {
  InputTree tree = writertest::layOut(R"({"name":"root","children":[
      {"name":"big","children":[{"name":"x","size":50},{"name":"y","size":30}]},
      {"name":"medium","size":15},
      {"name":"a-name-far-too-long-for-its-small-sector","size":0.5}]})");
  auto svg = parsed(svgOf(tree));
  ASSERT_TRUE(svg);
  EXPECT_EQ(sectors(*svg).size(), 6u);
  std::set<std::string> labels;
  for (const XmlElement* t : svg->all("text")) labels.insert(t->allText());
  EXPECT_TRUE(labels.count("root"));
  EXPECT_TRUE(labels.count("big"));
  EXPECT_TRUE(labels.count("medium"));
  EXPECT_FALSE(labels.count("a-name-far-too-long-for-its-small-sector"));
}

// Thirty-two small files beside a big one: each is too narrow to give a share of itself to a
// separator, so none gets one, and they are painted after the separated sectors, whose
// separators they would otherwise vanish under.
TEST(SvgWriter, NarrowSectorsGetNoSeparatorAndArePaintedOverTheirNeighbours) {
  std::vector<int> parents{-1, 0};
  std::vector<std::string> names{"folder", "big"};
  std::vector<double> weights{1032, 1000};
  for (int i = 0; i < 32; ++i) {
    parents.push_back(0);
    names.push_back("f" + std::to_string(i));
    weights.push_back(1);
  }
  InputTree tree = writertest::makeTree(parents, names, weights);
  writertest::shapeLikeTheLayout(tree);
  auto svg = parsed(svgOf(tree));
  ASSERT_TRUE(svg);
  std::vector<const XmlElement*> groups;
  for (const XmlElement* g : svg->all("g"))
    if (!g->all("title").empty()) groups.push_back(g);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0]->attr("stroke"), "#ffffff");
  const double scale = 800 / writertest::numbersIn(svg->attr("viewBox"))[2];
  EXPECT_NEAR(std::stod(groups[0]->attr("stroke-width")) * scale, 1.0, 0.01) << "1 px at 800 px";
  EXPECT_TRUE(groups[1]->attr("stroke").empty());
  std::set<std::string> first, second;
  for (const XmlElement* p : sectors(*groups[0])) first.insert(p->child("title")->text);
  for (const XmlElement* p : sectors(*groups[1])) second.insert(p->child("title")->text);
  EXPECT_EQ(first, (std::set<std::string>{"folder: 1,032", "folder/big: 1,000"}));
  EXPECT_EQ(second.size(), 32u);
  EXPECT_TRUE(second.count("folder/f31: 1"));
}

// By default what is under a quarter of a pixel is left out, with everything below it, and
// counted; --min-angle 0 draws every sector.
TEST(SvgWriter, SectorsTooNarrowToSeeAreLeftOutUnlessEverythingIsAsked) {
  std::vector<int> parents{-1, 0, 0};
  std::vector<std::string> names{"r", "big", "tiny folder"};
  std::vector<double> weights{1000103, 1000000, 3};
  for (int i = 0; i < 3; ++i) {
    parents.push_back(2);
    names.push_back("in" + std::to_string(i));
    weights.push_back(1);
  }
  for (int i = 0; i < 100; ++i) {
    parents.push_back(0);
    names.push_back("speck" + std::to_string(i));
    weights.push_back(1);
  }
  InputTree tree = writertest::makeTree(parents, names, weights);
  writertest::shapeLikeTheLayout(tree);
  const auto captions = [](const XmlElement& svg) {
    std::vector<std::string> out;
    for (const XmlElement* t : svg.all("text"))
      if (t->text.find("not shown") != std::string::npos) out.push_back(t->text);
    return out;
  };
  auto svg = parsed(svgOf(tree));
  ASSERT_TRUE(svg);
  EXPECT_EQ(sectors(*svg).size(), 2u);
  EXPECT_EQ(captions(*svg), std::vector<std::string>{"104 sectors under 0.25 px wide not shown"});

  PictureOptions everything;
  everything.minAngle = 0;
  svg = parsed(svgOf(tree, everything));
  ASSERT_TRUE(svg);
  EXPECT_EQ(sectors(*svg).size(), parents.size());
  EXPECT_TRUE(captions(*svg).empty());

  // A larger picture shows more: the tiny folder's outer arc is 3e-6 of the circle.
  PictureOptions large;
  large.sizePx = 40000;
  svg = parsed(svgOf(tree, large));
  ASSERT_TRUE(svg);
  EXPECT_GT(sectors(*svg).size(), 2u);
}

// In a very deep tree the outer rings are thinner than a quarter of a pixel even when the
// picture ends there: they are left out and counted, unless everything is asked for.
TEST(SvgWriter, RingsTooThinToSeeAreLeftOut) {
  const int depth = 2000;
  std::vector<int> parents;
  for (int i = 0; i < depth; ++i) parents.push_back(i - 1);
  InputTree tree = writertest::makeTree(parents, std::vector<std::string>(depth, "n"), std::vector<double>(depth, 1));
  writertest::shapeLikeTheLayout(tree); // ring d: 10 units thick, 15 + 11 d from the centre
  auto svg = parsed(svgOf(tree));
  ASSERT_TRUE(svg);
  const std::size_t drawn = sectors(*svg).size();
  // Ring d is 10 of 2 (15 + 11 d) * 1.03 units of an 800 px picture; a quarter pixel up to d = 1410.
  EXPECT_NEAR(static_cast<double>(drawn), 1411, 3);
  const std::string caption = std::to_string(depth - drawn) + " sectors under 0.25 px wide not shown";
  bool counted = false;
  for (const XmlElement* t : svg->all("text")) counted |= t->text == caption;
  EXPECT_TRUE(counted) << caption;
  PictureOptions everything;
  everything.minAngle = 0;
  svg = parsed(svgOf(tree, everything));
  ASSERT_TRUE(svg);
  EXPECT_EQ(sectors(*svg).size(), static_cast<std::size_t>(depth));
}

// What the SVG shows is what was planned, at the planned size in pixels: never below the floor
// however the sizes are rounded in the file, at any picture size.
TEST(SvgWriter, LabelsComeOutAtTheirPlannedPixelSize) {
  InputTree tree = writertest::layOut(R"({"name":"City budget","children":[
      {"name":"Education","children":[{"name":"Primary and secondary schools","size":412.5},{"name":"Libraries, archives","size":38.2}]},
      {"name":"Health","children":[{"name":"Clinics","size":120},{"name":"Mental health","size":33.3}]},
      {"name":"Administration","children":[{"name":"Human resources","size":12.1},{"name":"Council and mayor","size":6.4}]}]})");
  for (double size : {300.0, 800.0, 1234.0}) {
    PictureOptions o;
    o.sizePx = size;
    const TreeIndex index(*tree.graph);
    const std::unique_ptr<TextWidths> widths = pictureTextWidths();
    const Picture plan = planPicture(tree, index, o, *widths);
    auto svg = parsed(svgOf(tree, o));
    ASSERT_TRUE(svg);
    EXPECT_EQ(std::stod(svg->attr("width")), size);
    const double scale = size / writertest::numbersIn(svg->attr("viewBox"))[2];
    std::map<std::string, double> shown;
    for (const XmlElement* t : svg->all("text")) {
      if (!t->attributes.count("font-size")) continue;
      shown[t->allText()] = std::stod(t->attr("font-size")) * scale;
    }
    ASSERT_FALSE(plan.labels.empty());
    for (const PlacedLabel& l : plan.labels) {
      ASSERT_TRUE(shown.count(l.text)) << l.text;
      EXPECT_GE(shown[l.text], o.minFontPx) << l.text << " at " << size;
      EXPECT_NEAR(shown[l.text], l.fontPx, 0.01) << l.text << " at " << size;
    }
  }
}

// The layout raises the leaves to its floor and sums those; people are shown the input's sums.
TEST(SvgWriter, TooltipsOfALaidOutTreeShowTheInputsOwnSums) {
  InputTree tree = writertest::layOut(R"({"name":"flare","children":[
      {"name":"a","size":0.0011},{"name":"b","size":0.0011},
      {"name":"refunds","children":[{"name":"r1","size":-4800000},{"name":"r2","size":3525179}]}]})");
  PictureOptions everySector; // the floored leaves are far too narrow to be seen
  everySector.minAngle = 0;
  auto svg = parsed(svgOf(tree, everySector));
  ASSERT_TRUE(svg);
  std::set<std::string> titles;
  for (const XmlElement* p : sectors(*svg)) titles.insert(p->child("title")->text);
  EXPECT_TRUE(titles.count("flare: -1,274,820.9978"));
  EXPECT_TRUE(titles.count("flare/a: 0.0011"));
  EXPECT_TRUE(titles.count("flare/refunds: -1,274,821"));
  EXPECT_TRUE(titles.count("flare/refunds/r1: -4,800,000"));
}

} // namespace

namespace {

TEST(SvgWriter, GraphWithoutLayoutOrNodesStillGivesAValidDocument) {
  for (const std::vector<int>& parents : {std::vector<int>{}, std::vector<int>{-1, 0}}) {
    InputTree tree = writertest::makeTree(parents, {"r", "c"}, {1, 1});
    auto svg = parsed(svgOf(tree));
    ASSERT_TRUE(svg);
    EXPECT_TRUE(sectors(*svg).empty());
    const std::vector<double> box = writertest::numbersIn(svg->attr("viewBox"));
    ASSERT_EQ(box.size(), 4u);
    EXPECT_GT(box[2], 0);
  }
}

} // namespace
