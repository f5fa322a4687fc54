#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <simdjson.h>

#include "engine/input/JsonLocator.h"
#include "engine/input/ReadOptions.h"
#include "engine/tree/InputTree.h"

namespace petalon {

// A JSON hierarchy as programs write them. A node is an object with the name key (--name-key,
// "name"), a children key (--children-key, "children"; several may be given) or a weight; its
// other keys are fields. Children are an array of nodes and of strings (leaves named by them), or
// an object whose keys name them (npm's "dependencies"). An object with none of those keys is a
// node whose keys are its children (category files): a member that is an object or an array is
// a child named by its key, a number a leaf weighing it; strings, booleans and null are fields.
// Nodes are numbered in document order, the children of several keys in key order.

// Whether the object is a node by its keys (rather than children keyed by name).
bool isJsonNode(simdjson::dom::object object, const ReadOptions& options);
// Whether the array holds a hierarchy's top nodes (some have children, or all are strings)
// rather than records.
bool isJsonForest(simdjson::dom::array array, const ReadOptions& options);

// The tree of top: an object, or an array of top nodes (one root above several, named as
// rootNameFor says; objects that are not nodes, as tree -J's report, are left out with a note).
// topSteps lead to it from the document's top, for the places in messages. Throws InputError.
InputTree readJsonHierarchy(simdjson::dom::element top, const std::vector<JsonStep>& topSteps, std::string_view text,
                            const std::string& source, const ReadOptions& options, bool showContent, std::size_t nodeEstimate);

} // namespace petalon
