#pragma once

#include <ostream>

#include "engine/tree/InputTree.h"

namespace petalon {

// The tree in ncdu's JSON export format, [1, 2, {metadata}, root], which ncdu -f and gdu read.
// A directory scan kept in the tree (InputTree::diskUsage) is written entry for entry as ncdu
// writes it: both sizes, dev where it changes, the inode and link count of hard-linked files
// (every name of them), read errors and entries left out. Any other tree is written with its
// leaf weights as both sizes, and a directory tree's "." leaves as their folder's own size.
// The timestamp is SOURCE_DATE_EPOCH when set, so that a run can be repeated byte for byte.
void writeNcdu(std::ostream& out, const InputTree& tree);

} // namespace petalon
