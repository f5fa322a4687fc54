// End-to-end tests of the input forms as other tools publish them: the weight key, the warnings
// that keep a picture from being silently wrong, tables and records in every layout, ncdu exports.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <numbers>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <simdjson.h>

#include "CommandFixture.h"

namespace fs = std::filesystem;

namespace {

using petalon::test::Outcome;
using petalon::test::slurp;

// Each node of the command's JSON output under its path of names ("root/docs/a.md"): what the
// layout made of it, without the ids that number the nodes.
std::map<std::string, std::string> nodesByPath(const std::string& json) {
  simdjson::dom::parser parser;
  simdjson::dom::element doc;
  std::map<std::string, std::string> out;
  if (parser.parse(json).get(doc)) return out;
  std::vector<std::string> paths;
  for (simdjson::dom::element n : doc["nodes"].get_array()) {
    const std::string name(std::string_view(n["name"].get_string()));
    const simdjson::dom::element parent = n["parent"].value();
    const std::string path = parent.is_null() ? name : paths.at(std::size_t(std::uint64_t(parent))) + "/" + name;
    paths.push_back(path);
    std::string value;
    for (const char* key : {"depth", "weight", "polygon", "labelPath", "labelSizes", "position", "size", "shape"})
      value += std::string(key) + "=" + simdjson::minify(n[key].value()) + " ";
    out[path] = value;
  }
  return out;
}

// The weight the layout gave each node, by path.
std::map<std::string, double> weightsByPath(const std::string& json) {
  simdjson::dom::parser parser;
  simdjson::dom::element doc;
  std::map<std::string, double> out;
  if (parser.parse(json).get(doc)) return out;
  std::vector<std::string> paths;
  for (simdjson::dom::element n : doc["nodes"].get_array()) {
    const std::string name(std::string_view(n["name"].get_string()));
    const simdjson::dom::element parent = n["parent"].value();
    paths.push_back(parent.is_null() ? name : paths.at(std::size_t(std::uint64_t(parent))) + "/" + name);
    out[paths.back()] = double(n["weight"]);
  }
  return out;
}

std::size_t lines(const std::string& s) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')); }

class InputForms : public petalon::test::CommandTest {
protected:
  // Runs on the input with the arguments, writing JSON; the output's text, or "" on failure.
  Outcome toJson(const fs::path& input, std::vector<std::string> args = {}) {
    const fs::path out = dir / "out.json";
    fs::remove(out);
    args.insert(args.begin(), {input.string(), "-o", out.string()});
    Outcome o = run(args);
    o.out = o.status == 0 ? slurp(out) : "";
    return o;
  }
};

const char* const NESTED = R"({"name":"root","children":[
  {"name":"docs","children":[{"name":"guide.md","size":1200},{"name":"api.md","size":800}]},
  {"name":"src","children":[{"name":"main.cpp","size":3000}]},
  {"name":"README","size":500}]})";

} // namespace

// Without --weight the first of size, value, values that a leaf has; else a count; each said.
TEST_F(InputForms, WeightKeyIsLookedForAndSaid) {
  struct Case {
    std::string name, content;
    std::vector<std::string> args;
    std::map<std::string, double> weights; // some nodes' weights in the output
    std::vector<std::string> said;         // parts of the one line on standard error; none: silent
  } cases[] = {
      {"size.json", NESTED, {}, {{"root", 5500}}, {}},
      {"flare.json", R"({"name":"flare","children":[{"name":"a","value":3938},{"name":"b","value":3812}]})", {},
       {{"flare", 7750}, {"flare/a", 3938}}, {"flare.json: leaf weights from \"value\" (no leaf has \"size\")"}},
      {"plotly.csv", "ids,labels,parents,values\nA,Eve,,\nB,Cain,A,14\nC,Seth,A,12\n", {},
       {{"Eve", 26}, {"Eve/Cain", 14}}, {"plotly.csv: leaf weights from \"values\" (no leaf has \"size\" or \"value\")"}},
      {"none.json", R"({"name":"r","children":[{"name":"a"},{"name":"b","children":[{"name":"c"},{"name":"d"}]}]})", {},
       {{"r", 3}, {"r/b", 2}}, {"warning: ", "none.json: no leaf has \"size\", \"value\" or \"values\"", "a count of leaves"}},
      {"count.json", NESTED, {"--count"}, {{"root", 4}, {"root/docs", 2}}, {}},
      {"bytes.csv", "path,size,bytes\nr/a,1,10\nr/b,2,20\n", {"--weight", "bytes"}, {{"r", 30}}, {}},
  };
  for (const Case& c : cases) {
    const Outcome o = toJson(file(c.name, c.content), c.args);
    ASSERT_EQ(o.status, 0) << c.name << ": " << o.err;
    const auto weights = weightsByPath(o.out);
    for (const auto& [path, weight] : c.weights) EXPECT_DOUBLE_EQ(weights.at(path), weight) << c.name << " " << path;
    EXPECT_EQ(lines(o.err), c.said.empty() ? 0u : 1u) << o.err;
    for (const std::string& part : c.said) EXPECT_NE(o.err.find(part), std::string::npos) << o.err;
  }
}

// Weights that the picture would not show as given: one warning line each, with the count, the
// first such node and its place.
TEST_F(InputForms, DoubtfulWeightsWarnOnceWithTheFirstNode) {
  struct Case {
    std::string name, content;
    std::vector<std::string> said;
  } cases[] = {
      {"missing.json", "{\"name\":\"r\",\"children\":[{\"name\":\"a\",\"size\":1},\n {\"name\":\"b\"},{\"name\":\"c\"}]}",
       {"warning: ", "missing.json:2:2: at $.children[1]", "2 of 3 leaves have no \"size\"", "(\"r/b\")"}},
      {"budget.csv", "path,size\nbudget/pay,5000000\nbudget/refunds,-4800000\nbudget/fees,0\nbudget/tax,1\n",
       {"warning: ", "budget.csv:3:", "2 leaves weigh less than the layout's floor", "(\"budget/refunds\": -4,800,000)"}},
      {"inner.csv", "id,parent,size\nr,,\na,r,7\nb,a,1\n",
       {"warning: ", "inner.csv:3:", "1 node with children has a \"size\" of its own", "(\"r/a\": 7)", "leaves it out"}},
      {"records.json", "[{\"id\":\"r\"},{\"id\":\"x\",\"parent\":\"r\",\"size\":-1},{\"id\":\"y\",\"parent\":\"r\",\"size\":2}]",
       {"records.json:1:13: at $[1]", "1 leaf weighs less than the layout's floor", "(\"r/x\": -1)"}},
  };
  for (const Case& c : cases) {
    const Outcome o = toJson(file(c.name, c.content));
    EXPECT_EQ(o.status, 0) << c.name << ": " << o.err;
    EXPECT_EQ(lines(o.err), 1u) << o.err;
    for (const std::string& part : c.said) EXPECT_NE(o.err.find(part), std::string::npos) << o.err;
  }
  // The totals shown keep the input's own weights: 5,000,000 - 4,800,000 + 0 + 1.
  const Outcome svg = run({(dir / "budget.csv").string()});
  EXPECT_NE(svg.out.find("<title>budget: 200,001</title>"), std::string::npos);
}

