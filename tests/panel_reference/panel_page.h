#pragma once
// docs/panels.md read as the tests check it, and the checks that hold it
// against the keys the loaders read.
//
// A key table is a table whose header row is exactly
//   | Key | Kind | Default | What it does |
// and each of its rows names one key in backticks in its first cell (`<n>`
// in a key stands for a column's number: `ColumnTitle<n>`). The heading over
// a table says whose keys they are, its "place":
//   - the page is about panels until a level-2 heading names `BGScene`, and
//     about levels from there;
//   - a heading holding quoted type names (`Type = "slider"`, or several:
//     `Type = "decal"`, `"uvdecal"`) gives the keys of those widget kinds
//     ("panel:slider") or element kinds ("level:Background:decal");
//   - else a heading naming a table in backticks (`Info`, `BGScene`,
//     "Entries of `Paths`") gives that table's keys ("level:Info");
//   - else the keys are those of every widget ("panel:*") or of every
//     element ("level:Background:*").
//
// Every check answers its failures as lines, so a small change made to the
// page in a test shows each kind of failure being caught.
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace panelref {

const char* const PAGE_NAME = "docs/panels.md";
const char* const EVERY_WIDGET = "panel:*";
const char* const EVERY_ELEMENT = "level:Background:*";

struct PageKey {
    int line = 0;  // 1-based
    std::string place;
    std::string key;
};

struct Page {
    std::vector<PageKey> keys;
    // The ```lua blocks, in page order.
    std::vector<std::string> luaBlocks;
    // A row of a key table that names no key, a key twice in one place.
    std::vector<std::string> faults;
};

Page ReadPage(const std::string& text);

// (place, key) of every read the loaders made.
using Reads = std::set<std::pair<std::string, std::string>>;

// Whether a key table of `place` (or of every widget, every element) has
// `key`, `<n>` standing for a number.
bool HasKey(const Page& page, const std::string& place, const std::string& key);

// Keys read that no table of their place (or of every widget, every
// element) has: one line a key, naming the places it was read in.
std::vector<std::string> ReadButNotOnPage(const Page& page, const Reads& reads);
// Keys on the page that no loader read in their place (for the tables of
// every widget or element: in none of theirs).
std::vector<std::string> OnPageButNotRead(const Page& page, const Reads& reads);

// The page's faults, then both checks.
std::vector<std::string> AllFaults(const Page& page, const Reads& reads);

}  // namespace panelref
