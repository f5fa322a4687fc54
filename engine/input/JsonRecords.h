#pragma once

#include <string>
#include <string_view>

#include <simdjson.h>

#include "engine/tree/InputTree.h"
#include "engine/input/JsonLocator.h"
#include "engine/input/ReadOptions.h"

namespace petalon {

// A flat list of JSON objects, [{"id": 1, "name": "flare"}, {"id": 2, "parent": 1, …}, …], as
// vega-datasets publishes hierarchies: read like a table whose columns are the keys the records
// have (TableBuilder), with the same names and options. Ids may be numbers or strings; a null or
// missing parent makes a top-level node. text is the document, for the places in messages.
// listSteps lead from the document's top to the list.
InputTree readJsonRecords(simdjson::dom::array records, const std::vector<JsonStep>& listSteps, std::string_view text,
                          const std::string& source, const ReadOptions& options, bool showContent);

} // namespace petalon