// Tables and records as plotly, d3 and vega publish them.
TEST_F(InputForms, TablesAndRecordsInEveryLayout) {
  struct Case {
    std::string name, content;
    std::vector<std::string> args;
    std::map<std::string, double> weights; // every node's, by path
  } cases[] = {
      // plotly: names that are ids, and parents that name them
      {"eve.csv", "labels,parents,values\nEve,,\nCain,Eve,14\nSeth,Eve,12\nAwan,Cain,6\n", {},
       {{"Eve", 18}, {"Eve/Cain", 6}, {"Eve/Cain/Awan", 6}, {"Eve/Seth", 12}}},
      // several top-level rows: one root above them, named after the file
      {"roots.csv", "id,parent,size\na,,1\nb,,2\nc,b,3\n", {}, {{"roots", 4}, {"roots/a", 1}, {"roots/b", 3}, {"roots/b/c", 3}}},
      {"named.tsv", "path\tsize\na/x\t1\nb/y\t2\n", {"--root-name", "All"},
       {{"All", 3}, {"All/a", 1}, {"All/a/x", 1}, {"All/b", 2}, {"All/b/y", 2}}},
      // repeated paths add up
      {"sum.csv", "path,size\nr/a,1\nr/b,2\nr/a,4\n", {}, {{"r", 7}, {"r/a", 5}, {"r/b", 2}}},
      // d3's stratify: dotted ids
      {"flare.csv", "id,value\nflare,\nflare.vis,\nflare.vis.Axis,24593\nflare.util,8258\n",
       {"--path-column", "id", "--path-separator", "."},
       {{"flare", 32851}, {"flare/vis", 24593}, {"flare/vis/Axis", 24593}, {"flare/util", 8258}}},
      // plotly express's path=[...]: an empty cell ends the path early, repeated rows add up
      {"sales.csv", "region,country,city,revenue\nEU,FR,Paris,5\nEU,FR,Paris,7\nEU,DE,,3\nAS,JP,Tokyo,9\n",
       {"--path", "region,country,city", "--weight", "revenue"},
       {{"sales", 24}, {"sales/EU", 15}, {"sales/EU/FR", 12}, {"sales/EU/FR/Paris", 12}, {"sales/EU/DE", 3},
        {"sales/AS", 9}, {"sales/AS/JP", 9}, {"sales/AS/JP/Tokyo", 9}}},
      // vega-datasets' flare: numeric ids, the root without a parent
      {"vega.json", R"([{"id":1,"name":"flare"},{"id":2,"name":"vis","parent":1},{"id":3,"name":"Axis","parent":2,"size":24593},
                      {"id":4,"name":"util","parent":1,"size":8258}])",
       {}, {{"flare", 32851}, {"flare/vis", 24593}, {"flare/vis/Axis", 24593}, {"flare/util", 8258}}},
      {"pathrecords.json", R"([{"region":"EU","country":"FR","n":2},{"region":"EU","country":"DE","n":1},{"region":"AS","n":4}])",
       {"--path", "region,country", "--weight", "n"},
       {{"pathrecords", 7}, {"pathrecords/EU", 3}, {"pathrecords/EU/FR", 2}, {"pathrecords/EU/DE", 1}, {"pathrecords/AS", 4}}},
  };
  for (const Case& c : cases) {
    const Outcome o = toJson(file(c.name, c.content), c.args);
    ASSERT_EQ(o.status, 0) << c.name << ": " << o.err;
    EXPECT_EQ(weightsByPath(o.out), c.weights) << c.name;
  }
}

TEST_F(InputForms, RefusedInputsNameTheFileAndThePlaceAndLeaveNothing) {
  struct Case {
    std::string name, content;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> said;
  } cases[] = {
      {"w.json", NESTED, {"--weight", "bytes"}, 1, {"w.json: no leaf has the weight \"bytes\""}},
      {"w.csv", "path,size,bytes\nr/a,1,\n", {"--weight", "bytes"}, 1, {"w.csv: no leaf has the weight \"bytes\""}},
      {"nocol.csv", "path,size\nr/a,1\n", {"--path", "region,city"}, 1, {"nocol.csv:1:", "--path region", "found: path, size"}},
      {"gap.csv", "a,b,c\nx,y,z\nx,,z\n", {"--path", "a,b,c"}, 1, {"gap.csv:3:", "\"b\" is empty but that of \"c\""}},
      {"ids.csv", "id,value\nflare.vis,1\n", {}, 1, {"ids.csv:1:", "--path-column id --path-separator ."}},
      {"dup.json", "[{\"id\":1},\n{\"id\":1,\"parent\":1}]", {}, 1, {"dup.json:2:1: at $[1]", "duplicate id \"1\"", "first at $[0]"}},
      {"cycle.json", "[{\"id\":\"a\",\"parent\":\"b\"},{\"id\":\"b\",\"parent\":\"a\"}]", {}, 1, {"cycle.json", "not a tree", "cycle"}},
      {"notrec.json", "[{\"id\":1},\n 7]", {}, 1, {"notrec.json:2:2: at $[1]", "expected an object", "found a number"}},
      {"strw.json", "[{\"id\":1,\"parent\":null,\"size\":\"12\"}]", {}, 1, {"strw.json:1:31: at $[0].size", "expected a number"}},
      {"forced.json", NESTED, {"--input-format", "ncdu"}, 1, {"forced.json: at $: not an ncdu export"}},
      {"v2.json", "[2,0,{},[{\"name\":\"/\"}]]", {}, 1, {"v2.json:1:2: at $[0]", "major version 2"}},
      {"noname.json", "[1,2,{},[{\"name\":\"/\"},{\"asize\":1}]]", {}, 1, {"noname.json:1:23: at $[3][1].name", "expected the entry's name"}},
      {"ncduw.json", "[1,2,{},[{\"name\":\"/\"}]]", {"--weight", "size"}, 2, {"--weight does not apply: ", "ncduw.json is an ncdu export"}},
      {"nested.json", NESTED, {"--path", "a,b"}, 2, {"--path does not apply: ", "nested.json is a JSON hierarchy"}},
      // dpkg-query -W writes no header
      {"dpkg.tsv", "admin\tadduser\t686\nlibs\tzlib1g\t170\n", {}, 1,
       {"dpkg.tsv:1: expected a header", "found: admin, adduser, 686", "is the first line a row?"}},
      {"sep.csv", "path\na\n", {"--path-separator", "::"}, 2, {"--path-separator", "one character"}},
      {"angle.json", NESTED, {"--min-angle", "5 degrees"}, 2, {"--min-angle", "0.5deg"}},
  };
  for (const Case& c : cases) {
    const fs::path in = file(c.name, c.content);
    const Outcome o = toJson(in, c.args);
    EXPECT_EQ(o.status, c.status) << c.name << ": " << o.err;
    for (const std::string& part : c.said) EXPECT_NE(o.err.find(part), std::string::npos) << c.name << ": " << o.err;
    if (c.status == 1) {
      EXPECT_EQ(lines(o.err), 1u) << o.err;
    }
    EXPECT_EQ(leftovers({c.name}), std::vector<std::string>{}) << c.name;
    fs::remove(in);
  }
}

