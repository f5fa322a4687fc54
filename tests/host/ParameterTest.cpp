// Parameter sets (DataSet) and parameter declarations.
#include <gtest/gtest.h>

#include "tests/host/HostTestSupport.h"

using namespace vlm;

namespace {

TEST(DataSetValues, SetGetExistsAndWrongType) {
  std::unique_ptr<Graph> g(newGraph());
  // The set must hand back this same pointer later, not a copy of the property.
  auto* weights = g->getLocalProperty<DoubleProperty>("w");
  DataSet set;
  set.set("Real surface", false);
  set.set("leafsize", weights);
  set.set("count", 3);

  // Starts as true, so the false seen below can only have come from the set.
  bool flag = true;
  EXPECT_TRUE(set.get("Real surface", flag));
  EXPECT_FALSE(flag);
  DoubleProperty* property = nullptr;
  EXPECT_TRUE(set.get("leafsize", property));
  EXPECT_EQ(property, weights);

  struct Case {
    const char* key;
    bool exists;
  } cases[] = {{"Real surface", true}, {"leafsize", true}, {"count", true}, {"real surface", false}, {"", false}};
  // Keys are compared with their case, and an empty key is simply not found.
  for (const Case& c : cases) EXPECT_EQ(set.exists(c.key), c.exists) << c.key;

  // Another type, or no entry: false and the value untouched.
  double d = 42;
  // The entry is an int, and get does not convert it to double: the stored type must match
  // exactly.
  EXPECT_FALSE(set.get("count", d));
  EXPECT_EQ(d, 42);
  EXPECT_FALSE(set.get("Real surface", d));
  int i = 7;
  EXPECT_FALSE(set.get("missing", i));
  EXPECT_EQ(i, 7);
  PropertyInterface* base = nullptr;
  EXPECT_FALSE(set.get("leafsize", base)); // stored as DoubleProperty*, asked as another pointer type
  EXPECT_EQ(base, nullptr);

  // A second set replaces the entry, also with another type.
  set.set("count", 2.5);
  EXPECT_TRUE(set.get("count", d));
  EXPECT_EQ(d, 2.5);
  // The entry is a double by now, so the int request that matched the first value fails.
  EXPECT_FALSE(set.get("count", i));
  // Keys keep the order in which they were first set, and replacing a value adds no second key.
  EXPECT_EQ(set.keys(), (std::vector<std::string>{"Real surface", "leafsize", "count"}));
}

TEST(ParameterDeclarations, TypeTextsOrderAndDuplicateGuard) {
  ParameterDescriptionList list;
  list.add<DoubleProperty>("leafsize", "<p>weights</p>", "none", false, IN_PARAM);
  list.add<bool>("Real surface", "", "true");
  // The whole declaration is dropped, not merged: type, default and direction of the first one
  // stay, as the checks below show.
  list.add<int>("leafsize", "other help", "7", true, OUT_PARAM); // name taken: ignored

  // Fatal on failure, because the next lines index both entries.
  ASSERT_EQ(list.parameters.size(), 2u);
  const ParameterDescription& leaf = list.parameters[0];
  const ParameterDescription& surface = list.parameters[1];
  EXPECT_EQ(leaf.name, "leafsize");
  // Type texts are in the form of typeid names, which is why bool appears as "b" below.
  EXPECT_EQ(leaf.type, "N3vlm14DoublePropertyE");
  EXPECT_EQ(leaf.defaultValue, "none");
  EXPECT_FALSE(leaf.mandatory);
  EXPECT_EQ(leaf.direction, IN_PARAM);
  // The stored help is the generated HTML around the given text, not that text alone.
  EXPECT_EQ(leaf.help, ParameterDescriptionList::generateParameterHTMLDocumentation(
                           "leafsize", "<p>weights</p>", "N3vlm14DoublePropertyE", "none", "", IN_PARAM));
  EXPECT_NE(leaf.help.find("<p>weights</p>"), std::string::npos);
  EXPECT_EQ(surface.name, "Real surface");
  EXPECT_EQ(surface.type, "b");
  EXPECT_EQ(surface.defaultValue, "true");
  // find returns the address of the entry inside the list, or null when no name matches, case
  // included.
  EXPECT_EQ(list.find("Real surface"), &surface);
  EXPECT_EQ(list.find("real surface"), nullptr);
}

TEST(ParameterDeclarations, NamesDifferingOnlyInLengthAreDistinct) {
  ParameterDescriptionList list;
  // Names are compared in full: a trailing space or a missing last letter makes another parameter.
  list.add<bool>("size", "", "false");
  list.add<bool>("size ", "", "false");
  list.add<bool>("siz", "", "false");
  EXPECT_EQ(list.parameters.size(), 3u);
}

TEST(ParameterDeclarations, InParametersOfAPluginObject) {
  // Parameters are declared in the constructor, so an object carries its full list as soon as it
  // exists.
  struct Declaring : WithParameter {
    Declaring() {
      addInParameter<DoubleProperty>("leafsize", "", "none", false);
      addInParameter<bool>("Real surface", "", "true", false);
    }
  } declaring;
  ASSERT_EQ(declaring.parameters.parameters.size(), 2u);
  for (const auto& p : declaring.parameters.parameters) {
    EXPECT_EQ(p.direction, IN_PARAM) << p.name;
    // Follows from the false passed as last argument in both declarations.
    EXPECT_FALSE(p.mandatory) << p.name;
  }
}

} // namespace
