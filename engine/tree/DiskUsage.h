#pragma once

// What a directory scan found, folder by folder: every entry with both of its sizes and its
// identity. The scan (DirectoryScan) fills it from many threads; the directory reader turns it
// into the tree to draw, and the ncdu writer exports it entry for entry. Nothing in it depends
// on the order the threads ran in: entries are in byte order of their names, and which of several
// names of one file (or of one bind-mounted folder) counts is decided after the scan.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tree/BlockArena.h"

namespace petalon {

struct DiskFolder;

// The name of the leaf that stands for a folder's own blocks, in the tree a scan or an export
// is read into.
inline constexpr const char* OWN_BLOCKS_NAME = ".";

enum class EntryKind : std::uint8_t { File, Folder, Symlink, Other };

// What could not be read about an entry; error holds the errno.
enum class EntryFailure : std::uint8_t {
  None,
  Stat, // its own information: it is left out
  Open, // a folder that could not be opened: its contents are missing
  List, // a folder whose listing broke off: some of its contents are missing
};

namespace entry_flag {
constexpr std::uint8_t EXCLUDED = 1;     // matched an exclusion pattern: not looked at, not counted
constexpr std::uint8_t OTHER_FS = 2;     // a folder on another file system, not entered
constexpr std::uint8_t REPEATED = 4;     // a folder already scanned under another name (bind mount, loop)
constexpr std::uint8_t LINK_REPEAT = 8;  // another name of a file already counted (hard link)
} // namespace entry_flag

struct DiskEntry {
  std::uint64_t diskBytes = 0;     // blocks allocated × 512, as du counts
  std::uint64_t apparentBytes = 0; // the length
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  DiskFolder* folder = nullptr; // a folder's contents, when it was read
  std::uint32_t links = 0;
  std::uint32_t nameOffset = 0; // in the parent folder's names
  std::uint16_t nameLength = 0;
  std::uint16_t error = 0; // errno of the failure
  EntryKind kind = EntryKind::File;
  EntryFailure failure = EntryFailure::None;
  std::uint8_t flags = 0;

  bool has(std::uint8_t flag) const { return (flags & flag) != 0; }
  std::uint64_t bytes(bool apparent) const { return apparent ? apparentBytes : diskBytes; }
  // Whether the entry adds to the totals: it was read, and is not a second name of something counted.
  bool counted() const {
    return failure != EntryFailure::Stat && !has(entry_flag::EXCLUDED | entry_flag::LINK_REPEAT | entry_flag::REPEATED);
  }
};

struct DiskFolder {
  std::span<DiskEntry> entries; // in byte order of their names
  std::string_view names;       // every entry's name, one after the other
  std::uint64_t device = 0, inode = 0;

  std::string_view nameOf(const DiskEntry& e) const { return names.substr(e.nameOffset, e.nameLength); }
};

struct DiskUsage {
  std::string rootName; // the folder as given, without trailing slashes
  DiskEntry root;
  std::vector<BlockArena> arenas; // hold every folder, one arena per scanning thread
  std::uint64_t entryCount = 0;   // entries listed, the root included
  std::uint64_t folderCount = 0;  // folders read, the root included
  std::uint64_t failureCount = 0; // entries with a failure, permission refusals included
  // Failures other than refused permissions or entries gone while scanning: the tree lacks
  // something that was there to read.
  std::uint64_t seriousFailureCount = 0;
};

} // namespace petalon