// One tree, four forms: the layout's JSON output is the same, byte for byte.
TEST_F(InputForms, TheSameTreeInEveryFormGivesTheSameJson) {
  const Outcome nested = toJson(file("t.json", NESTED));
  ASSERT_EQ(nested.status, 0) << nested.err;
  const std::pair<std::string, std::string> others[] = {
      {"t.csv", "id,parent,name,size\n0,,root,\n1,0,docs,\n2,1,guide.md,1200\n3,1,api.md,800\n4,0,src,\n5,4,main.cpp,3000\n"
                "6,0,README,500\n"},
      {"t.tsv", "path\tsize\nroot/docs/guide.md\t1200\nroot/docs/api.md\t800\nroot/src/main.cpp\t3000\nroot/README\t500\n"},
      {"records.json", R"([{"id":"r","name":"root"},{"id":"d","parent":"r","name":"docs"},
        {"id":"g","parent":"d","name":"guide.md","size":1200},{"id":"a","parent":"d","name":"api.md","size":800},
        {"id":"s","parent":"r","name":"src"},{"id":"m","parent":"s","name":"main.cpp","size":3000},
        {"id":"R","parent":"r","name":"README","size":500}])"},
  };
  for (const auto& [name, content] : others) {
    const Outcome o = toJson(file(name, content));
    ASSERT_EQ(o.status, 0) << name << ": " << o.err;
    EXPECT_EQ(o.out, nested.out) << name;
  }
  // The nested forms other programs write: tree -J's contents beside its report, and names as keys.
  const std::tuple<std::string, std::string, std::vector<std::string>> nestedForms[] = {
      {"tree.json", R"([{"type":"directory","name":"root","contents":[
          {"type":"directory","name":"docs","contents":[{"type":"file","name":"guide.md","size":1200},{"type":"file","name":"api.md","size":800}]},
          {"type":"directory","name":"src","contents":[{"type":"file","name":"main.cpp","size":3000}]},
          {"type":"file","name":"README","size":500}]},
        {"type":"report","directories":2,"files":4}])",
       {"--children-key", "contents"}},
      {"keyed.json", R"({"docs":{"guide.md":1200,"api.md":800},"src":{"main.cpp":3000},"README":500})", {"--root-name", "root"}},
  };
  for (const auto& [name, content, args] : nestedForms) {
    const Outcome o = toJson(file(name, content), args);
    ASSERT_EQ(o.status, 0) << name << ": " << o.err;
    EXPECT_EQ(o.out, nested.out) << name;
  }
}

// Nested JSON as other programs publish it, each read with the options its shape needs; a note
// says when the tree is read from the only member of a wrapper object.
TEST_F(InputForms, NestedJsonAsOtherProgramsWriteIt) {
  struct Case {
    std::string name, content;
    std::vector<std::string> args;
    std::map<std::string, double> weights; // every node's, by path
    std::vector<std::string> said;         // parts of standard error; none: silent
  } cases[] = {
      // findmnt -J -b: the name is "target", the tree under "filesystems"
      {"findmnt.json", R"({"filesystems": [{"target": "/", "source": "/dev/vda", "fstype": "ext4", "children": [
          {"target": "/boot", "source": "/dev/vda1", "fstype": "ext4", "size": 500},
          {"target": "/home", "source": "/dev/vdb", "fstype": "xfs", "size": 2000}]}]})",
       {"--name-key", "target"}, {{"/", 2500}, {"///boot", 500}, {"///home", 2000}},
       {"note: ", "findmnt.json: the tree is read from \"filesystems\"", "--json-root /filesystems"}},
      {"pointer.json", R"({"filesystems": [{"target": "/", "children": [{"target": "/boot", "size": 500}]}], "other": 1})",
       {"--name-key", "target", "--json-root", "/filesystems/0"}, {{"/", 500}, {"///boot", 500}}, {}},
      // lsblk -J -b: devices side by side, some with partitions, under "blockdevices"
      {"lsblk.json", R"({"blockdevices": [{"name": "vda", "size": 3000, "type": "disk", "children": [
          {"name": "vda1", "size": 1000, "type": "part"}, {"name": "vda2", "size": 2000, "type": "part"}]},
          {"name": "vdb", "size": 700, "type": "disk"}]})",
       {}, {{"lsblk", 3700}, {"lsblk/vda", 3000}, {"lsblk/vda/vda1", 1000}, {"lsblk/vda/vda2", 2000}, {"lsblk/vdb", 700}},
       {"note: ", "\"blockdevices\"", "warning: ", "lsblk.json:1:19: at $.blockdevices[0]", "has a \"size\" of its own", "(\"lsblk/vda\": 3,000)"}},
      // npm ls --all --json: dependencies keyed by name, leaves without a weight
      {"npm.json", R"({"name": "app", "version": "1.0.0", "dependencies": {
          "left-pad": {"version": "1.3.0", "resolved": "https://example.invalid/left-pad.tgz", "overridden": false},
          "yargs": {"version": "17.7.2", "dependencies": {"cliui": {"version": "8.0.1"}, "y18n": {"version": "5.0.8"}}}}})",
       {"--children-key", "dependencies", "--count"},
       {{"app", 3}, {"app/left-pad", 1}, {"app/yargs", 2}, {"app/yargs/cliui", 1}, {"app/yargs/y18n", 1}}, {}},
      // category files: keys are names, arrays of strings are leaves
      {"categories.json", R"({"Smileys & Emotion": {"face-smiling": ["grinning", "smiley", "smile"], "face-hand": ["hugging"]},
          "Animals & Nature": {"animal-mammal": ["dog", "cat"]}})",
       {"--count"},
       {{"categories", 6}, {"categories/Smileys & Emotion", 4}, {"categories/Smileys & Emotion/face-smiling", 3},
        {"categories/Smileys & Emotion/face-smiling/grinning", 1}, {"categories/Smileys & Emotion/face-smiling/smiley", 1},
        {"categories/Smileys & Emotion/face-smiling/smile", 1}, {"categories/Smileys & Emotion/face-hand", 1},
        {"categories/Smileys & Emotion/face-hand/hugging", 1}, {"categories/Animals & Nature", 2},
        {"categories/Animals & Nature/animal-mammal", 2}, {"categories/Animals & Nature/animal-mammal/dog", 1},
        {"categories/Animals & Nature/animal-mammal/cat", 1}},
       {}},
      // several children keys, read in the order given; a name key's node with its fields
      {"two.json", R"({"name": "r", "files": [{"name": "a", "size": 3}], "dirs": [{"name": "d", "files": [{"name": "b", "size": 4}]}]})",
       {"--children-key", "dirs", "--children-key", "files"}, {{"r", 7}, {"r/d", 4}, {"r/d/b", 4}, {"r/a", 3}}, {}},
      {"pointer-escapes.json", R"({"a/b": {"x~y": [{"name": "top", "children": [{"name": "c", "size": 1}]}]}})",
       {"--json-root", "/a~1b/x~0y"}, {{"top", 1}, {"top/c", 1}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = toJson(file(c.name, c.content), c.args);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(weightsByPath(o.out), c.weights);
    if (c.said.empty()) {
      EXPECT_EQ(o.err, "");
    }
    for (const std::string& part : c.said) EXPECT_NE(o.err.find(part), std::string::npos) << o.err;
  }
}

