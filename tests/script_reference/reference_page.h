#pragma once
// docs/scripting.md read as the tests check it. Its entries are level-3
// headings in one of four forms, followed by the states they are in:
//   ### class `Archive` (tool, game)
//   ### `CreateArchive()` (tool, game)
//   ### `Archive:AddFile(file: string)` (tool, game)     a method
//   ### `Vec2.x` (tool, game)                            a property
// Arguments are written `name: type`; a fenced block whose opening line is
// exactly "```lua tool" or "```lua game" is an example the test runs in that
// state. Every other fence says why it is not run: "```lua norun: REASON"
// for Lua that cannot run in either state, or the language it is written in
// ("```sh"); a fence that names no language, or a Lua one with any other
// mark, would be Lua that silently never runs. The first level-2 section,
// "Contents", is the page's index.
//
// Every check answers its failures as lines naming the page's line, so a
// small page made in a test shows each kind of failure being caught.
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace reference {

struct Heading {
    int line = 0;  // 1-based
    int level = 0;
    std::string text;    // after the hashes, trimmed
    std::string anchor;  // as GitHub makes it, "-1", "-2" ... for a repeat
};

struct Entry {
    int line = 0;
    std::string heading;    // the whole line
    std::string name;       // "class Archive", "CreateArchive", "Archive:AddFile", "Vec2.x"
    bool isClass = false;
    bool called = false;    // a function or method: the heading gives arguments
    std::string arguments;  // the text between its parentheses
    bool tool = false;
    bool game = false;
};

struct Block {
    int line = 0;       // the opening fence's
    std::string state;  // "tool" or "game"
    std::string text;   // the lines between the fences
};

// A row named by its block shows the block's line.
void PrintTo(const Block& block, std::ostream* os);

struct Page {
    std::string name;  // for messages: "docs/scripting.md"
    std::vector<std::string> lines;
    std::vector<Heading> headings;  // every level, outside fences
    std::vector<Entry> entries;
    std::vector<Block> blocks;  // the runnable ones
    // A level-3 heading of no entry form, a second entry of one name.
    std::vector<std::string> headingFaults;
    // The opening line of a fence that is never closed: the rest of the page
    // is its text.
    int unclosedFence = 0;
    // Fences that neither run nor say why not.
    std::vector<std::string> fenceFaults;

    std::string Where(int line) const { return name + ":" + std::to_string(line) + ": "; }
};

Page ParsePage(const std::string& name, const std::string& text);
// The anchor GitHub gives a heading of this text (the first of that text).
std::string Anchor(const std::string& headingText);

// The index: "## Contents" is the first section; it lists every other
// level-2 section as "- [Title](#anchor)" and, nested under each ("  - "),
// the classes of that section as "[`Name`](#anchor)", in page order, and
// nothing else; each anchor is that of the heading it names.
std::vector<std::string> CheckIndex(const Page& page);

// Every level-2 section that holds entries and every class (up to the next
// class or section) holds a runnable block; every fence runs or says why it
// does not; the section "A whole build script" exists and holds a tool block
// that packs an archive, scans a folder and writes a table.
std::vector<std::string> CheckExampleCoverage(const Page& page);

// Every entry but a class (whose span the check above gives its block) is
// named, as a word, in a runnable block of a state its heading names: a
// method or property by its own name ("AddFile", "x"), anything else by its
// whole name. A name no block mentions is a promise no example keeps.
std::vector<std::string> CheckEntriesNamed(const Page& page);

// What a state registers under a name a heading may give ("CreateArchive",
// "Archive:AddFile"): the forms luabind states for it in its "No matching
// overload" message, one per overload ("bool AddFile(Archive&,std::string
// const&)"). A function written in C or in Lua has none and is not checked.
struct Callable {
    std::vector<std::string> forms;
};
struct Signatures {
    std::map<std::string, Callable> callables;
    // Each registered class with itself and all its bases.
    std::map<std::string, std::set<std::string>> lineage;
};

// Each heading's arguments against the forms of the states it names: a
// form fits when it takes as many Lua arguments (a method's self and
// luabind's lua_State* left out) of the kinds the heading writes:
//   string  <- std::string, char const*
//   number  <- an integer or floating type, an enum
//   bool    <- bool
//   a class <- that class by value, reference or pointer; `Widget` also
//              stands for any class derived from it
//   `name`, `name: table`, `name: function`, `name: any` <- luabind::object
// A heading fits when one of the name's overloads fits.
std::vector<std::string> CheckArguments(const Page& page, const Signatures* tool, const Signatures* game);

// A heading's arguments, split at their commas and trimmed; and whether a
// name or type written there is a Lua identifier.
std::vector<std::string> SplitArguments(const std::string& text);
bool IsIdentifier(const std::string& text);

// The Lua arguments of a form in the heading's words: "(string, number)".
std::string DescribeForm(const std::string& form, const std::string& name, bool method);

}  // namespace reference
