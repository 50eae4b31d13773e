/*
 * Turns the page's text into (place, key) entries in one pass over its lines, then holds them
 * against the loaders' reads in both directions. ReadPage carries its state from line to line:
 * whether a lua fence is open, which half of the page it is in, the places the last heading gave
 * and whether a key table is running. Both directions decide a match alike, by Serves for the
 * place and Matches for the key, so they cannot disagree about a pair. Faults are gathered as text
 * and never end the pass early.
 */
#include "panel_page.h"

#include <map>
#include <regex>
#include <sstream>

namespace panelref {

namespace {

const char* const KEY_TABLE_HEADER = "| Key | Kind | Default | What it does |";

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string Where(int line) { return std::string(PAGE_NAME) + ":" + std::to_string(line) + ": "; }

// The places a heading gives its tables, as the header comment says.
std::vector<std::string> PlacesOf(const std::string& heading, bool level)
{
    // Quoted names win over backticked ones. Several give several places, and ReadPage then enters
    // each row below once for each of them.
    std::vector<std::string> places;
    static const std::regex quoted("\"([A-Za-z0-9_]+)\"");
    for (std::sregex_iterator it(heading.begin(), heading.end(), quoted), end; it != end; ++it)
        places.push_back((level ? "level:Background:" : "panel:") + (*it)[1].str());
    if (!places.empty()) return places;
    // Only a lone word between backticks fits, and only the first counts: "Entries of `Paths`" in
    // the level half gives "level:Paths".
    static const std::regex named("`([A-Za-z0-9_]+)`");
    std::smatch match;
    if (std::regex_search(heading, match, named)) return {(level ? "level:" : "panel:") + match[1].str()};
    return {level ? EVERY_ELEMENT : EVERY_WIDGET};
}

// A page key matches a key read as written, or with `<n>` standing for a
// number.
bool Matches(const std::string& pageKey, const std::string& read)
{
    const size_t n = pageKey.find("<n>");
    if (n == std::string::npos) return pageKey == read;
    const std::string head = pageKey.substr(0, n), tail = pageKey.substr(n + 3);
    // At least one character must be left for the number, so "ColumnTitle" does not match
    // "ColumnTitle<n>" while "ColumnTitle12" does, with "12" left over. This also keeps head and
    // tail from overlapping and the length below from wrapping.
    if (read.size() <= head.size() + tail.size()) return false;
    if (read.compare(0, head.size(), head) != 0) return false;
    if (read.compare(read.size() - tail.size(), tail.size(), tail) != 0) return false;
    const std::string digits = read.substr(head.size(), read.size() - head.size() - tail.size());
    return digits.find_first_not_of("0123456789") == std::string::npos;
}

// The tables of every widget and every element hold the keys their kinds
// share; a kind's place ("panel:slider") is also served by them.
bool Serves(const std::string& pagePlace, const std::string& readPlace)
{
    if (pagePlace == readPlace) return true;
    if (pagePlace == EVERY_WIDGET) return readPlace.compare(0, 6, "panel:") == 0;
    // 17 is the length of "level:Background:" with its last colon, which keeps
    // "level:BackgroundTiles" from being served by the table of every element.
    if (pagePlace == EVERY_ELEMENT) return readPlace.compare(0, 17, "level:Background:") == 0;
    return false;
}

}  // namespace

Page ReadPage(const std::string& text)
{
    Page page;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool fenced = false, level = false, inTable = false;
    std::string block;
    std::vector<std::string> places;
    std::map<std::pair<std::string, std::string>, int> seen;
    while (std::getline(in, line)) {
        ++number;
        if (line.compare(0, 3, "```") == 0) {
            if (fenced) {
                page.luaBlocks.push_back(block);
                block.clear();
                fenced = false;
            } else if (line == "```lua") {
                fenced = true;
            }
            continue;
        }
        if (fenced) {
            // Nothing in a block is parsed as a heading or a table row. getline drops the line
            // end, so it is put back.
            block += line + "\n";
            continue;
        }
        if (line.compare(0, 1, "#") == 0) {
            const size_t hashes = line.find_first_not_of('#');
            // Set before PlacesOf is called, so the `BGScene` heading itself already gives
            // "level:BGScene". Nothing sets it back.
            if (hashes == 2 && line.find("`BGScene`") != std::string::npos) level = true;
            places = PlacesOf(line, level);
            inTable = false;
            continue;
        }
        if (line.compare(0, 1, "|") != 0) {
            // A blank line or prose ends the table. A second table under the same heading needs
            // its own header row and gets the same places.
            inTable = false;
            continue;
        }
        if (Trim(line) == KEY_TABLE_HEADER) {
            inTable = true;
            continue;
        }
        if (!inTable || line.compare(0, 4, "|---") == 0) continue;
        const size_t end = line.find('|', 1);
        const std::string cell = Trim(line.substr(1, end == std::string::npos ? std::string::npos : end - 1));
        static const std::regex oneKey("`([A-Za-z0-9_<>]+)`");
        std::smatch match;
        // The whole cell has to fit, so a cell with two keys or with words beside the key is a
        // fault too.
        if (!std::regex_match(cell, match, oneKey)) {
            page.faults.push_back(Where(number) + "a row of a key table names no key in backticks: " + cell);
            continue;
        }
        for (const std::string& place : places) {
            // emplace leaves an entry that is already there alone, so the line number in it stays
            // that of the first row. The place is part of the entry: a key in both "panel:*" and
            // "panel:slider" is no duplicate.
            const auto [at, added] = seen.emplace(std::make_pair(place, match[1].str()), number);
            if (!added) {
                page.faults.push_back(Where(number) + "`" + match[1].str() + "` stands twice in the keys of " + place +
                                      " (first on line " + std::to_string(at->second) + ")");
                continue;
            }
            page.keys.push_back({number, place, match[1].str()});
        }
    }
    return page;
}

bool HasKey(const Page& page, const std::string& place, const std::string& key)
{
    for (const PageKey& pageKey : page.keys)
        if (Serves(pageKey.place, place) && Matches(pageKey.key, key)) return true;
    return false;
}

std::vector<std::string> ReadButNotOnPage(const Page& page, const Reads& reads)
{
    // Grouped by key, so a key missing in ten places is one fault. The map and the set behind it
    // keep keys and places sorted, which gives the tests a fixed order.
    std::map<std::string, std::vector<std::string>> missing;
    for (const auto& [place, key] : reads)
        if (!HasKey(page, place, key)) missing[key].push_back(place);
    std::vector<std::string> faults;
    for (const auto& [key, places] : missing) {
        std::string list;
        for (const std::string& place : places) list += (list.empty() ? "" : ", ") + place;
        faults.push_back("`" + key + "` is read (" + list + ") but stands in no key table of the page for it");
    }
    return faults;
}

std::vector<std::string> OnPageButNotRead(const Page& page, const Reads& reads)
{
    std::vector<std::string> faults;
    for (const PageKey& pageKey : page.keys) {
        bool read = false;
        for (const auto& [place, key] : reads)
            if (Serves(pageKey.place, place) && Matches(pageKey.key, key)) read = true;
        if (!read)
            faults.push_back(Where(pageKey.line) + "`" + pageKey.key + "` of " + pageKey.place +
                             " is on the page, but no loader reads it there");
    }
    return faults;
}

std::vector<std::string> AllFaults(const Page& page, const Reads& reads)
{
    std::vector<std::string> faults = page.faults;
    for (const std::string& fault : ReadButNotOnPage(page, reads)) faults.push_back(fault);
    for (const std::string& fault : OnPageButNotRead(page, reads)) faults.push_back(fault);
    return faults;
}

}  // namespace panelref