// JSON that is not a tree of the known forms is refused, never drawn as an empty disc: the
// message names the file, the place, what was found and what to give.
TEST_F(InputForms, JsonWithoutATreeIsRefusedWithWhatToGive) {
  struct Case {
    std::string name, content;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> said;
  } cases[] = {
      {"npm.json", R"({"name": "app", "version": "1.0.0", "dependencies": {"a": {"version": "1"}}})", {}, 1,
       {"npm.json:1:1: at $: the tree's root has no children and no weight", "\"name\", \"version\", \"dependencies\"",
        "--children-key dependencies"}},
      {"tree.json", R"([{"type":"directory","name":"d","contents":[{"type":"file","name":"f","size":1}]},{"type":"report"}])", {}, 1,
       {"tree.json", "give --children-key contents"}},
      {"flat.json", R"({"title": "x", "note": "y"})", {}, 1, {"flat.json:1:1: at $: the tree's root has no children", "\"title\", \"note\""}},
      {"nokey.json", R"({"filesystems": []})", {"--json-root", "/mounts"}, 1,
       {"nokey.json:1:1: at $: --json-root /mounts: no member \"mounts\" here; the keys are \"filesystems\""}},
      {"index.json", R"({"a": [{"name": "x"}]})", {"--json-root", "/a/3"}, 1, {"index.json:1:7: at $.a", "\"3\" is not an index", "1 elements"}},
      {"badptr.json", R"({"a": 1})", {"--json-root", "a"}, 2, {"--json-root a: expected a JSON pointer"}},
      {"kids.json", R"({"name": "r", "children": [{"name": "a", "children": [true]}]})", {}, 1,
       {"kids.json:1:55: at $.children[0].children[0]", "expected a node (an object) or a name (a string)", "found a boolean"}},
      {"recs.json", R"([{"id": 1}])", {"--children-key", "kids"}, 2, {"--children-key does not apply: ", "recs.json is a list of records"}},
      // lsblk -J without -b: sizes as people read them
      {"lsblk.json", R"({"blockdevices": [{"name": "vda", "size": "3.9G", "type": "disk"}]})", {}, 1,
       {"lsblk.json:1:43: at $.blockdevices[0].size (\"vda\"): expected a number, found a string", "sizes in bytes with -b"}},
      {"records.json", R"([{"id": "r"}, {"id": "a", "parent": "r", "size": "12K"}])", {}, 1,
       {"records.json:1:50: at $[1].size", "found a string", "with -b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path in = file(c.name, c.content);
    const Outcome o = toJson(in, c.args);
    EXPECT_EQ(o.status, c.status) << o.err;
    for (const std::string& part : c.said) EXPECT_NE(o.err.find(part), std::string::npos) << o.err;
    EXPECT_EQ(lines(o.err), 1u) << o.err;
    EXPECT_EQ(leftovers({c.name}), std::vector<std::string>{});
    fs::remove(in);
  }
}

TEST_F(InputForms, MinAngleTakesDegrees) {
  const fs::path in = file("t.json", NESTED);
  char radians[40];
  *std::to_chars(radians, radians + 39, 40 * std::numbers::pi / 180).ptr = 0;
  const Outcome degrees = run({in.string(), "--min-angle", "40deg"});
  ASSERT_EQ(degrees.status, 0) << degrees.err;
  EXPECT_EQ(degrees.out, run({in.string(), "--min-angle", radians}).out);
  // README spans 33 degrees: left out at 40 degrees, drawn at 30.
  EXPECT_EQ(degrees.out.find("<title>root/README"), std::string::npos);
  EXPECT_NE(run({in.string(), "--min-angle", "30deg"}).out.find("<title>root/README"), std::string::npos);
}

// The root of "." is named after the folder, as ncdu names it.
TEST_F(InputForms, DirectoryRootOfDotIsTheFoldersRealPath) {
  fs::create_directories(dir / "proj");
  file("proj/a.txt", "hello");
  const Outcome o = toJson(dir / "proj" / ".");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(weightsByPath(o.out).count(fs::canonical(dir / "proj").string() + "/a.txt"), 1u) << o.out;
}

// An ncdu 1.18 export (as written by `ncdu -o`) and a gdu one, with what each layout has.
TEST_F(InputForms, NcduExportsAsTheToolsWriteThem) {
  const std::string ncdu = R"([1,2,{"progname":"ncdu","progver":"1.18","timestamp":1797934339},
[{"name":"/srv/data","asize":4096,"dsize":4096,"dev":65024},
[{"name":"sub","asize":4096,"dsize":4096},
{"name":"f.bin","asize":3000,"dsize":4096},
{"name":"link.txt","asize":3,"dsize":4096,"ino":10957076,"hlnkc":true,"nlink":2}],
{"name":"sym","asize":5,"notreg":true},
{"name":"a.txt","asize":3,"dsize":4096,"ino":10957076,"hlnkc":true,"nlink":2,"future":[1,{}]},
[{"name":"proc","asize":0,"dsize":0,"excluded":"kernfs"}],
[{"name":"locked","asize":4096,"dsize":4096,"read_error":true}],
{"name":"cache","excluded":"pattern"}]])";
  const std::string gdu = R"([1,2,{"progname":"gdu","progver":"5.22.0-1+b1","timestamp":1797934339},
[{"name":"/srv/data","mtime":1797934339},
[{"name":"sub","mtime":1797934339},{"name":"f.bin","asize":3000,"dsize":4096,"mtime":1797934339}],
{"name":"a.txt","asize":3,"dsize":4096,"mtime":1797934339}]])";
  const fs::path ncduFile = file("data.ncdu", ncdu);
  Outcome o = toJson(ncduFile);
  ASSERT_EQ(o.status, 0) << o.err;
  // Disk usage; a folder's own blocks a "." leaf, as a scan has them; the hard link counted once,
  // where a scan meets it first (a.txt before sub/); the excluded and unreadable entries kept as leaves.
  EXPECT_EQ(weightsByPath(o.out), (std::map<std::string, double>{{"/srv/data", 20480.00003},
                                                                   {"/srv/data/.", 4096},
                                                                   {"/srv/data/a.txt", 4096},
                                                                   {"/srv/data/cache", 0.00001},
                                                                   {"/srv/data/locked", 4096},
                                                                   {"/srv/data/proc", 0.00001},
                                                                   {"/srv/data/sub", 8192},
                                                                   {"/srv/data/sub/.", 4096},
                                                                   {"/srv/data/sub/f.bin", 4096},
                                                                   {"/srv/data/sym", 0.00001}}));
  EXPECT_EQ(lines(o.err), 1u) << o.err;
  EXPECT_NE(o.err.find("warning: "), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("data.ncdu:10:1: at $[3][6]: 3 entries were left out or not read completely"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("(\"/srv/data/cache\", excluded: pattern)"), std::string::npos) << o.err;

  o = toJson(ncduFile, {"--apparent-size"});
  ASSERT_EQ(o.status, 0) << o.err;
  const auto apparent = weightsByPath(o.out);
  EXPECT_DOUBLE_EQ(apparent.at("/srv/data/sub/f.bin"), 3000);
  EXPECT_DOUBLE_EQ(apparent.at("/srv/data/sym"), 5);
  EXPECT_EQ(apparent.count("/srv/data/sub/link.txt"), 0u);

  // gdu: no sizes on folders, which weigh 4,096 bytes each as gdu counts them; guessed from the
  // content of a .json file, or forced on standard input.
  o = toJson(file("gdu.json", gdu));
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(weightsByPath(o.out), (std::map<std::string, double>{{"/srv/data", 16384},
                                                                   {"/srv/data/.", 4096},
                                                                   {"/srv/data/a.txt", 4096},
                                                                   {"/srv/data/sub", 8192},
                                                                   {"/srv/data/sub/.", 4096},
                                                                   {"/srv/data/sub/f.bin", 4096}}));
  const Outcome piped = run({"-", "--input-format", "ncdu", "-o", (dir / "piped.json").string()}, dir / "gdu.json");
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(slurp(dir / "piped.json"), o.out);
  // Names as the file system has them, not always UTF-8: replaced, and said; other JSON is refused.
  o = toJson(file("raw.json", "[1,2,{},[{\"name\":\"/x\"},{\"name\":\"bad\xFFname\",\"dsize\":512}]]"));
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(weightsByPath(o.out).count("/x/bad\uFFFDname"), 1u) << o.out;
  EXPECT_NE(o.err.find("raw.json: 1 byte of names that are not UTF-8"), std::string::npos) << o.err;
  EXPECT_EQ(toJson(file("rawtree.json", "{\"name\":\"bad\xFFname\"}")).status, 1);
  // In the picture, byte counts read as bytes.
  const Outcome svg = run({ncduFile.string()});
  EXPECT_NE(svg.out.find("<title>/srv/data/sub/f.bin: 4 KiB</title>"), std::string::npos);
}

// The export of a folder by ncdu or gdu and a scan of the same folder give the same layout (gdu's
// folders weigh 4,096 bytes, as those of most file systems do). scripts/install-deps.sh installs
// both tools.
TEST_F(InputForms, NcduExportMatchesTheDirectoryScan) {
  const fs::path tree = dir / "tree";
  fs::create_directories(tree / "src" / "lib");
  fs::create_directories(tree / "docs");
  file("tree/src/main.c", std::string(5000, 'm'));
  file("tree/src/lib/util.c", std::string(300, 'u'));
  file("tree/src/lib/big.bin", std::string(70000, 'b'));
  file("tree/docs/guide.md", std::string(1200, 'g'));
  file("tree/README", "read me\n");
  fs::create_symlink("README", tree / "LINK");
  const std::string folder = fs::canonical(tree).string();

  const fs::path exported = dir / "export.json";
  const Outcome made = spawn({"/usr/bin/ncdu", "-0", "-o", exported.string(), folder});
  ASSERT_TRUE(fs::exists(exported)) << made.err;
  // gdu through a pipe, as users run it: gdu -o- DIR | petalon -
  const Outcome gdu = spawn({"/usr/bin/gdu", "--no-progress", "-o-", folder});
  ASSERT_EQ(gdu.status, 0) << gdu.err;
  struct stat st;
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  const bool foldersAsGduCounts = st.st_size == 4096 && st.st_blocks * 512 == 4096;
  for (bool apparent : {true, false}) {
    std::vector<std::string> extra;
    if (apparent) extra.push_back("--apparent-size");
    const Outcome scan = toJson(folder, extra);
    ASSERT_EQ(scan.status, 0) << scan.err;
    const Outcome read = toJson(exported, extra);
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(nodesByPath(read.out), nodesByPath(scan.out)) << (apparent ? "--apparent-size" : "disk usage");
    EXPECT_EQ(nodesByPath(scan.out).size(), 14u); // 10 entries and the 4 folders' own blocks
    extra.insert(extra.begin(), {"-", "-o", (dir / "gdu.json").string()});
    const Outcome piped = runFedByPipe(extra, gdu.out);
    ASSERT_EQ(piped.status, 0) << piped.err;
    if (foldersAsGduCounts) {
      EXPECT_EQ(nodesByPath(slurp(dir / "gdu.json")), nodesByPath(scan.out)) << "gdu";
    }
  }
  if (!foldersAsGduCounts) GTEST_SKIP() << "folders here do not take 4,096 bytes, as gdu counts them: its export not compared";
}

namespace {

// The weight of a node of findmnt's or lsblk's JSON as the command reads it: with
// --branch-values remainder its own size beside its children's, with total the larger.
double toolNodeWeight(simdjson::dom::element node, bool total) {
  double own = 0, children = 0;
  if (simdjson::dom::element size; node["size"].get(size) == simdjson::SUCCESS && size.is_number()) own = double(size);
  simdjson::dom::array kids;
  if (node["children"].get(kids) != simdjson::SUCCESS || kids.size() == 0) return own;
  for (simdjson::dom::element kid : kids) children += toolNodeWeight(kid, total);
  return total ? std::max(own, children) : own + children;
}

double rootWeight(const std::string& json) {
  simdjson::dom::parser parser;
  simdjson::dom::element doc;
  if (parser.parse(json).get(doc)) return -1;
  for (simdjson::dom::element n : doc["nodes"].get_array())
    if (n["parent"].is_null()) return double(n["weight"]);
  return -1;
}

} // namespace

// What tree, du, npm, findmnt and lsblk write, through a pipe as users give it: tree -J -s and
// du -ab of a folder weigh what a scan of the folder weighs, node for node (the folders' own
// sizes as "." leaves); npm's dependencies are keyed by name; this machine's mounts and disks
// weigh what their sizes add up to.
TEST_F(InputForms, TreesAsToolsWriteThemThroughAPipe) {
  fs::create_directories(dir / "t" / "src" / "lib");
  fs::create_directories(dir / "t" / "docs");
  fs::create_directories(dir / "t" / "empty");
  file("t/src/main.c", std::string(5000, 'm'));
  file("t/src/lib/util.c", std::string(300, 'u'));
  file("t/docs/guide.md", std::string(1200, 'g'));
  file("t/README", "read me\n");
  fs::create_symlink("README", dir / "t" / "LINK");
  const std::string folder = fs::canonical(dir / "t").string();
  const Outcome scan = toJson(folder, {"--apparent-size"});
  ASSERT_EQ(scan.status, 0) << scan.err;
  const Outcome tree = spawn({"/bin/bash", "-c",
                              "set -o pipefail; /usr/bin/tree -J -s \"$1\" | \"$0\" - --children-key contents "
                              "--branch-values remainder -o \"$2\"",
                              PETALON_EXE, folder, (dir / "tree.json").string()});
  ASSERT_EQ(tree.status, 0) << tree.err;
  EXPECT_EQ(weightsByPath(slurp(dir / "tree.json")), weightsByPath(scan.out));
  EXPECT_EQ(weightsByPath(scan.out).size(), 14u); // 10 entries and the 4 folders' own sizes
  // du -ab with a header line in front: a folder's line is its whole, so --branch-values total.
  const Outcome du = spawn({"/bin/bash", "-c",
                            "set -o pipefail; cd \"$1\" && (printf 'size\\tpath\\n'; du -ab .) | \"$0\" - "
                            "--branch-values total -o \"$2\"",
                            PETALON_EXE, folder, (dir / "du.json").string()});
  ASSERT_EQ(du.status, 0) << du.err;
  const auto belowRoot = [](const std::map<std::string, double>& weights, const std::string& root) {
    std::map<std::string, double> out;
    for (const auto& [path, weight] : weights) out[path.substr(root.size())] = weight;
    return out;
  };
  EXPECT_EQ(belowRoot(weightsByPath(slurp(dir / "du.json")), "."), belowRoot(weightsByPath(scan.out), folder));

  // npm ls --all --json of a project with two packages of its own, installed offline.
  fs::create_directories(dir / "app" / "pkgs" / "a");
  fs::create_directories(dir / "app" / "pkgs" / "b");
  file("app/package.json", R"({"name":"app","version":"0.1.0","dependencies":{"a":"file:pkgs/a","b":"file:pkgs/b"}})");
  file("app/pkgs/a/package.json", R"({"name":"a","version":"1.0.0","dependencies":{"b":"file:../b"}})");
  file("app/pkgs/b/package.json", R"({"name":"b","version":"2.0.0"})");
  const Outcome npm = spawn({"/bin/bash", "-c",
                             "set -o pipefail; cd \"$1\" && export npm_config_cache=\"$1/.cache\" && "
                             "npm install --offline --no-audit --no-fund --ignore-scripts >/dev/null && "
                             "npm ls --all --json | \"$0\" - --children-key dependencies --count -o \"$2\"",
                             PETALON_EXE, (dir / "app").string(), (dir / "npm.json").string()});
  ASSERT_EQ(npm.status, 0) << npm.err;
  EXPECT_EQ(weightsByPath(slurp(dir / "npm.json")),
            (std::map<std::string, double>{{"app", 2}, {"app/a", 1}, {"app/a/b", 1}, {"app/b", 1}}));

  struct Tool {
    std::vector<std::string> command, options;
    const char* top; // the member that holds the tree
    bool total;
  } tools[] = {
      {{"/usr/bin/findmnt", "-J", "-b", "-o", "TARGET,SOURCE,FSTYPE,SIZE"},
       {"--name-key", "target", "--branch-values", "remainder"}, "filesystems", false},
      {{"/usr/bin/lsblk", "-J", "-b"}, {"--branch-values", "total"}, "blockdevices", true},
  };
  for (const Tool& t : tools) {
    SCOPED_TRACE(t.command[0]);
    const Outcome written = spawn(t.command);
    simdjson::dom::parser parser;
    simdjson::dom::array top;
    if (written.status != 0 || parser.parse(written.out)[t.top].get(top) || top.size() == 0) {
      std::cout << t.command[0] << " lists nothing here (" << written.err << "): not compared\n";
      continue;
    }
    double expected = 0;
    for (simdjson::dom::element node : top) expected += toolNodeWeight(node, t.total);
    std::vector<std::string> args = {"-", "-o", (dir / "tool.json").string()};
    args.insert(args.end(), t.options.begin(), t.options.end());
    const Outcome read = runFedByPipe(args, written.out);
    ASSERT_EQ(read.status, 0) << read.err;
    // Sizes of 0 are drawn at the layout's floor of 0.00001.
    EXPECT_NEAR(rootWeight(slurp(dir / "tool.json")), expected, 1e-9 * expected + 0.01);
  }
}

// Tables and records as other tools write them: each row weighs what it says, or 1 with --count
// (repeated paths add up, as plotly express counts rows), with the one warning each case needs.
TEST_F(InputForms, TablesAndRecordsAsOtherToolsWriteThem) {
  // cloc --by-file --csv: a banner field the rows lack, absolute paths, a SUM row without a path
  const std::string cloc = "language,filename,blank,comment,code,\"github.com/AlDanial/cloc v 1.96 T=0.05 s (80 files/s)\"\n"
                           "C++,/src/a.cpp,10,5,100\nC++,/src/lib/b.cpp,3,1,40\nPython,/src/x.py,1,1,7\nSUM,,14,7,147\n";
  // a penguins-like table: the species' share is the share of rows
  const std::string penguins = "species,island,sex\nAdelie,Torgersen,male\nAdelie,Torgersen,female\nAdelie,Dream,male\n"
                               "Gentoo,Biscoe,female\nGentoo,Biscoe,\nChinstrap,Dream,male\n";
  // world-countries' records: names are objects, Antarctica's subregion is empty
  const std::string countries =
      R"([{"name":{"common":"Aruba","official":"Country of Aruba"},"region":"Americas","subregion":"Caribbean","area":180},
 {"name":{"common":"France","official":"French Republic"},"region":"Europe","subregion":"Western Europe","area":551695},
 {"name":{"common":"Monaco","official":"Principality of Monaco"},"region":"Europe","subregion":"Western Europe","area":2.02},
 {"name":{"common":"Antarctica","official":"Antarctica"},"region":"Antarctic","subregion":"","area":14000000}])";
  struct Case {
    std::string name, content;
    std::vector<std::string> args;
    std::map<std::string, double> weights; // every node's, by path
    std::vector<std::string> said;         // parts of the one warning; none: no warning
  } cases[] = {
      {"cloc.csv", cloc, {"--path-column", "filename", "--weight", "code"},
       {{"src", 147}, {"src/a.cpp", 100}, {"src/lib", 40}, {"src/lib/b.cpp", 40}, {"src/x.py", 7}},
       {"warning: ", "cloc.csv:5: 1 row has an empty path and is left out"}},
      {"penguins.csv", penguins, {"--path", "species,island", "--count"},
       {{"penguins", 6}, {"penguins/Adelie", 3}, {"penguins/Adelie/Torgersen", 2}, {"penguins/Adelie/Dream", 1},
        {"penguins/Gentoo", 2}, {"penguins/Gentoo/Biscoe", 2}, {"penguins/Chinstrap", 1}, {"penguins/Chinstrap/Dream", 1}},
       {}},
      // a path that ends early counts where it ends: beside the children, as a "." leaf
      {"early.csv", penguins, {"--path", "species,sex", "--count"},
       {{"early", 6}, {"early/Adelie", 3}, {"early/Adelie/male", 2}, {"early/Adelie/female", 1}, {"early/Gentoo", 2},
        {"early/Gentoo/female", 1}, {"early/Gentoo/.", 1}, {"early/Chinstrap", 1}, {"early/Chinstrap/male", 1}},
       {"warning: ", "early.csv:6: 1 row's path ends before the last --path column", "(\"early/Gentoo\")"}},
      {"countries.json", countries, {"--path", "region,subregion,name.common", "--weight", "area", "--path-missing", "skip"},
       {{"countries", 14551877.02}, {"countries/Americas", 180}, {"countries/Americas/Caribbean", 180},
        {"countries/Americas/Caribbean/Aruba", 180}, {"countries/Europe", 551697.02}, {"countries/Europe/Western Europe", 551697.02},
        {"countries/Europe/Western Europe/France", 551695}, {"countries/Europe/Western Europe/Monaco", 2.02},
        {"countries/Antarctic", 14000000}, {"countries/Antarctic/Antarctica", 14000000}},
       {}},
      {"filled.json", countries, {"--path", "region,subregion,name.common", "--count", "--path-missing", "fill", "--missing-name", "-"},
       {{"filled", 4}, {"filled/Americas", 1}, {"filled/Americas/Caribbean", 1}, {"filled/Americas/Caribbean/Aruba", 1},
        {"filled/Europe", 2}, {"filled/Europe/Western Europe", 2}, {"filled/Europe/Western Europe/France", 1},
        {"filled/Europe/Western Europe/Monaco", 1}, {"filled/Antarctic", 1}, {"filled/Antarctic/-", 1},
        {"filled/Antarctic/-/Antarctica", 1}},
       {}},
      // a dotted column of its own wins over reaching into an object
      {"dotted.json", R"([{"k":"a","name":{"common":"x"},"name.common":"own"},{"k":"b","name":{"common":"y"},"name.common":"own2"}])",
       {"--path", "k,name.common", "--count"},
       {{"dotted", 2}, {"dotted/a", 1}, {"dotted/a/own", 1}, {"dotted/b", 1}, {"dotted/b/own2", 1}}, {}},
      // the same JSON number in any spelling is one id; a number in a table's cell too
      {"numbers.json", R"([{"id":100,"name":"root"},{"id":2,"parent":1e2,"size":3},{"id":3,"parent":"100","size":4},
                          {"id":4.0,"parent":100.0},{"id":5,"parent":4,"size":1}])",
       {}, {{"root", 8}, {"root/2", 3}, {"root/3", 4}, {"root/4", 1}, {"root/4/5", 1}}, {}},
      {"numbers.csv", "id,parent,size\n100,,\na,1e2,3\nb,100.0,4\n", {}, {{"100", 7}, {"100/a", 3}, {"100/b", 4}}, {}},
      // dotted names reach into objects for the weight too
      {"inner.json", R"([{"k":"a","m":{"area":3,"pop":10}},{"k":"b","m":{"area":5,"pop":2}}])", {"--path", "k", "--weight", "m.area"},
       {{"inner", 8}, {"inner/a", 3}, {"inner/b", 5}}, {}},
      // with paths, the last part names the node; --name-column names nodes on purpose
      {"named.csv", "path,name,size\nr/a,Alpha,1\nr/b,Beta,2\n", {}, {{"r", 3}, {"r/a", 1}, {"r/b", 2}}, {}},
      {"chosen.csv", "path,title,size\nr,Root,\nr/a,Alpha,1\nr/b,Beta,2\n", {"--name-column", "title"},
       {{"Root", 3}, {"Root/Alpha", 1}, {"Root/Beta", 2}}, {}},
      {"labels.csv", "ids,parents,labels,title,values\nA,,Eve,E,\nB,A,Cain,C,14\n", {"--name-column", "title"},
       {{"E", 14}, {"E/C", 14}}, {"labels.csv: leaf weights from \"values\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = toJson(file(c.name, c.content), c.args);
    ASSERT_EQ(o.status, 0) << o.err;
    const auto weights = weightsByPath(o.out);
    EXPECT_EQ(weights.size(), c.weights.size()) << o.out;
    for (const auto& [path, weight] : c.weights) {
      ASSERT_EQ(weights.count(path), 1u) << path;
      EXPECT_NEAR(weights.at(path), weight, 1e-9 * weight) << path;
    }
    EXPECT_EQ(lines(o.err), c.said.empty() ? 0u : 1u) << o.err;
    for (const std::string& part : c.said) EXPECT_NE(o.err.find(part), std::string::npos) << o.err;
  }
  // ... and for the colour: a scale of m.pop from 2 to 10.
  const Outcome svg = run({(dir / "inner.json").string(), "--path", "k", "--weight", "m.area", "--color-by", "m.pop"});
  ASSERT_EQ(svg.status, 0) << svg.err;
  EXPECT_NE(svg.out.find("font-weight=\"600\">m.pop</text>"), std::string::npos) << svg.out;
  EXPECT_NE(svg.out.find(">10</text>"), std::string::npos);
}

// plotly's branchvalues on its documented example: with "remainder" a parent's own value is a "."
// leaf beside its children (Eve 68, Seth 24, as plotly draws them); with "total" a parent's value
// is its whole and what its children leave is a gap the pictures do not draw; "ignore", the
// default, leaves it out and says which option would count it.
TEST_F(InputForms, BranchValuesAsPlotlyDrawsThem) {
  const std::string eve = "labels,parents,values\nEve,,10\nCain,Eve,14\nSeth,Eve,12\nEnos,Seth,10\nNoam,Seth,2\nAbel,Eve,6\n"
                          "Awan,Eve,6\nEnoch,Awan,4\nAzura,Eve,4\n";
  std::string eveTotal = eve;
  eveTotal.replace(eveTotal.find("Eve,,10"), 7, "Eve,,65");
  const std::string nested = R"({"name":"Eve","size":65,"children":[{"name":"Cain","size":14},
    {"name":"Seth","size":12,"children":[{"name":"Enos","size":10},{"name":"Noam","size":2}]},{"name":"Abel","size":6},
    {"name":"Awan","size":6,"children":[{"name":"Enoch","size":4}]},{"name":"Azura","size":4}]})";
  const std::map<std::string, double> remainder = {
      {"Eve", 68}, {"Eve/.", 10}, {"Eve/Cain", 14}, {"Eve/Seth", 24}, {"Eve/Seth/.", 12}, {"Eve/Seth/Enos", 10},
      {"Eve/Seth/Noam", 2}, {"Eve/Abel", 6}, {"Eve/Awan", 10}, {"Eve/Awan/.", 6}, {"Eve/Awan/Enoch", 4}, {"Eve/Azura", 4}};
  const std::map<std::string, double> total = {
      {"Eve", 65}, {"Eve/.", 23}, {"Eve/Cain", 14}, {"Eve/Seth", 12}, {"Eve/Seth/Enos", 10}, {"Eve/Seth/Noam", 2},
      {"Eve/Abel", 6}, {"Eve/Awan", 6}, {"Eve/Awan/.", 2}, {"Eve/Awan/Enoch", 4}, {"Eve/Azura", 4}};
  struct Case {
    std::string name, content;
    std::vector<std::string> args;
    std::map<std::string, double> weights;
    std::vector<std::string> said; // parts of the warning, if one
  } cases[] = {
      {"eve.csv", eve, {"--branch-values", "remainder"}, remainder, {}},
      {"eve65.csv", eveTotal, {"--branch-values", "total"}, total, {}},
      {"eve.json", nested, {"--branch-values", "total"}, total, {}},
      {"over.csv", eve, {"--branch-values", "total"},
       {{"Eve", 42}, {"Eve/Cain", 14}, {"Eve/Seth", 12}, {"Eve/Seth/Enos", 10}, {"Eve/Seth/Noam", 2}, {"Eve/Abel", 6},
        {"Eve/Awan", 6}, {"Eve/Awan/.", 2}, {"Eve/Awan/Enoch", 4}, {"Eve/Azura", 4}},
       {"warning: ", "over.csv:2: 1 node's children weigh more than its \"values\" (--branch-values total)", "(\"Eve\": 10 for children of 42)"}},
      {"ignored.csv", eve, {},
       {{"Eve", 40}, {"Eve/Cain", 14}, {"Eve/Seth", 12}, {"Eve/Seth/Enos", 10}, {"Eve/Seth/Noam", 2}, {"Eve/Abel", 6},
        {"Eve/Awan", 4}, {"Eve/Awan/Enoch", 4}, {"Eve/Azura", 4}},
       {"warning: ", "ignored.csv:2: 3 nodes with children have a \"values\" of their own", "--branch-values remainder"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = toJson(file(c.name, c.content), c.args);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(weightsByPath(o.out), c.weights);
    const std::size_t warnings = static_cast<std::size_t>(std::count(o.err.begin(), o.err.end(), '\n')) -
                                 (o.err.find("leaf weights from") != std::string::npos ? 1 : 0);
    EXPECT_EQ(warnings, c.said.empty() ? 0u : 1u) << o.err;
    for (const std::string& part : c.said) EXPECT_NE(o.err.find(part), std::string::npos) << o.err;
  }
  // The gaps are laid out but never drawn: the picture has Awan's Enoch and no sector for "."
  // below Eve or Awan, while the centre says 65 and Eve's children keep plotly's angles.
  const Outcome svg = run({(dir / "eve65.csv").string(), "--branch-values", "total"});
  ASSERT_EQ(svg.status, 0) << svg.err;
  EXPECT_NE(svg.out.find("<title>Eve/Awan/Enoch: 4</title>"), std::string::npos);
  EXPECT_EQ(svg.out.find("<title>Eve/.:"), std::string::npos);
  EXPECT_EQ(svg.out.find("<title>Eve/Awan/.:"), std::string::npos);
  EXPECT_NE(svg.out.find("<title>Eve: 65</title>"), std::string::npos);
  const Outcome shown = run({(dir / "eve.csv").string(), "--branch-values", "remainder"});
  EXPECT_NE(shown.out.find("<title>Eve/.: 10</title>"), std::string::npos);
}

TEST_F(InputForms, PathsThatCannotBeReadAsGivenAreRefused) {
  struct Case {
    std::string name, content;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> said;
  } cases[] = {
      {"gap.csv", "a,b,c\nx,y,z\nx,,z\n", {"--path", "a,b,c"}, 1,
       {"gap.csv:3:", "\"b\" is empty but that of \"c\"", "--path-missing skip", "--path-missing fill"}},
      {"slash.csv", "path,size\nr//a,1\n", {}, 1, {"slash.csv:2:", "an empty part", "--path-missing skip"}},
      {"none.csv", "path,size\n,1\n\"\",2\n", {}, 1, {"none.csv:2:", "every row's path is empty"}},
      {"long.csv", "path,size\nr/a,1,extra\n", {}, 1, {"long.csv:2:", "expected 2 fields as in the header, found 3"}},
      {"col.csv", "path,size\nr/a,1\n", {"--name-column", "title"}, 1, {"col.csv:1:", "--name-column title: no such column", "found: path, size"}},
      {"how.csv", "path\na\n", {"--path-missing", "drop"}, 2, {"--path-missing: expected skip or fill"}},
      {"alone.csv", "path\na\n", {"--missing-name", "x"}, 2, {"--missing-name", "--path-missing fill"}},
      {"bv.csv", "path\na\n", {"--branch-values", "sum"}, 2, {"--branch-values: expected remainder, total or ignore"}},
      {"bv.ncdu", "[1,2,{},[{\"name\":\"/\"}]]", {"--branch-values", "total"}, 2, {"--branch-values applies only to"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path in = file(c.name, c.content);
    const Outcome o = toJson(in, c.args);
    EXPECT_EQ(o.status, c.status) << o.err;
    for (const std::string& part : c.said) EXPECT_NE(o.err.find(part), std::string::npos) << o.err;
    EXPECT_EQ(leftovers({c.name}), std::vector<std::string>{});
    fs::remove(in);
  }
}
